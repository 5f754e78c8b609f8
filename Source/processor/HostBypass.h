#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The host's bypass: the dry input, delayed by the latency the plug-in reports, so a host's
    delay compensation keeps it in time with every other track. Each toggle crossfades between
    the processed signal and the dry one; a change of delay crossfades between the two taps.
    The input is written on every block, bypassed or not, so the dry history is whole when a
    bypass starts. Output channel c carries input channel c, or the last input there is: a mono
    input plays on both sides of a stereo output, as the processed signal does (the framework's
    own bypass leaves the second side silent).
*/
class HostBypass
{
public:
    static constexpr double fadeSeconds = 0.02;

    /** Sizes the delay lines for blocks up to maxBlockSize and delays up to maxDelay samples,
        clears them, and starts unfaded at the first mix. Allocates. */
    void prepare (double sampleRate, int numChannels, int maxBlockSize, int maxDelay);

    /** The input of the next block, before anything processes it in place. numSamples is at
        most the prepared block size. */
    void write (const float* const* input, int numInputs, int numSamples) noexcept;

    /** Mixes the delayed dry signal of the block just written into the processed output. The
        first mix after prepare starts at its state without a fade. */
    void mix (float* const* output, int numOutputs, int numSamples, bool bypassed, int delaySamples) noexcept;

private:
    float dryAt (int channel, int position) const noexcept;
    void startTapFadeIfWanted (int delaySamples) noexcept;

    juce::AudioBuffer<float> ring;
    int mask = 0, writePosition = 0, blockStart = 0, inputsWritten = 0, maxDelay = 0;
    int fadeSamples = 1;
    bool started = false;

    // Both fades count whole samples up to fadeSamples, so their ends are exact.
    // 0 plays the processed signal, fadeSamples the dry one.
    int bypassPosition = 0;

    // The dry tap fades from previousDelay (at 0) to delay (at fadeSamples).
    int delay = 0, previousDelay = 0, tapPosition = 0;
};
