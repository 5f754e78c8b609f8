/*
 * Mutes quiet input by following its smoothed power and steering a gain towards 0 or 1. The
 * detector decides between open and closed, a hold counter delays closing, and a separate enable
 * ramp blends the gated signal with the dry one. updateFromSettings derives the timing and must
 * run after a reset to seed that ramp; process carries the state from block to block.
 */
#include "NoiseGate.h"

namespace AmpCore
{

namespace
{
    constexpr double enableRampSeconds = 0.023;
    constexpr double holdSeconds = 0.02;
    constexpr double detectorSeconds = 0.01;
    constexpr double attackSeconds = 0.0001;
    constexpr double release7170Seconds = 0.025;
    constexpr double release777Seconds = 0.05;
    constexpr float hysteresisDb = 6.0f;

    float coefficientFor (double seconds, double sampleRate) noexcept
    {
        // The share of the old value a one-pole smoother keeps per sample: after the given time
        // the remaining distance has shrunk to 1/e. 10 ms at 48 kHz gives exp(-1/480), about
        // 0.9979.
        return (float) std::exp (-1.0 / (seconds * sampleRate));
    }
}

float NoiseGate::openThresholdDb (float thresholdSetting) noexcept
{
    // A setting of -60 opens at -40 dB, and -100 opens at 0 dB.
    return juce::jlimit (-100.0f, 0.0f, -100.0f - thresholdSetting);
}

float NoiseGate::powerForDb (float db) noexcept
{
    // A zero close threshold is met by any detector power, so an open gate stays open once the
    // close level reaches -100 dB.
    if (db <= -100.0f)
        return 0.0f;

    const auto amplitude = std::pow (10.0f, db / 20.0f);
    return amplitude * amplitude;
}

void NoiseGate::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    enable.reset (sampleRate, enableRampSeconds);
    // Must come before reset, which clears the seeded flag again so that the first real settings
    // choose the starting value.
    updateFromSettings (EngineSettings {}, sampleRate);
    reset();
}

void NoiseGate::reset() noexcept
{
    open = true;
    gain = targetGain = 1.0f;
    detectorPower = 0.0f;
    holdCounter = 0;
    enable.setCurrentAndTargetValue (0.0f);
    enableSeeded = false;
}

void NoiseGate::updateFromSettings (const EngineSettings& s, double newSampleRate) noexcept
{
    if (isUsableSampleRate (newSampleRate))
        sampleRate = newSampleRate;

    holdLength = juce::roundToInt (holdSeconds * sampleRate);
    detectorCoefficient = coefficientFor (detectorSeconds, sampleRate);
    attackCoefficient = coefficientFor (attackSeconds, sampleRate);

    // Without the jump, a gate that is already on would fade in after each reset.
    if (! enableSeeded)
    {
        enable.setCurrentAndTargetValue (isEnabled (s.gateThresholdDb) ? 1.0f : 0.0f);
        enableSeeded = true;
    }
}

void NoiseGate::process (float* samples, int numSamples, const EngineSettings& s) noexcept
{
    const auto enabled = isEnabled (s.gateThresholdDb);
    enable.setTargetValue (enabled ? 1.0f : 0.0f);

    // Skips the block only once the fade-out has finished; until then the loop still has to run.
    if (! enabled && ! enable.isSmoothing() && enable.getCurrentValue() <= 1.0e-4f)
        return;

    releaseCoefficient = coefficientFor (s.channel7170 ? release7170Seconds : release777Seconds, sampleRate);

    const auto openDb = openThresholdDb (s.gateThresholdDb);
    const auto openPower = powerForDb (openDb);
    const auto closePower = powerForDb (openDb - hysteresisDb);
    const auto d = detectorCoefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        detectorPower = x * x * (1.0f - d) + detectorPower * d;

        if (enabled)
        {
            if (open)
            {
                // Each sample at or above the close level refills the hold. At 48 kHz it is 960
                // samples, so the gate closes on the 961st quiet sample in a row.
                if (detectorPower >= closePower)
                    holdCounter = holdLength;
                else if (holdCounter < 1)
                {
                    open = false;
                    targetGain = 0.0f;
                }
                else
                    --holdCounter;
            }
            else if (detectorPower > openPower)
            {
                open = true;
                targetGain = 1.0f;
                holdCounter = holdLength;
            }

            const auto c = targetGain <= gain ? releaseCoefficient : attackCoefficient;
            gain = (gain - targetGain) * c + targetGain;
        }
        else
        {
            // While switched off the gate is forced open, so switching it on again starts from an
            // open gate.
            open = true;
            targetGain = 1.0f;
            gain = (gain - 1.0f) * attackCoefficient + 1.0f;
        }

        // An enable value of 0 returns x and 1 returns x * gain.
        samples[i] = x + enable.getNextValue() * (x * gain - x);
    }

    // A non-finite input would otherwise pin the detector and the gate for good. The power is
    // only flushed far below the lowest threshold (-100 dB is 1e-10), never at amplitude scale.
    if (! std::isfinite (detectorPower) || detectorPower < 1.0e-20f)
        detectorPower = 0.0f;

    snapToZero (gain);
}

} // namespace AmpCore
