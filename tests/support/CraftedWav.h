#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace testsupport
{
/** A WAV file built byte by byte, so tests can make exact sizes and headers that lie. */
struct WavShape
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

inline juce::MemoryBlock makeWav (const WavShape& shape)
{
    const auto dataBytes = (juce::uint32) (shape.frames * shape.channels * 4);
    const auto channels = shape.declaredChannels < 0 ? shape.channels : shape.declaredChannels;
    juce::MemoryOutputStream out;
    putTag (out, "RIFF");
    out.writeInt (0);   // patched below
    putTag (out, "WAVE");
    putTag (out, "fmt ");
    out.writeInt (16);
    out.writeShort (3);   // IEEE float
    out.writeShort ((short) channels);
    out.writeInt ((int) (juce::uint32) (juce::int64) shape.rate);
    out.writeInt ((int) (juce::uint32) (juce::int64) (shape.rate * channels * 4));
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);

    if (shape.bextBytes > 0)
    {
        putTag (out, "bext");
        out.writeInt ((int) shape.bextBytes);
        out.writeRepeatedByte (0, 16);
    }

    putTag (out, "data");
    out.writeInt ((int) (shape.declaredDataBytes < 0 ? dataBytes : (juce::uint32) shape.declaredDataBytes));

    for (int i = 0; i < shape.frames; ++i)
        for (int c = 0; c < shape.channels; ++c)
            out.writeFloat (c == 0 ? shape.left : shape.right);

    if (shape.junkBytes > 0)
    {
        putTag (out, "JUNK");
        out.writeInt ((int) shape.junkBytes);
        out.writeRepeatedByte (0, shape.junkBytes);
    }

    juce::MemoryBlock block (out.getData(), out.getDataSize());
    const auto riffSize = (juce::uint32) block.getSize() - 8;
    block.copyFrom (&riffSize, 4, 4);
    return block;
}

inline juce::File writeWav (const juce::File& file, const WavShape& shape = {})
{
    const auto block = makeWav (shape);
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}

/** Size of a WAV of the shape without its JUNK chunk. */
inline int64_t plainWavSize (const WavShape& shape)
{
    auto plain = shape;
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
