/*
 * Caps each channel with its own recovering gain, and blends with an untouched copy while being
 * switched. prepare must size the gains and the dry copy first; the first process call after it
 * then sets the crossfade without a ramp. Each block takes one path: limiting when settled on,
 * resting the gains when settled off, or limiting and blending while the ramp runs.
 */
#include "processor/Limiter.h"

#include "engine/DspHelpers.h"
#include "engine/FirstTouch.h"

#include <algorithm>
#include <cmath>

// About -0.01 dB, with the clip level below at about -0.003 dB.
const float Limiter::ceiling = std::pow (10.0f, -0.0005f);
const float Limiter::clipLevel = std::pow (10.0f, -0.00015f);

namespace
{
constexpr double crossfadeSeconds = 0.023;
constexpr double releaseSeconds = 0.15;
} // namespace

void Limiter::prepare (double sampleRate, int maxBlockSize, int numOutputChannels)
{
    rate = sampleRate;
    gains.assign ((size_t) std::max (2, numOutputChannels), 1.0f);
    releaseCoeff = (float) std::exp (-1.0 / (sampleRate * releaseSeconds));
    // Rounded down to whole samples: 44100 Hz gives 1014.3, so 1014.
    rampLength = (int) std::floor (sampleRate * crossfadeSeconds);
    crossfadeStarted = false;
    dry.setSize (std::max (2, numOutputChannels), std::max (1, maxBlockSize));
    AmpCore::FirstTouch::buffer (dry);
}

void Limiter::release()
{
    gains.clear();
    crossfadeStarted = false;
}

void Limiter::startAt (bool on) noexcept
{
    crossfade.reset (rate, crossfadeSeconds);
    crossfade.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
    crossfadeStarted = true;
}

void Limiter::limitChannel (float* samples, int numSamples, float& gain, float releaseCoefficient) noexcept
{
    // A coefficient of 1 holds the gain during recovery, while reductions still apply.
    const auto r = std::isfinite (releaseCoefficient) ? releaseCoefficient : 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];

        if (! std::isfinite (x))
        {
            samples[i] = 0.0f;
            gain = 1.0f;
            continue;
        }

        const auto y = std::clamp (x, -32.0f, 32.0f);
        const auto magnitude = std::abs (y);
        auto wanted = magnitude > ceiling && magnitude > 1.0e-12f ? ceiling / magnitude : 1.0f;

        if (! std::isfinite (wanted))
            wanted = 1.0f;

        // Falls at once, recovers gradually: a sample of 2.0 pulls the gain to about 0.499, and
        // quieter samples then let it climb back towards 1.
        gain = gain > wanted ? wanted : (1.0f - r) * wanted + r * gain;
        samples[i] = std::clamp (y * gain, -clipLevel, clipLevel);
    }
}

void Limiter::limit (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), (int) gains.size() });

    for (int ch = 0; ch < channels; ++ch)
        limitChannel (buffer.getWritePointer (ch), numSamples, gains[(size_t) ch], releaseCoeff);
}

void Limiter::restGains() noexcept
{
    std::fill (gains.begin(), gains.end(), 1.0f);
}

void Limiter::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool on) noexcept
{
    if (! crossfadeStarted)
        startAt (on);

    crossfade.setTargetValue (on ? 1.0f : 0.0f);

    const auto runAsSettled = [&]
    {
        if (crossfade.getTargetValue() > 0.5f)
            limit (buffer, numChannels, numSamples);
        else
            restGains();
    };

    if (! crossfade.isSmoothing())
    {
        runAsSettled();
        return;
    }

    const auto channels = std::min (numChannels, buffer.getNumChannels());

    // More than two outputs only occur with unusual layouts: switch without a crossfade there.
    if (channels > 2 || numSamples > dry.getNumSamples())
    {
        runAsSettled();
        // The output has already switched, but the ramp must still use up this block's samples to
        // finish.
        crossfade.skip (numSamples);
        return;
    }

    // Copied before limiting, which overwrites the buffer.
    for (int ch = 0; ch < channels; ++ch)
        dry.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    limit (buffer, channels, numSamples);

    AmpCore::crossfadeFromDry (buffer, dry, channels, numSamples, crossfade);
}
