#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane::presets
{
/*  An animated hover amount 0..1 for one component, kept in its "hoverAlpha" property: it moves
    by 1/9 every 16 ms toward 1 while the mouse is over the component (or its children) or the
    fader is forced, toward 0 otherwise, and the timer stops once it settles. Message thread only.
*/
class HoverFader : public juce::ReferenceCountedObject, private juce::MouseListener, private juce::Timer
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<HoverFader>;

    explicit HoverFader (juce::Component& target);
    ~HoverFader() override;

    /** Holds the amount at 1 while forced, whatever the mouse does. */
    void setForced (bool shouldBeForced);
    bool isForced() const noexcept { return forced; }

    float getAmount() const noexcept { return amount; }

    /** One animation step, as the 16 ms timer runs it. */
    void step();

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback() override { step(); }
    void wake();

    juce::WeakReference<juce::Component> target;
    bool forced = false;
    float amount = 0.0f;
};

/** Keeps a component's fader alive inside its "hoverFader" property. */
class HoverFaderHolder : public juce::DynamicObject
{
public:
    explicit HoverFaderHolder (juce::Component& target) : fader (new HoverFader (target)) {}
    HoverFader::Ptr fader;
};

/** Installs a fader unless the component already has one; writes "hoverAlpha" = 0 on installation. */
void installHoverFader (juce::Component& component);

/** The component's fader, or null. */
HoverFader* findHoverFader (juce::Component& component);

/** "hoverAlpha" clamped to 0..1, or 1 / 0 by valueWhenAbsent when the property is missing. */
float getHoverAlpha (juce::Component& component, bool valueWhenAbsent);
} // namespace orvane::presets
