#pragma once

#include "AmpBlockContext.h"
#include "EngineSettings.h"
#include "ToneStack777.h"

namespace AmpCore
{

/** The clean 777 preamplifier: Vol1 triode, the tone stack, Vol2 triode. */
class Preamp777
{
public:
    Preamp777();

    /** Vol1 gain in dB for a knob 0..10. */
    static float vol1GainDb (float vol1) noexcept { return 1.8f * vol1 - 6.0f; }

    /** Sets ramps and the fixed gain; may allocate: message thread. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec);
    void reset() noexcept;

    void process (float* samples, int numSamples, const EngineSettings& s, const AmpBlockContext& block,
                  ToneKnobs& tone, ToneStack777& stack) noexcept;

private:
    juce::dsp::Gain<float> vol1, vol2, fixedGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preamp777)
};

} // namespace AmpCore
