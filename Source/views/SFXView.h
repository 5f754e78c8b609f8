#pragma once

#include "views/TabView.h"

#include <memory>
#include <vector>

class GravlokAudioProcessor;
class rackKnobValueOverlay;

/** The rack tab: the TIME, FLOOD and CIRCLE units. */
class SFXView : public TabView
{
public:
    explicit SFXView (GravlokAudioProcessor&);
    ~SFXView() override;

    /** The delay stereo switch follows "delayRackStereoMode"; off for mono in and out. */
    void refreshStereoModeButton();

    /** The delay time knob follows "delayRackSync", "delayRackTime" and "delayRackDivision". */
    void refreshDelayTimeKnob();

    /** The chorus pre/post switch's area, repainted after "chorusRackPrePost" changes. */
    juce::Rectangle<int> getChorusPrePostBounds() const noexcept { return {}; }

    /** The value read-outs the editor's timer ticks while the view is visible. */
    std::vector<std::unique_ptr<rackKnobValueOverlay>> valueOverlays;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SFXView)
};
