/*
 * Packs samples into a mono PCM WAV held in memory, working from the inside out because a chunk's
 * size stands before its content: samples and the optional list go to streams of their own, then
 * into the body, and the body goes behind the RIFF header.
 */
#include "WavWriter.h"

#include <cmath>

namespace resources
{

juce::MemoryBlock makePcmWav (const std::vector<double>& samples, int sampleRate, int bitsPerSample,
                              bool omitPadByte)
{
    jassert (bitsPerSample == 16 || bitsPerSample == 24);

    const auto bytesPerSample = bitsPerSample / 8;
    const auto dataSize = (juce::uint32) (samples.size() * (size_t) bytesPerSample);
    // Only 24-bit audio can be odd: three samples give 9 bytes, two give 6.
    const bool oddData = (dataSize & 1) != 0;

    juce::MemoryOutputStream data;
    const auto fullScale = (double) (1 << (bitsPerSample - 1));
    for (auto sample : samples)
    {
        // At 16 bits full scale is 32768, so 1.0 is clipped to 32767 while -1.0 keeps -32768.
        const auto value = (int) juce::jlimit (-fullScale, fullScale - 1.0, std::round (sample * fullScale));
        // Low byte first, as WAV requires.
        for (int byte = 0; byte < bytesPerSample; ++byte)
            data.writeByte ((char) ((value >> (8 * byte)) & 0xff));
    }

    juce::MemoryOutputStream list;
    if (omitPadByte)
    {
        list.write ("INFO", 4);
        list.write ("ISFT", 4);
        list.writeInt (8);
        list.write ("GRAVLOK\0", 8);
    }

    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    body.write ("fmt ", 4);
    body.writeInt (16);
    body.writeShort (1);                                        // PCM
    body.writeShort (1);                                        // mono
    body.writeInt (sampleRate);
    body.writeInt (sampleRate * bytesPerSample);                // bytes per second
    body.writeShort ((short) bytesPerSample);                   // block align
    body.writeShort ((short) bitsPerSample);
    body.write ("data", 4);
    body.writeInt ((int) dataSize);
    body << data.getMemoryBlock();

    if (omitPadByte)
    {
        body.write ("LIST", 4);
        body.writeInt ((int) list.getDataSize());
        body << list.getMemoryBlock();
    }
    else if (oddData)
    {
        // Counted in the RIFF size but not in dataSize, which stays 9 for three 24-bit samples.
        body.writeByte (0);
    }

    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    file.writeInt ((int) body.getDataSize());
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

} // namespace resources
