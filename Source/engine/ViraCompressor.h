#pragma once

#include "DspHelpers.h"
#include "EngineSettings.h"
#include "PedalSwitch.h"

namespace AmpCore
{

/** The "VIRA" compressor pedal: a 6:1 hard-knee compressor on a peak detector (1 ms attack,
    100 ms release) whose threshold falls as the amount rises, with makeup and level gains and
    a soft tanh output stage 4 dB down. */
class ViraCompressor
{
public:
    ViraCompressor();

    /** Sizes the dry copy and prepares the detector and gains. May allocate: message thread. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec);

    /** Clears the detector, jumps the gains to their targets and switches off without a fade. */
    void reset() noexcept;

    /** One mono block in place; runs only while the pedal is on or fading. */
    void process (float* samples, int numSamples, const EngineSettings& s) noexcept;

    /** Threshold in dB for an amount of 0..10. */
    static float thresholdDb (float amount) noexcept    { return -3.0f * amount - 10.0f; }

    /** Makeup gain in dB for an amount of 0..10. */
    static float makeupDb (float amount) noexcept       { return 0.9f * amount + 3.0f; }

private:
    juce::dsp::BallisticsFilter<float> detector;
    juce::dsp::Gain<float> makeup, level;
    PedalSwitch pedalSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViraCompressor)
};

} // namespace AmpCore
