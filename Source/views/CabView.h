#pragma once

#include "presets/PresetStore.h"
#include "ui/InteractiveSlider.h"
#include "ui/KnobValueLabel.h"
#include "views/CabChoices.h"
#include "views/CabSelector.h"
#include "views/OnOffButton.h"
#include "views/PhaseFlipButton.h"
#include "views/TabView.h"

#include <atomic>

class GravlokAudioProcessor;
class MasterKnobLookAndFeel;
class CabEqCard;

/** The cabinet tab: the equaliser card with its EQ and UNMUD switches, and the two cabinets
    (selector, power, phase, level, delay) around RANDO, blend and ROOM. Its knobs borrow the
    editor's master-knob look-and-feel, which outlives the view. It is also what preset files
    need of the cabinets: their two selectors. Message thread. */
class CabView : public TabView,
                public orvane::presets::PresetCabinets,
                private juce::ValueTree::Listener
{
public:
    using EqCard = CabEqCard;
    class CabViewLNF;
    class XYSliderLookAndFeel;

    CabView (GravlokAudioProcessor&, MasterKnobLookAndFeel&);
    ~CabView() override;

    void refreshEqCard();
    void syncEqBypassButton();

    /** A power change of either cabinet: forces or restores the blend (the first time after a
        whole new state it only takes that state's blend and power). */
    void syncBlendWithCabEnables();
    void updateBlendSlider();

    /** A whole new state (preset load, host restore): remembers its blend and power without
        writing anything and shows what the processor now plays in both selectors. */
    void syncWithNewState();

    /** Random cabinets: new entries for both selectors, never the current ones and, in one mode,
        never the same for both. */
    void randomizeCabs();

    /** The editor timer's step while the view is visible; level is the UNMUD indicator 0..1. */
    void tick (juce::uint32 nowMs, float level);

    // PresetCabinets
    bool isUserSource (int cab) override;
    int getSelectedNumber (int cab) override;
    void applyPresetCabSelection (int cab, bool useUser, int index, bool forceFactoryDefault) override;

    /** The EQ and UNMUD switches, whose areas the editor repaints after their parameters change. */
    juce::Rectangle<int> getEqButtonBounds() const noexcept { return eqHotspot.getBounds(); }
    juce::Rectangle<int> getUnmudButtonBounds() const noexcept { return unmudHotspot.getBounds(); }

    CabSelector& getSelector (int cab) noexcept { return cab == 2 ? *selector2 : *selector1; }

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    friend struct CabViewTestAccess;

    void setupKnob (InteractiveSlider& knob, juce::Label& label, const juce::String& name);
    void setupLinearSlider (InteractiveSlider& slider);
    void updateBlendReadout();
    void eqHotspotClicked();
    bool isRawOn (const std::atomic<float>* raw) const noexcept;
    bool isEqActive() const;
    void paintUnmudActivity (juce::Graphics&) const;
    void valueTreeRedirected (juce::ValueTree&) override;

    std::unique_ptr<EqCard> eqCard;
    juce::TextButton eqHotspot, unmudHotspot, randoButton;
    std::unique_ptr<juce::ButtonParameterAttachment> unmudAttachment;
    juce::AudioParameterBool* cabEqBypass = nullptr;
    float lastUnmudLevel = 0.0f;
    std::unique_ptr<CabViewLNF> viewLookAndFeel;
    GravlokAudioProcessor& processor;
    const std::atomic<float>* rawCab1On = nullptr;
    const std::atomic<float>* rawCab2On = nullptr;
    const std::atomic<float>* rawUnmudOn = nullptr;
    const std::atomic<float>* rawCabEqBypass = nullptr;
    std::unique_ptr<CabSelector> selector1, selector2;
    InteractiveSlider cab1Level, cab1Delay, cab2Level, cab2Delay;
    PhaseFlipButton cab1Phase, cab2Phase;
    OnOffButton cab1Power, cab2Power;
    InteractiveSlider blendSlider, roomSlider;
    juce::Label cab1LevelLabel, cab1DelayLabel, cab2LevelLabel, cab2DelayLabel;
    juce::Label blendReadout, roomLabel;
    std::vector<std::unique_ptr<KnobValueLabel>> valueLabels;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
    CabChoices::BlendMemory blendMemory;
    std::unique_ptr<XYSliderLookAndFeel> sliderLookAndFeel;

    // Bumped by every replacement of the parameter state (on whichever thread makes it, before
    // the parameters take their new values); the blend follows it rather than the power posts.
    std::atomic<juce::uint32> stateGeneration { 0 };
    juce::uint32 seenStateGeneration = 0;
    // Made here, only copied on other threads (making a weak reference is not thread-safe).
    juce::Component::SafePointer<CabView> selfForOtherThreads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabView)
};
