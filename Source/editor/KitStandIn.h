/*
 * Declares drawing and dialog pieces, many of them as empty subclasses or calls that do nothing.
 * The working part is the dialog path: DialogHost holds one content component, centres it and
 * turns Escape and Return into calls on it. OrvGraOkDialogContent answers both keys alike, by
 * queuing its close callbacks on the message thread.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

void registerHover (juce::Component*, bool);
void setHoverForced (juce::Component*, bool);
float getHoverAmount (juce::Component*, bool valueWhenAbsent);
void tickHoverAnimations (float);
void tickFlashes();
void sweepTimedFlashes();
void purgeAnimationRegistries (juce::Component*);
juce::Font makeMontserratMediumFont (float height);
void dismissSharedMenu();

class InteractiveSlider : public juce::Slider {};

class KnobValueLabel
{
public:
    KnobValueLabel (juce::Slider&, juce::Label&, std::function<juce::String()>, bool, juce::String, double, double) {}
    void tick (juce::uint32) {}
};

class rackKnobValueOverlay : public juce::Component
{
public:
    void tick (juce::uint32) {}
};

class MasterKnobLookAndFeel : public juce::LookAndFeel_V4 {};
class PresetBarLNF : public juce::LookAndFeel_V4 {};
juce::LookAndFeel& sharedPresetSelectorButtonLookAndFeel();
juce::LookAndFeel& sharedDialogLookAndFeel();

namespace orvane::presets { class OrvGlobalLNF : public juce::LookAndFeel_V4 {}; }

class OrvGraModalContent : public juce::Component
{
public:
    virtual bool acceptsReturnKey() { return true; }
    virtual void onReturnKey() {}
    virtual void onEscapeKey() {}
};

class OrvGraOkDialogContent : public OrvGraModalContent
{
public:
    /* The content sets its own size because DialogHost centres it at whatever size it already has. */
    OrvGraOkDialogContent (juce::String, juce::String, std::function<void()> close, std::function<void()> after, juce::String)
        : requestClose (close), onClose (after) { setSize (480, 180); }
    void onReturnKey() override { onEscapeKey(); }
    void onEscapeKey() override
    {
        /* The queued call holds copies of both callbacks, so it stays valid even if this component
           is deleted before or while it runs. */
        juce::MessageManager::callAsync ([c = requestClose, a = onClose] { if (c) c(); if (a) a(); });
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2d2d2d)); }
    std::function<void()> requestClose, onClose;
};

class DialogHost : public juce::Component
{
public:
    DialogHost() { setWantsKeyboardFocus (true); }
    ~DialogHost() override { requestClose = nullptr; content.reset(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0x80000000)); }
    /* Runs on a size change only: content assigned later stays where it is until the next one. */
    void resized() override { if (content) content->centreWithSize (content->getWidth(), content->getHeight()); }
    bool keyPressed (const juce::KeyPress& k) override
    {
        auto* m = dynamic_cast<OrvGraModalContent*> (content.get());
        if (m == nullptr) return false;
        if (k == juce::KeyPress::escapeKey) { m->onEscapeKey(); return true; }
        /* Comparing key codes accepts Return with modifiers held, such as Shift+Return; Escape
           above must come without them. */
        if (k.getKeyCode() == juce::KeyPress::returnKey) { m->onReturnKey(); return true; }
        return false;
    }
    std::unique_ptr<juce::Component> content;
    std::function<void()> requestClose;
};

class OverlayClickCatcher : public juce::Component
{
public:
    /* A click here leaves the keyboard focus with the component that has it. */
    explicit OverlayClickCatcher (std::function<void()> f) : onClick (std::move (f)) { setWantsKeyboardFocus (false); setMouseClickGrabsKeyboardFocus (false); }
    void mouseDown (const juce::MouseEvent&) override { if (onClick) onClick(); }
    std::function<void()> onClick;
};
