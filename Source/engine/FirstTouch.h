#pragma once

#include <juce_dsp/juce_dsp.h>

namespace AmpCore::FirstTouch
{

/** Memory the audio thread will use, written once while preparing. Large zeroed allocations
    come from the system as pages that are only mapped when first written, so the block that
    first writes one pays a page fault for it; these write every page now instead. Whole
    buffers are written: prepare-time work, never for the audio thread. The contents end
    cleared, as after a reset. */

/** Writes every sample and leaves the buffer cleared. A buffer that was cleared when resized
    gets its new storage zeroed but unwritten, and its clear() then skips the write. */
inline void buffer (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), buffer.getNumSamples());

    buffer.clear();
}

/** The framework's delay line keeps its storage private: a zero is pushed into every slot of
    every channel, then the line is reset (empty, write and read positions at the start). */
template <typename InterpolationType>
void line (juce::dsp::DelayLine<float, InterpolationType>& line, int numChannels) noexcept
{
    const auto slots = line.getMaximumDelayInSamples() + 1;

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < slots; ++i)
            line.pushSample (ch, 0.0f);

    line.reset();
}

} // namespace AmpCore::FirstTouch
