#pragma once

#include "DspHelpers.h"
#include "EngineSettings.h"
#include <vector>

namespace AmpCore
{

/** The input gain and the input high-pass pair of each amplifier channel: a main and a tighter
    switched high-pass, crossfaded over 25 ms by the amplifier's high-pass switch. */
class InputStage
{
public:
    InputStage() = default;

    /** Sizes the scratch buffer and designs every filter. May allocate: message thread. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec);

    /** Clears filter state, jumps the gain to its target and the switch fade to 0. */
    void reset() noexcept;

    /** Redesigns the filters whose corner moved; a new rate redesigns them all. */
    void updateFromSettings (const EngineSettings& s, double sampleRate) noexcept;

    /** One mono block in place, through the filter pair of the active channel. */
    void process (float* samples, int numSamples, const EngineSettings& s, bool active7170) noexcept;

    /** The corner the 7170 main filter is designed at for these settings. */
    static float mainCorner7170 (const EngineSettings& s) noexcept;

    /** The corner the 7170 switched filter is designed at for these settings. */
    static float switchedCorner7170 (const EngineSettings& s) noexcept;

private:
    void designFixedFilters() noexcept;
    void designHighPass (juce::dsp::IIR::Filter<float>& filter, float hz) noexcept;

    juce::dsp::IIR::Filter<float> main777, switched777, main7170, switched7170;
    juce::dsp::Gain<float> inputGain;
    juce::SmoothedValue<float> highPassFade;
    DesignCache main7170Cache, switched7170Cache;
    std::vector<float> switchedPath;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputStage)
};

} // namespace AmpCore
