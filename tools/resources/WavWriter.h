#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace resources
{

/** A mono PCM WAV file of 16 or 24 bits: "RIFF", a 16-byte "fmt " chunk with format tag 1 and a
    "data" chunk, rounded and clipped samples, and the RIFF pad byte after an odd-sized chunk.
    With omitPadByte the pad byte is left out and a "LIST" chunk follows, so the file's chunk walk
    lands one byte off and no strict reader accepts it. */
juce::MemoryBlock makePcmWav (const std::vector<double>& samples, int sampleRate, int bitsPerSample,
                              bool omitPadByte = false);

} // namespace resources
