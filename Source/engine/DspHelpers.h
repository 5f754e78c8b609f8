#pragma once

#include <juce_dsp/juce_dsp.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace AmpCore
{

/** Raw second-order coefficients { b0, b1, b2, a0, a1, a2 } with a0 = 1. Assigning one into an
    existing `juce::dsp::IIR::Coefficients` of the same order does not allocate. */
using BiquadCoefficients = std::array<float, 6>;

/** A single-precision design's coefficients, unchanged, for a filter with double-precision state
    (low corners in single precision leave rounding noise only about 70 dB below the signal). */
inline std::array<double, 6> inDoublePrecision (const BiquadCoefficients& c) noexcept
{
    return { c[0], c[1], c[2], c[3], c[4], c[5] };
}

/** 1 / Q for the two Q values the in-place designs use, written out so every stage rounds alike. */
constexpr double inverseQ0707 = 1.4144272;
constexpr double inverseQ07 = 1.4285715;

/** The highest corner a design may take, 0.45 x rate: the bilinear designs turn unstable as a
    corner nears Nyquist, which fixed corners do at the lowest rates. */
inline double cornerCeiling (double sampleRate) noexcept
{
    return 0.45 * sampleRate;
}

inline double limitCornerToRate (double hz, double sampleRate) noexcept
{
    return std::min (hz, cornerCeiling (sampleRate));
}

/** Second-order bilinear high-pass, k = tan (pi f / rate). */
inline BiquadCoefficients makeBilinearHighPass (double sampleRate, double hz, double inverseQ) noexcept
{
    const auto k = std::tan (juce::MathConstants<double>::pi * hz / sampleRate);
    const auto n = 1.0 / (1.0 + k * inverseQ + k * k);

    return { (float) n, (float) (-2.0 * n), (float) n,
             1.0f, (float) (2.0 * n * (k * k - 1.0)), (float) (n * (1.0 - k * inverseQ + k * k)) };
}

/** Second-order bilinear low-pass, c = 1 / tan (pi f / rate). */
inline BiquadCoefficients makeBilinearLowPass (double sampleRate, double hz, double inverseQ) noexcept
{
    const auto c = 1.0 / std::tan (juce::MathConstants<double>::pi * hz / sampleRate);
    const auto n = 1.0 / (1.0 + c * inverseQ + c * c);

    return { (float) n, (float) (2.0 * n), (float) n,
             1.0f, (float) (2.0 * n * (1.0 - c * c)), (float) (n * (1.0 - c * inverseQ + c * c)) };
}

/** Second-order bilinear band-pass with 0 dB at the centre. */
inline BiquadCoefficients makeBilinearBandPass (double sampleRate, double hz, double q) noexcept
{
    const auto c = 1.0 / std::tan (juce::MathConstants<double>::pi * hz / sampleRate);
    const auto n = 1.0 / (1.0 + c / q + c * c);

    return { (float) (n * c / q), 0.0f, (float) (-n * c / q),
             1.0f, (float) (2.0 * n * (1.0 - c * c)), (float) (n * (1.0 - c / q + c * c)) };
}

/** Last value a filter was designed for; a redesign is due whenever the value differs from it
    (a value that is not a number never), so a control at rest ends on its own design however it
    got there, and an unchanged one costs nothing. */
struct DesignCache
{
    static constexpr float neverDesigned = 1.0e9f;

    bool moved (float newValue) const noexcept   { return newValue != value && ! std::isnan (newValue); }

    /** True (and remembers the value) when it moved. */
    bool needsDesign (float newValue) noexcept
    {
        if (! moved (newValue))
            return false;

        value = newValue;
        return true;
    }

    void clear() noexcept   { value = neverDesigned; }

    float value = neverDesigned;
};

/** Zeroes a recursive state that has decayed below audibility, before it turns denormal. */
inline void snapToZero (float& value) noexcept
{
    if (! (value < -1.0e-8f || value > 1.0e-8f))
        value = 0.0f;
}

/** Replaces every sample that is not finite or whose magnitude exceeds the limit by 0. */
inline void sanitiseBlock (float* samples, int numSamples, float limit) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! (std::abs (samples[i]) <= limit))
            samples[i] = 0.0f;
}

/** Replaces every sample that is not finite by 0. */
inline void zeroNonFinite (float* samples, int numSamples) noexcept
{
    sanitiseBlock (samples, numSamples, std::numeric_limits<float>::max());
}

inline float finiteOr (float x, float fallback) noexcept
{
    return std::isfinite (x) ? x : fallback;
}

/** Runs a framework filter over one mono block in place (the filter snaps its own state). */
inline void processFilter (juce::dsp::IIR::Filter<float>& filter, float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) numSamples);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

/** Sets a gain's ramp length, prepares it and starts it at 0 dB. */
inline void prepareGain (juce::dsp::Gain<float>& gain, const juce::dsp::ProcessSpec& processSpec, double rampSeconds) noexcept
{
    gain.setRampDurationSeconds (rampSeconds);
    gain.prepare (processSpec);
    gain.setGainDecibels (0.0f);
}

/** Starts a framework gain again from startGain. Its reset() keeps the last target, while a
    fresh gain starts from its first: so a reset instance ramps in from where a fresh one does. */
inline void restartGain (juce::dsp::Gain<float>& gain, float startGain) noexcept
{
    gain.setGainLinear (startGain);
    gain.reset();
}

/** Runs a framework gain over one mono block in place. */
inline void processGain (juce::dsp::Gain<float>& gain, float* samples, int numSamples) noexcept
{
    juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) numSamples);
    gain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

/** Only a finite, positive rate may drive a redesign; anything else keeps the rate in use. */
inline bool isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0;
}

/** Blends a processed block back from its dry copy, sample by sample along a fade ramp
    (1 = processed, 0 = dry); at most two channels. */
inline void crossfadeFromDry (juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int channels,
                              int numSamples, juce::SmoothedValue<float>& ramp) noexcept
{
    float* wetData[2] = {};
    const float* dryData[2] = {};
    channels = std::min (channels, 2);

    for (int ch = 0; ch < channels; ++ch)
    {
        wetData[ch] = wet.getWritePointer (ch);
        dryData[ch] = dry.getReadPointer (ch);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = ramp.getNextValue();

        for (int ch = 0; ch < channels; ++ch)
            wetData[ch][i] = (wetData[ch][i] - dryData[ch][i]) * g + dryData[ch][i];
    }
}

} // namespace AmpCore
