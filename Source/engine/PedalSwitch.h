#pragma once

#include <juce_dsp/juce_dsp.h>
#include <algorithm>
#include <vector>

namespace AmpCore
{

/** The footswitch of a pedal: the pedal works while it is on or fading, and while it fades its
    output is crossfaded with its input over 23 ms, so switching never clicks and an off pedal
    costs nothing and leaves the signal untouched. */
class PedalSwitch
{
public:
    PedalSwitch() = default;

    /** Sizes the dry copy. May allocate: message thread. */
    void prepare (double sampleRate, int maximumBlockSize)
    {
        fade.reset (sampleRate, 0.023);
        dry.assign ((size_t) maximumBlockSize, 0.0f);
        reset();
    }

    /** Off, without a fade. */
    void reset() noexcept
    {
        fade.setCurrentAndTargetValue (0.0f);
        fading = false;
    }

    /** Takes the switch position; true when the pedal must run on this block, in which case
        the caller processes the block and then calls end(). */
    bool begin (bool on, const float* samples, int numSamples) noexcept
    {
        fade.setTargetValue (on ? 1.0f : 0.0f);
        fading = fade.isSmoothing();

        if (fading)
            std::copy (samples, samples + numSamples, dry.data());

        return fading || fade.getTargetValue() > 0.5f;
    }

    /** Mixes the pedal's output with its input while the switch fades. */
    void end (float* samples, int numSamples) noexcept
    {
        if (! fading)
            return;

        for (int i = 0; i < numSamples; ++i)
            samples[i] = fade.getNextValue() * (samples[i] - dry[(size_t) i]) + dry[(size_t) i];
    }

private:
    juce::SmoothedValue<float> fade;
    std::vector<float> dry;
    bool fading = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalSwitch)
};

} // namespace AmpCore
