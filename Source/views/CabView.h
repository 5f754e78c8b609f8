#pragma once

#include "views/TabView.h"

class GravlokAudioProcessor;
class MasterKnobLookAndFeel;

/** The cabinet tab: two cabinet selectors, blend, room, the equaliser card and UNMUD. Its
    knobs borrow the editor's master-knob look-and-feel, which outlives the view. */
class CabView : public TabView
{
public:
    CabView (GravlokAudioProcessor&, MasterKnobLookAndFeel&);
    ~CabView() override;

    void refreshEqCard();
    void syncEqBypassButton();
    void syncBlendWithCabEnables();
    void updateBlendSlider();

    /** The editor timer's step while the view is visible; level is the UNMUD indicator 0..1. */
    void tick (juce::uint32 nowMs, float level);

    /** The EQ and UNMUD buttons, whose areas the editor repaints after their parameters change. */
    juce::Rectangle<int> getEqButtonBounds() const noexcept { return {}; }
    juce::Rectangle<int> getUnmudButtonBounds() const noexcept { return {}; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabView)
};
