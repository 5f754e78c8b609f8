#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace testsupport
{
/** A WAV file built byte by byte, so tests can make exact sizes and headers that lie. */
struct WavSpec
{
    int channels = 1;
    double rate = 48000.0;
    int frames = 64;
    float left = 0.5f, right = 0.5f;     // every frame holds these (32-bit float samples)
    juce::uint32 junkBytes = 0;          // a trailing "JUNK" chunk of this length (no pad byte)
    int64_t declaredDataBytes = -1;      // what the data chunk claims; -1: the truth
    int declaredChannels = -1;           // what the format chunk claims; -1: the truth
    juce::uint32 bextBytes = 0;          // a "bext" chunk claiming this length, holding 16 bytes
};

inline void putTag (juce::MemoryOutputStream& out, const char* tag) { out.write (tag, 4); }

inline juce::MemoryBlock makeWav (const WavSpec& spec)
{
    const auto dataBytes = (juce::uint32) (spec.frames * spec.channels * 4);
    const auto channels = spec.declaredChannels < 0 ? spec.channels : spec.declaredChannels;
    juce::MemoryOutputStream out;
    putTag (out, "RIFF");
    out.writeInt (0);   // patched below
    putTag (out, "WAVE");
    putTag (out, "fmt ");
    out.writeInt (16);
    out.writeShort (3);   // IEEE float
    out.writeShort ((short) channels);
    out.writeInt ((int) (juce::uint32) (juce::int64) spec.rate);
    out.writeInt ((int) (juce::uint32) (juce::int64) (spec.rate * channels * 4));
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);

    if (spec.bextBytes > 0)
    {
        putTag (out, "bext");
        out.writeInt ((int) spec.bextBytes);
        out.writeRepeatedByte (0, 16);
    }

    putTag (out, "data");
    out.writeInt ((int) (spec.declaredDataBytes < 0 ? dataBytes : (juce::uint32) spec.declaredDataBytes));

    for (int i = 0; i < spec.frames; ++i)
        for (int c = 0; c < spec.channels; ++c)
            out.writeFloat (c == 0 ? spec.left : spec.right);

    if (spec.junkBytes > 0)
    {
        putTag (out, "JUNK");
        out.writeInt ((int) spec.junkBytes);
        out.writeRepeatedByte (0, spec.junkBytes);
    }

    juce::MemoryBlock block (out.getData(), out.getDataSize());
    const auto riffSize = (juce::uint32) block.getSize() - 8;
    block.copyFrom (&riffSize, 4, 4);
    return block;
}

inline juce::File writeWav (const juce::File& file, const WavSpec& spec = {})
{
    const auto block = makeWav (spec);
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}

/** Size of a WAV of the spec without its JUNK chunk. */
inline int64_t plainWavSize (const WavSpec& spec)
{
    auto plain = spec;
    plain.junkBytes = 0;
    return (int64_t) makeWav (plain).getSize();
}

/** A mono AIFF written by the framework, one non-zero sample first. */
inline juce::File writeAiff (const juce::File& file, int frames = 64, double rate = 48000.0)
{
    file.deleteFile();
    juce::AudioBuffer<float> buffer (1, frames);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (stream.get(), rate, 1, 24, {}, 0));

    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }

    return file;
}

/** A fresh folder under the temporary directory, deleted with the object. */
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }

    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("gravlok-scan-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())) };
};
} // namespace testsupport
