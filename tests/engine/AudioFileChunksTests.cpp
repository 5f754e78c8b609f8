/*
 * Checks that audio files whose chunks claim more than the file holds are refused before memory is
 * spent on them. A small builder writes RIFF, RF64 and AIFF style containers from a list of
 * chunks, and each goes through one temporary file into chunksFitInFile. The second test loads
 * crafted WAV files through the user bank and watches the largest single allocation.
 */
#include "engine/AudioFileChunks.h"
#include "engine/UserIRBank.h"
#include "support/AllocationCounter.h"
#include "support/CraftedWav.h"

#include <gtest/gtest.h>

namespace
{
using namespace testsupport;

/** One chunk: its tag, the length it declares and the bytes that follow (may differ). */
struct Chunk
{
    const char* tag;
    juce::int64 declared;
    int actual;
};

juce::MemoryBlock container (const char* outer, const char* form, bool bigEndian, std::initializer_list<Chunk> chunks,
                             juce::int64 rf64DataSize = 0)
{
    juce::MemoryOutputStream out;
    out.write (outer, 4);
    // The outer size stays 0 in every case, so the accepted cases pass only if the check goes by
    // the chunks and not by this field.
    out.writeInt (0);
    out.write (form, 4);

    for (const auto& c : chunks)
    {
        out.write (c.tag, 4);
        // Going through uint32 keeps the bit pattern of sizes such as 0xfffffff0, which do not fit
        // a signed int.
        const auto declared = (int) (juce::uint32) c.declared;
        bigEndian ? out.writeIntBigEndian (declared) : out.writeInt (declared);

        // A ds64 chunk starts with two 64-bit sizes, the second being that of the data chunk. The
        // remaining bytes are zero, so actual must be at least 16 or the subtraction wraps around;
        // 28 leaves 12.
        if (juce::String (c.tag) == "ds64")
        {
            out.writeInt64 (0);
            out.writeInt64 (rf64DataSize);
            out.writeRepeatedByte (0, (size_t) c.actual - 16);
        }
        else
        {
            out.writeRepeatedByte (0, (size_t) c.actual);
        }
    }

    return { out.getData(), out.getDataSize() };
}

struct ChunkCase { const char* name; juce::MemoryBlock bytes; bool fits; };

TEST (AudioFileChunks, EveryDeclaredChunkMustLieInsideTheFile)
{
    // Chunks are padded to an even length, so a LIST of 3 takes 4 bytes, but a missing pad at the
    // very end is accepted. One byte too many, 9 declared over 8 present, is enough to fail. In
    // RF64 a data size of 0xffffffff refers to ds64, where 8 fits and 1 << 30 does not.
    const ChunkCase cases[] = {
        { "plain WAVE", container ("RIFF", "WAVE", false, { { "fmt ", 16, 16 }, { "data", 8, 8 } }), true },
        { "odd chunk padded", container ("RIFF", "WAVE", false, { { "LIST", 3, 4 }, { "data", 8, 8 } }), true },
        { "last pad byte missing", container ("RIFF", "WAVE", false, { { "data", 7, 7 } }), true },
        { "data beyond the end", container ("RIFF", "WAVE", false, { { "fmt ", 16, 16 }, { "data", 9, 8 } }), false },
        { "metadata claiming 2 GiB", container ("RIFF", "WAVE", false, { { "bext", 0x7ffffff0, 16 }, { "data", 8, 8 } }), false },
        { "size with the top bit set", container ("RIFF", "WAVE", false, { { "data", 0xfffffff0, 8 } }), false },
        { "AIFF, big-endian sizes", container ("FORM", "AIFF", true, { { "COMM", 18, 18 }, { "SSND", 16, 16 } }), true },
        { "AIFC beyond the end", container ("FORM", "AIFC", true, { { "SSND", 17, 16 } }), false },
        { "RF64 data sized by ds64", container ("RF64", "WAVE", false, { { "ds64", 28, 28 }, { "data", 0xffffffff, 8 } }, 8), true },
        { "RF64 ds64 lying", container ("RF64", "WAVE", false, { { "ds64", 28, 28 }, { "data", 0xffffffff, 8 } }, 1 << 30), false },
        { "RF64 without ds64", container ("RF64", "WAVE", false, { { "data", 0xffffffff, 8 } }), false },
        { "not a WAVE", container ("RIFF", "AVI ", false, { { "data", 8, 8 } }), false },
        { "not audio", juce::MemoryBlock ("hello, world", 12), false },
        { "too short", juce::MemoryBlock ("RIFF", 4), false },
    };

    const auto file = juce::File::createTempFile (".wav");

    for (const auto& c : cases)
    {
        file.replaceWithData (c.bytes.getData(), c.bytes.getSize());
        EXPECT_EQ (AmpCore::chunksFitInFile (file), c.fits) << c.name;
    }

    file.deleteFile();
    // Once deleted, the file cannot be opened, and that must count as not fitting.
    EXPECT_FALSE (AmpCore::chunksFitInFile (file));
}

TEST (AudioFileChunks, TheBankRefusesLyingFilesBeforeAnyReaderSizesItself)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The untouched shape is the control: it must load, so refusing everything would not pass.
    WavShape bext, manyChannels, truthful;
    bext.bextBytes = 0x7ffffff0u;
    manyChannels.declaredChannels = 4000;
    manyChannels.frames = 4000;

    for (const auto* shape : { &bext, &manyChannels, &truthful })
    {
        const auto file = writeWav (juce::File::createTempFile (".wav"), *shape);
        AmpCore::UserIRBank::LoadedSet set;
        // Counting starts after the file is written, so it covers loading alone.
        const ScopedAllocationCount count;
        const auto result = AmpCore::UserIRBank::loadIRFile (file, set, formats);
        EXPECT_EQ (result, shape == &truthful ? AmpCore::UserIRBank::LoadResult::loaded
                                             : AmpCore::UserIRBank::LoadResult::unreadable);
        // No single allocation may reach 1 MiB. Believing the bext size would take about 2 GiB,
        // and 4000 channels of 4000 float frames about 64 MB.
        EXPECT_LT (count.largestAllocation(), (size_t) 1 << 20);
        file.deleteFile();
    }
}
} // namespace
