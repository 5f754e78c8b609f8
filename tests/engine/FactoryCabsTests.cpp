/*
 * Tests which WAV byte layouts are accepted, how the cabinet list is filtered, named and sorted,
 * how embedded resources are looked up, and that the pictures decode at fixed sizes. The WAV cases
 * are put together in memory from chunks, so a case can bend one rule of the layout and leave the
 * rest intact. The catalogue tests run on the embedded resources and on hand-made lists given to
 * buildFactoryCabs. Names, counts and sizes are pinned as literals, so a changed set of resources
 * means changing them here too.
 */
#include "engine/FactoryCabs.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
//==============================================================================
// Synthetic WAV bytes for the RIFF check.
struct Chunk
{
    std::string id;
    std::vector<juce::uint8> body;
    // RIFF chunks start at even offsets, so an odd body is followed by one zero byte that its size
    // field does not count. False leaves that byte out.
    bool padOdd = true;
    juce::int64 declaredSize = -1;   // a size field that differs from the body, when set
};

// Appends the low bytes of value, lowest first: 48000 is 0xBB80, so 4 bytes give 80 BB 00 00.
void putLittleEndian (std::vector<juce::uint8>& out, juce::uint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((juce::uint8) (value >> (8 * i)));
}

// The byte rate and frame size are derived from the other fields: 24-bit mono at 48000 Hz gives 3
// bytes a frame and 144000 bytes a second. The bad cases therefore stay consistent in themselves
// and differ in the one field under test.
Chunk formatChunk (int tag, int channels, juce::uint32 sampleRate, int bits, size_t size = 16)
{
    std::vector<juce::uint8> body;
    putLittleEndian (body, (juce::uint32) tag, 2);
    putLittleEndian (body, (juce::uint32) channels, 2);
    putLittleEndian (body, sampleRate, 4);
    putLittleEndian (body, sampleRate * (juce::uint32) (channels * bits / 8), 4);
    putLittleEndian (body, (juce::uint32) (channels * bits / 8), 2);
    putLittleEndian (body, (juce::uint32) bits, 2);
    // Works both ways: 18 or 40 adds zeros after the 16 standard bytes, while 14 cuts off the two
    // bytes that hold the bit depth.
    body.resize (size, 0);
    return { "fmt ", body };
}

// The size is in bytes, not samples: 300 is 100 frames of 24-bit mono. The 301 byte case ends in a
// partial frame and is still expected to be usable.
Chunk dataChunk (size_t size, bool padOdd = true)
{
    return { "data", std::vector<juce::uint8> (size, 0x11), padOdd };
}

// Writes the 12 byte file header and then the chunks in the given order. The two tags are
// parameters so that a case can spoil one of them.
std::vector<juce::uint8> makeRiff (const std::vector<Chunk>& chunks, const char* riff = "RIFF", const char* wave = "WAVE")
{
    std::vector<juce::uint8> body (wave, wave + 4);
    for (const auto& chunk : chunks)
    {
        body.insert (body.end(), chunk.id.begin(), chunk.id.end());
        // A declaredSize of 0 or more replaces the true size, which lets a chunk claim more than
        // it holds. The field is 64 bits wide so that -1 can mean unset while 0xfffffff8 still
        // fits.
        putLittleEndian (body, (juce::uint32) (chunk.declaredSize >= 0 ? chunk.declaredSize : (juce::int64) chunk.body.size()), 4);
        body.insert (body.end(), chunk.body.begin(), chunk.body.end());
        if (chunk.padOdd && (chunk.body.size() & 1) != 0)
            body.push_back (0);
    }

    std::vector<juce::uint8> file (riff, riff + 4);
    // The RIFF size leaves out the 8 bytes before it is complete, the tag and the size itself, but
    // counts "WAVE", the chunk headers and the pad bytes.
    putLittleEndian (file, (juce::uint32) body.size(), 4);
    file.insert (file.end(), body.begin(), body.end());
    return file;
}

const Chunk mono24 = formatChunk (1, 1, 48000, 24);
// Filler for the cases without usable audio. With no data chunk the file would be 12 + 24 = 36
// bytes; two of these add 40, so the length is not what gets it refused.
const Chunk list = { "LIST", std::vector<juce::uint8> (12, 0x49) };
// 13 bytes, so the chunk after it is found only by stepping over the pad byte.
const Chunk oddList = { "LIST", std::vector<juce::uint8> (13, 0x49) };

struct WavCase
{
    const char* description;
    std::vector<juce::uint8> bytes;
    bool usable;
};

// GoogleTest prints a parameter through this operator; without it a failing case would show up as
// raw bytes instead of its description.
std::ostream& operator<< (std::ostream& out, const WavCase& c) { return out << c.description; }

std::vector<WavCase> wavCases()
{
    auto truncated = makeRiff ({ mono24, dataChunk (300) });
    // The data chunk still declares 300 bytes but 299 are left, so it runs one byte past the end.
    truncated.resize (truncated.size() - 1);
    auto tiny = makeRiff ({ mono24, dataChunk (300) });
    // One byte less than the smallest full header: 12 for RIFF and WAVE, 24 for fmt and 8 for the
    // data chunk header make 44.
    tiny.resize (43);

    // Two of the refused cases depend on offsets. With 301 data bytes and no pad, the data starts
    // at 44 and "LIST" stands at 345, but a walk that allows for the pad goes on at 346 and reads
    // "IST" as the start of an id. With a declared size of 0xfffffff8, adding the 8 byte chunk
    // header gives 2^32, which is 0 in 32 bits, so a 32-bit offset would stand still instead of
    // running past the end.
    return {
        { "24-bit mono 48 kHz", makeRiff ({ mono24, dataChunk (300) }), true },
        { "16-bit stereo 44.1 kHz", makeRiff ({ formatChunk (1, 2, 44100, 16), dataChunk (400) }), true },
        { "32-bit float", makeRiff ({ formatChunk (3, 1, 96000, 32), dataChunk (400) }), true },
        { "8 kHz and 384 kHz are the limits", makeRiff ({ formatChunk (1, 1, 8000, 16), dataChunk (64), formatChunk (1, 1, 384000, 16) }), true },
        { "extended fmt chunk", makeRiff ({ formatChunk (1, 1, 48000, 24, 18), dataChunk (300) }), true },
        { "odd chunk followed by its pad byte", makeRiff ({ mono24, oddList, dataChunk (300) }), true },
        { "odd data at the very end without pad", makeRiff ({ mono24, dataChunk (301, false) }), true },
        { "8-bit samples", makeRiff ({ formatChunk (1, 1, 48000, 8), dataChunk (300) }), false },
        { "3 channels", makeRiff ({ formatChunk (1, 3, 48000, 24), dataChunk (300) }), false },
        { "0 channels", makeRiff ({ formatChunk (1, 0, 48000, 24), dataChunk (300) }), false },
        { "4000 Hz", makeRiff ({ formatChunk (1, 1, 4000, 16), dataChunk (300) }), false },
        { "400 kHz", makeRiff ({ formatChunk (1, 1, 400000, 16), dataChunk (300) }), false },
        { "extensible format tag", makeRiff ({ formatChunk (0xfffe, 1, 48000, 24, 40), dataChunk (300) }), false },
        { "fmt chunk of 14 bytes", makeRiff ({ formatChunk (1, 1, 48000, 16, 14), dataChunk (300) }), false },
        { "shorter than 44 bytes", tiny, false },
        { "not RIFF", makeRiff ({ mono24, dataChunk (300) }, "RIFX"), false },
        { "not WAVE", makeRiff ({ mono24, dataChunk (300) }, "RIFF", "AVI "), false },
        { "empty data chunk", makeRiff ({ mono24, dataChunk (0), list, list }), false },
        { "no data chunk", makeRiff ({ mono24, list, list }), false },
        { "no fmt chunk", makeRiff ({ list, dataChunk (300) }), false },
        { "data chunk cut short", truncated, false },
        { "odd chunk without pad, then another chunk", makeRiff ({ mono24, dataChunk (301, false), list }), false },
        { "chunk size that would wrap a 32-bit offset", makeRiff ({ mono24, dataChunk (300), { "junk", std::vector<juce::uint8> (8), true, 0xfffffff8 } }), false },
    };
}

class WavCheck : public ::testing::TestWithParam<WavCase> {};

TEST_P (WavCheck, AcceptsOnlyWellFormedPcm)
{
    const auto& c = GetParam();
    EXPECT_EQ (isUsableWav (c.bytes.data(), c.bytes.size()), c.usable);
}

INSTANTIATE_TEST_SUITE_P (Cases, WavCheck, ::testing::ValuesIn (wavCases()));

TEST (WavCheckEdges, NullDataIsRefused)
{
    // 1000 bytes is long enough for a header, so the refusal has to come from the pointer and not
    // from the length.
    EXPECT_FALSE (isUsableWav (nullptr, 1000));
}

//==============================================================================
struct SortCase
{
    const char* fileName;
    // INT_MAX marks a name that gives no number, which places it behind the numbered ones when
    // sorting.
    int number;
};

class SortNumber : public ::testing::TestWithParam<SortCase> {};

TEST_P (SortNumber, ReadsTheNumberOfOrvCabNames)
{
    EXPECT_EQ (factoryCabSortNumber (GetParam().fileName), GetParam().number);
}

// Letter case, extra spaces around the digits and leading zeros do not matter, and both a missing
// number and 0 read as 1. Anything else between the prefix and the extension, even a minus sign,
// means no number, and so does 99999999999, which is beyond the int range.
INSTANTIATE_TEST_SUITE_P (Cases, SortNumber, ::testing::Values (
    SortCase { "Orv Cab 3.wav", 3 },
    SortCase { "orv cab 12.WAV", 12 },
    SortCase { "Orv Cab  7 .wav", 7 },
    SortCase { "Orv Cab 007.wav", 7 },
    SortCase { "Orv Cab .wav", 1 },
    SortCase { "Orv Cab 0.wav", 1 },
    SortCase { "Orv Cab x.wav", INT_MAX },
    SortCase { "Orv Cab 3a.wav", INT_MAX },
    SortCase { "Orv Cab -3.wav", INT_MAX },
    SortCase { "Orv Cab 3.wav.wav", INT_MAX },
    SortCase { "Orv Cab 99999999999.wav", INT_MAX },
    SortCase { "Orv Cab 3.aif", INT_MAX },
    SortCase { "Orv Cab3.wav", INT_MAX },
    SortCase { "ARAGONITE.wav", INT_MAX }));

//==============================================================================
const char* const expectedCatalogue[] = {
    "ARAGONITE", "BRONZE I", "BRONZE II", "CARBIDE I", "COBALT I", "COBALT II", "COBALT III", "COPPER I",
    "COPPER II", "COPPER III", "GRAPHITE I", "GRAPHITE II", "IVORY I", "IVORY II", "LITHIUM I", "LITHIUM II",
    "OBSIDIAN I", "OBSIDIAN II", "OBSIDIAN III", "STEEL I", "STEEL II", "STEEL III", "TUNGSTEN I", "TUNGSTEN II",
};

// Keeps the list order, so a whole sorted result can be compared at once.
std::vector<juce::String> namesOf (const std::vector<FactoryCab>& cabs)
{
    std::vector<juce::String> names;
    for (const auto& cab : cabs)
        names.push_back (cab.name);
    return names;
}

TEST (FactoryCatalogue, ListsTheTwentyFourUsableResponsesInOrder)
{
    const auto& cabs = getFactoryCabs();
    // Ends the test on a different count, because the loop indexes expectedCatalogue up to
    // cabs.size().
    ASSERT_EQ (cabs.size(), std::size (expectedCatalogue));

    for (size_t i = 0; i < cabs.size(); ++i)
    {
        EXPECT_EQ (cabs[i].name, expectedCatalogue[i]) << "index " << i + 1;
        // None of the embedded names has the numbered form, so their order comes from the names
        // alone.
        EXPECT_EQ (cabs[i].sortNumber, INT_MAX);
        EXPECT_TRUE (isUsableWav (cabs[i].data, cabs[i].size));
    }

    // The vector counts from 0 and the cabinet index from 1, hence 15 for cabinet 16.
    EXPECT_EQ (cabs[15].name, "LITHIUM II");   // cabinet index 16
    // Comparing addresses shows that a second call hands out the same list and does not build
    // another.
    EXPECT_EQ (&getFactoryCabs(), &cabs);
}

TEST (FactoryCatalogue, EntriesPointIntoTheResourceTable)
{
    for (const auto& cab : getFactoryCabs())
    {
        // Rebuilds the resource name from the shown name: "BRONZE II" becomes "BRONZE_II_wav".
        const auto resourceName = cab.name.replaceCharacter (' ', '_') + "_wav";
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size);
        // Compares addresses, not contents: an entry that held a copy of the bytes would fail.
        EXPECT_EQ (cab.data, data) << cab.name;
        EXPECT_EQ (cab.size, (size_t) size) << cab.name;
    }
}

TEST (FactoryCatalogue, TheResponseWithoutItsPadByteIsLeftOut)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("LITHIUM_III_wav", size);
    ASSERT_NE (data, nullptr);

    // Its data chunk is odd-sized and the "LIST" chunk follows at once, so the walk lands a byte late.
    const auto* bytes = static_cast<const juce::uint8*> (static_cast<const void*> (data));
    // The offsets hold for a 16 byte fmt chunk placed first: the data id is at 36, its size at 40
    // and the samples at 44. With 25167 bytes, "LIST" stands at 25211, while a walk that allows
    // for the pad byte looks at 25212.
    ASSERT_EQ (std::memcmp (bytes + 36, "data", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 40), 25167u);
    EXPECT_EQ (std::memcmp (bytes + 44 + 25167, "LIST", 4), 0);
    EXPECT_FALSE (isUsableWav (data, (size_t) size));
}

TEST (FactoryCatalogue, OrvCabNumbersSortFirstAndOddNamesSortAmongTheNames)
{
    auto resources = findEmbeddedResources (".wav");
    // A copy, not a reference: the push_back calls below may move the vector's storage, and a
    // reference into it would dangle.
    const auto valid = resources.front();   // any usable response will do for the bytes

    const auto add = [&] (const char* fileName) { resources.push_back ({ "extra", fileName, valid.data, valid.size }); };
    add ("orv cab 12.WAV");
    add ("Orv Cab x.wav");
    add ("Orv Cab 3.wav");
    resources.push_back ({ "text", "Orv Cab 1.txt", valid.data, valid.size });
    // The name would sort among the first, but four bytes are no usable WAV, so the entry must
    // drop out.
    resources.push_back ({ "broken", "Orv Cab 2.wav", "RIFF", 4 });

    const auto names = namesOf (buildFactoryCabs (resources));
    // 25 embedded WAVs less the one without its pad byte make 24, plus the three added usable
    // ones. The .txt entry and the broken one do not count.
    ASSERT_EQ (names.size(), 27u);
    // 3 comes before 12 by number, although "12" would come first as text, and both precede the
    // unnumbered names.
    EXPECT_EQ (names[0], "Orv Cab 3");
    EXPECT_EQ (names[1], "orv cab 12");
    EXPECT_EQ (names[2], "ARAGONITE");

    // "x" is no number, so this name falls back to its alphabetical place, after "OB" and before
    // "ST".
    const auto odd = std::find (names.begin(), names.end(), "Orv Cab x");
    ASSERT_NE (odd, names.end());
    EXPECT_EQ (*(odd - 1), "OBSIDIAN III");
    EXPECT_EQ (*(odd + 1), "STEEL I");
}

TEST (FactoryCatalogue, NamesAreTrimmedAndSortedNaturally)
{
    // The resource entries only point at these bytes, so the buffer has to outlive both the list
    // and the catalogue built from it.
    const auto wav = makeRiff ({ mono24, dataChunk (300) });
    const std::vector<EmbeddedResource> resources {
        { "a", "Cab 10.wav", wav.data(), (int) wav.size() },
        { "b", " Cab 9 .WAV", wav.data(), (int) wav.size() },
        { "c", "Cab 2.wav", wav.data(), (int) wav.size() },
        { "d", "Orv Cab 9.wav", wav.data(), 0 },
    };

    // Plain text order would put "Cab 10" before "Cab 2", and the untrimmed " Cab 9 " would lead
    // with its space. The numbered entry has size 0 and is dropped despite its good name and
    // pointer.
    const auto names = namesOf (buildFactoryCabs (resources));
    EXPECT_EQ (names, (std::vector<juce::String> { "Cab 2", "Cab 9", "Cab 10" }));
}

//==============================================================================
TEST (EmbeddedResources, LookUpByExactName)
{
    int size = -1;
    EXPECT_NE (BinaryData::getNamedResource ("GRA_Z0_BG_png", size), nullptr);
    EXPECT_GT (size, 0);

    // The misses are a name in the wrong case, an empty one, one without its ending, and an
    // original file name in place of the resource name.
    for (const char* missing : { "gra_z0_bg_png", "", "GRA_Z0_BG", "GRA_Z0_BG.png" })
    {
        // Set again before each lookup, so a miss that left size untouched would show as -1 and
        // not pass on an earlier 0.
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (missing, size), nullptr) << missing;
        EXPECT_EQ (size, 0) << missing;
    }

    // The total equals the counts per suffix in the next test: 35 .orv, 25 .wav, 52 .png and 4
    // .ttf. One added file therefore changes two numbers.
    EXPECT_EQ (BinaryData::namedResourceListSize, 116);
    // Resource names are identifiers: a leading digit gets an underscore in front, and spaces and
    // dots turn into underscores. The original name cannot be worked out backwards from that, so
    // it is looked up.
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("_00s_Chorus_Bass_orv"), "00s Chorus Bass.orv");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("GRA_RACK_DLY__CHO_png"), "GRA_RACK_DLY_ CHO.png");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("BRONZE_II_wav"), "BRONZE II.wav");
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("bronze_ii_wav"), nullptr);
}

TEST (EmbeddedResources, FindsBySuffixIgnoringCaseInNaturalOrder)
{
    const auto fileNames = [] (const juce::String& suffix)
    {
        std::vector<juce::String> names;
        for (const auto& resource : findEmbeddedResources (suffix))
            names.push_back (resource.fileName);
        return names;
    };

    const auto presets = fileNames (".orv");
    EXPECT_EQ (fileNames (".ORV"), presets);
    // Stops here on a wrong count, since front() and back() on an empty vector are undefined.
    ASSERT_EQ (presets.size(), 35u);
    EXPECT_EQ (presets.front(), "00s Chorus Bass.orv");
    EXPECT_EQ (presets.back(), "Washy Reverb.orv");
    EXPECT_EQ (fileNames (".ttf"), (std::vector<juce::String> { "JostBlack.ttf", "MontserratBold.ttf",
                                                                 "MontserratLight.ttf", "MontserratMedium.ttf" }));
    // One more than the catalogue holds, because the suffix search does not look at the contents
    // and keeps LITHIUM III.
    EXPECT_EQ (fileNames (".WAV").size(), 25u);
    EXPECT_EQ (fileNames (".png").size(), 52u);
    EXPECT_TRUE (fileNames (".flac").empty());

    for (const auto& resource : findEmbeddedResources (".wav"))
    {
        int size = 0;
        // The lookup fills size, so it has to come before the size comparison.
        EXPECT_EQ (resource.data, BinaryData::getNamedResource (resource.resourceName.toRawUTF8(), size));
        EXPECT_EQ (resource.size, size);
    }
}

//==============================================================================
struct ImageCase
{
    const char* resourceName;
    int width, height;
};

std::ostream& operator<< (std::ostream& out, const ImageCase& c) { return out << c.resourceName; }

class BuiltInImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P (BuiltInImage, DecodesAtItsDrawingSize)
{
    const auto& c = GetParam();
    int size = 0;
    const auto* data = BinaryData::getNamedResource (c.resourceName, size);
    // Decoding needs real bytes, so a missing name ends the case here with a clear cause.
    ASSERT_NE (data, nullptr);

    const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), c.width);
    EXPECT_EQ (image.getHeight(), c.height);
}

// The table has 52 entries, as many as the .png count tested above, so a new picture needs an
// entry here as well as a new count there.
INSTANTIATE_TEST_SUITE_P (AllPictures, BuiltInImage, ::testing::Values (
    ImageCase { "GRA_7170_ICON_png", 120, 60 }, ImageCase { "GRA_ICON_AMP_OFF_png", 128, 64 },
    ImageCase { "GRA_ICON_AMP_ON_png", 128, 64 }, ImageCase { "GRA_ICON_CAB_OFF_png", 96, 64 },
    ImageCase { "GRA_ICON_CAB_ON_png", 96, 64 }, ImageCase { "GRA_ICON_PED_OFF_png", 96, 64 },
    ImageCase { "GRA_ICON_PED_ON_png", 96, 64 }, ImageCase { "GRA_ICON_SFX_OFF_png", 128, 64 },
    ImageCase { "GRA_ICON_SFX_ON_png", 128, 64 }, ImageCase { "GRA_KLEAN_ICON_png", 120, 60 },
    ImageCase { "GRAVLOK_ICON_png", 256, 256 }, ImageCase { "TUNER_ICON_png", 48, 48 },
    ImageCase { "CAB_BG_png", 1984, 1152 }, ImageCase { "CAB_EQLED_ON_png", 168, 144 },
    ImageCase { "CAB_SLIDER_BLUE_png", 300, 300 }, ImageCase { "CAB_SLIDER_GREEN_png", 300, 300 },
    ImageCase { "CAB_SLIDER_OFF_png", 300, 300 }, ImageCase { "CAB_SLIDER_PINK_png", 300, 300 },
    ImageCase { "CAB_SLIDER_WHITE_png", 300, 300 }, ImageCase { "CAB_BRASKLED_ON_png", 168, 144 },
    ImageCase { "GRA_6505_ALL_ON_png", 288, 224 }, ImageCase { "GRA_6505_POWER_ON_png", 288, 224 },
    ImageCase { "GRA_AMP_6505_BG_png", 1984, 1152 }, ImageCase { "GRA_AMP_6505_KNOB_png", 72, 72 },
    ImageCase { "GRA_AMP_KLEAN_BG_png", 1984, 1152 }, ImageCase { "GRA_AMP_KLEAN_KNOB_png", 72, 72 },
    ImageCase { "GRA_AMP_KLEAN_LED_png", 256, 320 }, ImageCase { "GRA_PEDALS_BG_png", 1984, 1152 },
    ImageCase { "GRA_PEDALS_CMP_KNOB_png", 121, 121 }, ImageCase { "GRA_PEDALS_CMP_LED_png", 112, 128 },
    ImageCase { "GRA_PEDALS_CMP_TOGGLE_png", 96, 96 }, ImageCase { "GRA_PEDALS_OD_KNOB_png", 121, 121 },
    ImageCase { "GRA_PEDALS_OD_LED_png", 128, 128 }, ImageCase { "GRA_PEDALS_OD_SWITCH_png", 96, 96 },
    ImageCase { "GRA_PEDALS_OD_TOGGLE_png", 96, 96 }, ImageCase { "GRA_PEDALS_S_KNOB_png", 121, 121 },
    ImageCase { "GRA_PEDALS_S_LED_png", 160, 160 }, ImageCase { "GRA_PEDALS_S_TOGGLE_png", 96, 96 },
    ImageCase { "GRA_AMP_RACK_GRID_png", 128, 128 }, ImageCase { "GRA_RACK_BG_png", 1984, 1152 },
    ImageCase { "GRA_RACK_CHO_KNOB_png", 120, 120 }, ImageCase { "GRA_RACK_CHO_LED_ON_png", 160, 160 },
    ImageCase { "GRA_RACK_CHO_SWITCH_ON_png", 128, 160 }, ImageCase { "GRA_RACK_DLY__CHO_png", 160, 160 },
    ImageCase { "GRA_RACK_DLY__VIB_png", 160, 160 }, ImageCase { "GRA_RACK_DLY_KNOB_png", 120, 120 },
    ImageCase { "GRA_RACK_DLY_LED_SYNC_ON_png", 160, 160 }, ImageCase { "GRA_RACK_DLY_SWITCH_MS_png", 128, 160 },
    ImageCase { "GRA_RACK_DLY_SWITCH_ON_png", 128, 160 }, ImageCase { "GRA_RACK_REV_KNOB_png", 120, 120 },
    ImageCase { "GRA_RACK_REV_SWITCH_ON_png", 128, 160 }, ImageCase { "GRA_Z0_BG_png", 1984, 1152 }));

} // namespace
