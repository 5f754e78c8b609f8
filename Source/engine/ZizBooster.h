#pragma once

#include "DspHelpers.h"
#include "EngineSettings.h"
#include <vector>

namespace AmpCore
{

/** The "ZIZ" booster: a band-pass around a chosen frequency, driven into a soft clipper and
    added to the dry signal by the amount. The band narrows as the drive passes 12 dB. */
class ZizBooster
{
public:
    ZizBooster() = default;

    /** Sizes the copy, prepares the drive gain and designs the resting band-pass.
        May allocate: message thread. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec);

    /** Clears filter state, jumps the drive to its target, switch and amount to 0. */
    void reset() noexcept;

    /** Redesigns the band-pass when its centre or Q moved; a new rate redesigns it. */
    void updateFromSettings (const EngineSettings& s, double sampleRate) noexcept;

    /** One mono block in place; runs only while the booster is heard or fading. */
    void process (float* samples, int numSamples, const EngineSettings& s) noexcept;

    /** Band-pass Q for a drive in dB. */
    static float bandQ (float driveDb) noexcept;

    /** Band-pass centre for a frequency setting. */
    static float centreHz (float hz) noexcept           { return juce::jlimit (30.0f, 5000.0f, hz); }

private:
    void designBandPass (float hz, float q) noexcept;

    juce::dsp::IIR::Filter<float> bandPass;
    juce::dsp::Gain<float> drive;
    juce::dsp::WaveShaper<float, float (*) (float)> shaper;
    juce::SmoothedValue<float> enable, amount;
    DesignCache centreCache, qCache;
    std::vector<float> boosted;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZizBooster)
};

} // namespace AmpCore
