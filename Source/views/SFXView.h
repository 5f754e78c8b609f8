#pragma once

#include "ui/InteractiveSlider.h"
#include "views/ImageKnobLookAndFeel.h"
#include "views/RackImageStateButton.h"
#include "views/RackImageToggleButton.h"
#include "views/TabView.h"

#include <array>
#include <memory>
#include <vector>

class GravlokAudioProcessor;
class rackKnobValueOverlay;

/** The rack tab: the TIME delay, FLOOD reverb and CIRCLE chorus drawn from pictures, every
    control bound to its parameter, a value read-out over each knob while it is used.
    Message thread only. */
class SFXView : public TabView
{
public:
    using ImageToggleButton = RackImageToggleButton;
    using ImageStateButton = RackImageStateButton;

    /** The knobs, in the order of their read-outs. */
    enum Knob
    {
        delayTime, delayFeedback, delayModDepth, delayMix, delayLevel,
        reverbPredelay, reverbDecay, reverbHighPass, reverbLowPass, reverbMix, reverbShimmer,
        chorusRate, chorusDepth, chorusMix,
        numKnobs
    };

    explicit SFXView (GravlokAudioProcessor&);
    ~SFXView() override;

    /** Re-ranges the delay time knob for "delayRackSync": the divisions of "delayRackDivision"
        while synced, the milliseconds of "delayRackTime" otherwise. Never during a drag. */
    void refreshDelayTimeKnob();

    /** Writes the delay time knob's value to the parameter of the present mode. */
    void writeDelayKnobValue();

    /** The delay stereo switch follows "delayRackStereoMode", and is locked in its mono position
        while the processor runs one input and one output channel. */
    void refreshStereoModeButton();

    /** Advances the value read-outs; the editor's timer calls it while the view is visible. */
    void tickValueOverlays (juce::uint32 nowMs);

    /** The chorus pre/post light's area, repainted after "chorusRackPrePost" changes. */
    juce::Rectangle<int> getChorusPrePostBounds() const noexcept;

    void resized() override;
    /** Sees the delay time knob's releases: Alt-click without moving returns it to its default. */
    void mouseUp (const juce::MouseEvent&) override;

private:
    friend struct SFXViewTestAccess;

    struct Pictures
    {
        juce::Image reverbPower, delayPower, chorusPower, delayMono, delaySync, modChorus, modVibrato, chorusPost,
                    delayKnob, reverbKnob, chorusKnob;
    };

    void setUpKnob (Knob, ImageKnobLookAndFeel&);
    void setUpDelayTimeKnob();
    void setUpDecayKnob();
    void setUpReadouts();
    void attach (Knob, const char* parameterId);
    void followDecayParameter (float rawValue);
    /** "delayRackDivision" while the delay time knob is ranged for divisions, else "delayRackTime". */
    juce::RangedAudioParameter* delayKnobParameter() const;
    bool isSynced() const;

    GravlokAudioProcessor& processor;
    const Pictures pictures;
    ImageKnobLookAndFeel delayLook, reverbLook, chorusLook;
    std::array<InteractiveSlider, numKnobs> knobs;

    std::unique_ptr<ImageToggleButton> delayPower;
    std::unique_ptr<ImageStateButton> delayModMode;
    std::unique_ptr<ImageToggleButton> delayStereo, delaySync, reverbPower, chorusPower;
    std::unique_ptr<ImageStateButton> chorusPrePost;

    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> attachments;

    juce::RangedAudioParameter* const delayTimeParameter;
    juce::RangedAudioParameter* const delayDivisionParameter;
    juce::RangedAudioParameter* const decayParameter;
    std::unique_ptr<juce::ParameterAttachment> decayFollower;
    bool decayUpdating = false;
    bool delayKnobShowsDivisions = false;
    bool delayKnobDragging = false;
    juce::RangedAudioParameter* delayGestureParameter = nullptr;

    std::vector<std::unique_ptr<rackKnobValueOverlay>> valueOverlays;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SFXView)
};
