#pragma once

#include "DspHelpers.h"
#include "EngineSettings.h"

namespace AmpCore
{

/** The input noise gate: a power detector with a 10 ms time constant opens the gate above the
    threshold and closes it 6 dB below, after a 20 ms hold; the gain opens in about 0.1 ms and
    releases with 25 ms (7170) or 50 ms (777). A threshold setting at or above -0.05 dB turns the
    gate off, fading it out over 23 ms. */
class NoiseGate
{
public:
    NoiseGate() = default;

    /** Sets the enable ramp for this rate and clears the state. Message thread. */
    void prepare (double sampleRate);

    /** Open with gain 1, detector at 0, enable at 0; the next refresh seeds the enable. */
    void reset() noexcept;

    /** Timing for the rate; the first refresh after a reset jumps the enable to the setting. */
    void updateFromSettings (const EngineSettings& s, double sampleRate) noexcept;

    /** One mono block in place. */
    void process (float* samples, int numSamples, const EngineSettings& s) noexcept;

    /** Open threshold in dB for a threshold setting: the setting's distance below 0 dB, counted
        up from -100 dB, so the lowest setting needs the loudest signal. */
    static float openThresholdDb (float thresholdSetting) noexcept;

    static bool isEnabled (float thresholdSetting) noexcept     { return thresholdSetting < -0.05f; }

private:
    static float powerForDb (float db) noexcept;

    double sampleRate = 44100.0;
    float detectorPower = 0.0f, gain = 1.0f, targetGain = 1.0f;
    int holdCounter = 0, holdLength = 882;
    bool open = true;
    float detectorCoefficient = 0.0f, attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    juce::SmoothedValue<float> enable;
    bool enableSeeded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGate)
};

} // namespace AmpCore
