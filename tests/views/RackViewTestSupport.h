#pragma once

#include "editor/EditorTestSupport.h"
#include "ui/InteractiveSlider.h"
#include "ui/RackKnobValueOverlay.h"
#include "views/SFXView.h"

#include <gtest/gtest.h>

/** Lets the rack view's tests reach its controls. */
struct SFXViewTestAccess
{
    static InteractiveSlider& knob (SFXView& v, SFXView::Knob k) { return v.knobs[(size_t) k]; }
    static rackKnobValueOverlay& readout (SFXView& v, SFXView::Knob k) { return *v.valueOverlays[(size_t) k]; }
    static RackImageToggleButton& stereo (SFXView& v) { return *v.delayStereo; }
    static RackImageToggleButton& sync (SFXView& v) { return *v.delaySync; }

    /** Every control with artwork under it, by its name in the layout table. */
    static std::vector<std::pair<juce::String, juce::Component*>> controls (SFXView& v)
    {
        static constexpr const char* knobNames[] { "delayTime", "delayFeedback", "delayModDepth", "delayMix", "delayLevel",
                                                   "reverbPredelay", "reverbDecay", "reverbHighPass", "reverbLowPass",
                                                   "reverbMix", "reverbShimmer", "chorusRate", "chorusDepth", "chorusMix" };
        std::vector<std::pair<juce::String, juce::Component*>> list;
        for (size_t i = 0; i < v.knobs.size(); ++i)
            list.push_back ({ knobNames[i], &v.knobs[i] });
        list.push_back ({ "delaySync", v.delaySync.get() });
        list.push_back ({ "delayModMode", v.delayModMode.get() });
        list.push_back ({ "delayStereo", v.delayStereo.get() });
        list.push_back ({ "delayPower", v.delayPower.get() });
        list.push_back ({ "reverbPower", v.reverbPower.get() });
        list.push_back ({ "chorusPrePost", v.chorusPrePost.get() });
        list.push_back ({ "chorusPower", v.chorusPower.get() });
        return list;
    }
};

namespace racktest
{
/** The real editor on a processor with the given channel counts, and its rack view, refreshed
    the way the editor does after building it. */
struct RackRig : editortest::EditorRig
{
    explicit RackRig (int inputs = 2, int outputs = 2)
        : editortest::EditorRig (inputs, outputs),
          view (dynamic_cast<SFXView*> (GravlokEditorTestAccess::view (*editor, 3)))
    {
        view->refreshDelayTimeKnob();
        view->refreshStereoModeButton();
    }

    void set (const juce::String& id, float plain) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (plain)); }

    InteractiveSlider& knob (SFXView::Knob k) { return SFXViewTestAccess::knob (*view, k); }

    SFXView* const view;
};

/** Counts the change gestures a parameter reports, as a host would see them. */
struct GestureCounter : private juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    int begun = 0, ended = 0;

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }

    juce::AudioProcessorParameter& parameter;
};
} // namespace racktest
