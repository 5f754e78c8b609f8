#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The output limiter behind "safeMode": instant attack, 150 ms release, a ceiling just under
    0 dBFS and a hard clip a hair above it. Switching it crossfades between the limited and the
    unlimited signal over 23 ms; while off, its gains rest at 1.
*/
class Limiter
{
public:
    Limiter() = default;

    /** Sizes the gain list and the dry copy. May allocate: message thread (host prepare) only. */
    void prepare (double sampleRate, int maxBlockSize, int numOutputChannels);

    /** Forgets the gain list (the processor is released). */
    void release();

    /** Arms the crossfade at the given state with no ramp running. */
    void startAt (bool on) noexcept;

    /** Limits, or crossfades to or from limiting, the first numChannels channels in place. */
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool on) noexcept;

    /** Runs the limiter on one channel, carrying its gain state. */
    static void limitChannel (float* samples, int numSamples, float& gain, float releaseCoeff) noexcept;

    float getReleaseCoefficient() const noexcept { return releaseCoeff; }
    int getCrossfadeLength() const noexcept { return rampLength; }
    size_t getNumGains() const noexcept { return gains.size(); }

    static const float ceiling;
    static const float clipLevel;

private:
    void limit (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    void restGains() noexcept;

    std::vector<float> gains;
    float releaseCoeff = 0.0f;
    double rate = 0.0;
    int rampLength = 0;
    juce::SmoothedValue<float> crossfade;
    bool crossfadeStarted = false;
    juce::AudioBuffer<float> dry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Limiter)
};
