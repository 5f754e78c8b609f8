#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace AmpCore
{

/** A smoother's movement across one block: the racks advance each smoother once per block and
    interpolate linearly inside it, so the ramp moves by exactly the block length. */
struct RackRamp
{
    float start = 0.0f;
    float end = 0.0f;

    /** Start is the value after one step, end the value after numSamples steps. */
    static RackRamp advance (juce::SmoothedValue<float>& value, int numSamples) noexcept
    {
        const auto first = value.getNextValue();
        return { first, numSamples > 1 ? value.skip (numSamples - 1) : first };
    }

    /** Position of sample k inside a block of n samples, 0..1 (0 for a one-sample block). */
    static float position (int k, int n) noexcept
    {
        return n > 1 ? (float) k / (float) (n - 1) : 0.0f;
    }

    float at (float t) const noexcept { return start + (end - start) * t; }
    float mean() const noexcept { return 0.5f * (start + end); }
};

/** The racks' equal-power dry/wet law: cos (g pi/2) dry + sin (g pi/2) wet. */
inline float equalPowerMix (float dry, float wet, float wetShare) noexcept
{
    const auto angle = wetShare * juce::MathConstants<float>::halfPi;
    return std::cos (angle) * dry + std::sin (angle) * wet;
}

} // namespace AmpCore
