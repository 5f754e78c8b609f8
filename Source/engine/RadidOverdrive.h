#pragma once

#include "BiquadFilter.h"
#include "DspHelpers.h"
#include "EngineSettings.h"
#include "PedalSwitch.h"

namespace AmpCore
{

/** The "RADID" overdrive pedal: a high-pass (180 Hz vintage, 300 Hz modern), a pre-gain and a
    tanh clipper that both rise with the drive, then a mid hump, a tone low-pass, a "bite" peak,
    the level and a fixed -10 dB trim. */
class RadidOverdrive
{
public:
    RadidOverdrive() = default;

    /** Sizes the dry copy, prepares the gains and designs the filters at their resting values.
        May allocate: message thread. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec);

    /** Clears filter state, jumps the gains to their targets and switches off without a fade. */
    void reset() noexcept;

    /** Redesigns the filters whose key value moved; a new rate redesigns them all. */
    void updateFromSettings (const EngineSettings& s, double sampleRate) noexcept;

    /** One mono block in place; runs only while the pedal is on or fading. */
    void process (float* samples, int numSamples, const EngineSettings& s) noexcept;

    /** Clipper slope for a drive of 0..10. */
    static float clipperDrive (float drive) noexcept;

    /** Pre-gain in dB for a drive of 0..10. */
    static float preGainDb (float drive) noexcept       { return 2.0f + 2.8f * drive; }

    static float highPassHz (bool vintage) noexcept     { return vintage ? 180.0f : 300.0f; }
    static float toneHz (float tone) noexcept           { return 300.0f + 870.0f * tone; }
    static float toneQ (float tone) noexcept            { return 0.7f + 0.05f * tone; }
    static float biteDb (float bite) noexcept           { return 0.6f * bite; }

private:
    void designFixedFilters() noexcept;
    void designHighPass (float hz) noexcept;
    void designTone (float tone) noexcept;
    void designBite (float bite) noexcept;

    BiquadFilter<float> inputHighPass, midPeak, toneLowPass, bitePeak;
    juce::dsp::Gain<float> preGain, trim, level;
    DesignCache highPassCache, toneCache, biteCache;
    PedalSwitch pedalSwitch;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadidOverdrive)
};

} // namespace AmpCore
