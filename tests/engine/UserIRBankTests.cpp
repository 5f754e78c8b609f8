/*
 * Covers how impulse responses get from disk to readers: files are decoded and checked into a
 * LoadedSet, and a set is then published through a ListSlot as a shared list with a version
 * number. The list tests work on sets built in memory. The file tests write real audio files into
 * a temporary folder and mostly load them one after another into the fixture's set, so what the
 * set already holds matters for the limits.
 */
#include "engine/UserIRBank.h"
#include "CabTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace
{
using AmpCore::UserIRBank;
using Result = UserIRBank::LoadResult;

//==============================================================================
TEST (UserIRBankList, PublishingMovesTheSetAndAdvancesTheVersion)
{
    UserIRBank::ListSlot slot;
    // A slot with nothing published gives null, while the empty list published further down gives
    // a list without entries.
    EXPECT_EQ (UserIRBank::loadSharedList (slot), nullptr);

    UserIRBank::LoadedSet set;
    set.irs.push_back (cabtest::makeIR ({ 1.0f }, 48000.0, "A"));
    set.irs.push_back (cabtest::makeIR ({ 0.5f }, 44100.0, "B"));
    UserIRBank::makeSharedList (slot, set);

    EXPECT_TRUE (set.irs.empty());
    EXPECT_EQ (slot.listVersion.load(), 1u);
    EXPECT_EQ (UserIRBank::collectNames (slot), juce::StringArray ("A", "B"));
    // set.paths was left unfilled, so the paths come from the responses themselves.
    EXPECT_EQ (UserIRBank::collectPaths (slot), juce::StringArray ("/irs/A.wav", "/irs/B.wav"));

    // Has to be taken before the second publish, which replaces the list in the slot.
    const auto held = UserIRBank::loadSharedList (slot);
    UserIRBank::LoadedSet empty;
    UserIRBank::makeSharedList (slot, empty);

    EXPECT_EQ (slot.listVersion.load(), 2u);
    ASSERT_NE (UserIRBank::loadSharedList (slot), nullptr);
    EXPECT_TRUE (UserIRBank::loadSharedList (slot)->empty());

    // A reader that still holds the old list keeps its samples.
    ASSERT_EQ (held->size(), 2u);
    EXPECT_EQ ((*held)[1].samples.getSample (0, 0), 0.5f);
    EXPECT_EQ ((*held)[1].sampleRate, 44100.0);
}

TEST (UserIRBankList, DestroyListEmptiesBothParts)
{
    UserIRBank::LoadedSet set;
    set.irs.push_back (cabtest::makeIR ({ 1.0f }, 48000.0));
    set.paths.add ("/irs/ir.wav");
    UserIRBank::destroyList (set);
    EXPECT_TRUE (set.irs.empty());
    EXPECT_TRUE (set.paths.isEmpty());
}

//==============================================================================
struct UserIRFiles : public ::testing::Test
{
    void SetUp() override
    {
        // A random name keeps test runs at the same time out of each other's folder, which
        // TearDown deletes whole.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("gravlok-userir-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE (folder.createDirectory());
        formats.registerBasicFormats();
    }

    void TearDown() override    { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const std::vector<std::vector<float>>& channels,
                      double rate = 48000.0, bool aiff = false, int bits = 24)
    {
        const auto file = folder.getChildFile (name);
        std::unique_ptr<juce::AudioFormat> format;

        if (aiff)
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        auto stream = file.createOutputStream();
        // The writer takes over the stream. Its destructor completes the file when write returns,
        // so callers can load the result at once.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.release(), rate, (unsigned int) channels.size(), bits, {}, 0));

        // The length comes from the first channel, so no other channel may be longer.
        juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());

        for (size_t c = 0; c < channels.size(); ++c)
            for (size_t i = 0; i < channels[c].size(); ++i)
                buffer.setSample ((int) c, (int) i, channels[c][i]);

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    // Adds to the fixture's set, so the results of earlier loads in a test stay in it.
    Result load (const juce::File& file)    { return UserIRBank::loadIRFile (file, set, formats); }

    juce::File folder;
    juce::AudioFormatManager formats;
    UserIRBank::LoadedSet set;
};

TEST_F (UserIRFiles, LoadsMonoAndMixesStereoToMono)
{
    EXPECT_EQ (load (write ("Bright.Close.wav", { { 0.5f, 0.25f } })), Result::loaded);
    EXPECT_EQ (load (write ("Stereo.wav", { { 0.5f, 0.0f }, { 0.25f, 0.5f } })), Result::loaded);

    ASSERT_EQ (set.irs.size(), 2u);
    ASSERT_EQ (set.paths.size(), 2);
    // Just the last extension is dropped from the name.
    EXPECT_EQ (set.irs[0].name, "Bright.Close");
    EXPECT_EQ (set.irs[0].path, folder.getChildFile ("Bright.Close.wav").getFullPathName());
    EXPECT_EQ (set.paths[1], set.irs[1].path);
    EXPECT_EQ (set.irs[0].sampleRate, 48000.0);
    EXPECT_EQ (set.irs[1].samples.getNumChannels(), 1);
    // Stereo is averaged, not summed: (0.5 + 0.25) / 2 = 0.375 and (0 + 0.5) / 2 = 0.25. The
    // tolerance covers 24-bit rounding.
    EXPECT_NEAR (set.irs[1].samples.getSample (0, 0), 0.375f, 1.0e-4f);
    EXPECT_NEAR (set.irs[1].samples.getSample (0, 1), 0.25f, 1.0e-4f);
}

TEST_F (UserIRFiles, AcceptsTheThreeExtensionsInAnyCase)
{
    EXPECT_EQ (load (write ("X.WAV", { { 0.5f } })), Result::loaded);
    EXPECT_EQ (load (write ("Y.Aiff", { { 0.5f } }, 48000.0, true)), Result::loaded);
    EXPECT_EQ (load (write ("Z.aif", { { 0.5f } }, 48000.0, true)), Result::loaded);
    // The content is valid WAV, so the last extension alone decides the refusal.
    EXPECT_EQ (load (write ("W.flac.txt", { { 0.5f } })), Result::wrongType);
    EXPECT_EQ (set.irs.size(), 3u);
}

TEST_F (UserIRFiles, RefusesWhatIsNotARegularAudioFile)
{
    EXPECT_EQ (load (folder.getChildFile ("missing.wav")), Result::missing);

    const auto directory = folder.getChildFile ("folder.wav");
    ASSERT_TRUE (directory.createDirectory());
    EXPECT_EQ (load (directory), Result::missing);

    // A pipe must be refused without opening it: opening would wait for a writer.
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (load (pipe), Result::missing);

    const auto text = folder.getChildFile ("text.wav");
    // The extension passes here, so the refusal comes from the content.
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    EXPECT_EQ (load (text), Result::unreadable);

    EXPECT_TRUE (set.irs.empty());
}

TEST_F (UserIRFiles, RefusesSilentAndCancellingFiles)
{
    EXPECT_EQ (load (write ("Zero.wav", { { 0.0f, 0.0f } })), Result::silent);
    // Both channels have signal, but they average to zero, so silence is judged after the mix.
    EXPECT_EQ (load (write ("Cancel.wav", { { 0.5f, -0.25f }, { -0.5f, 0.25f } })), Result::silent);
}

TEST_F (UserIRFiles, RefusesANonFiniteSample)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // 32 bits makes the WAV writer store floats; integer samples can't hold NaN or infinity.
    EXPECT_EQ (load (write ("Nan.wav", { { 0.5f, nan } }, 48000.0, false, 32)), Result::notFinite);
    EXPECT_EQ (load (write ("Inf.wav", { { inf, 0.5f } }, 48000.0, false, 32)), Result::notFinite);
    EXPECT_TRUE (set.irs.empty());
}

TEST_F (UserIRFiles, ThreeSecondsAtTheFilesRatePassesAndLongerDoesNot)
{
    // The limit is a time at the file's own rate: 24000 samples at 8000 Hz are exactly 3 s and
    // still pass, one sample more does not.
    EXPECT_EQ (load (write ("Exact.wav", { std::vector<float> (24000, 0.1f) }, 8000.0)), Result::loaded);
    EXPECT_EQ (load (write ("Long.wav", { std::vector<float> (24001, 0.1f) }, 8000.0)), Result::tooLong);
}

TEST_F (UserIRFiles, TheListStopsAtFiveHundredAndTwelveResponses)
{
    // Filled in memory up to the limit, so a single file is enough to test the refusal.
    for (int i = 0; i < UserIRBank::maxResponses; ++i)
    {
        set.irs.push_back (cabtest::makeIR ({ 1.0f }, 48000.0));
        set.paths.add (set.irs.back().path);
    }

    EXPECT_EQ (load (write ("One.wav", { { 0.5f } })), Result::overLimit);
    EXPECT_EQ ((int) set.irs.size(), UserIRBank::maxResponses);
}

TEST_F (UserIRFiles, TheSamplesStopAtTwoHundredFiftySixMebibytes)
{
    // Untouched memory: the allocation stays virtual.
    UserIRBank::IR big;
    // A float takes 4 bytes, so this leaves room for exactly 100 samples. The 101 are refused and
    // use up nothing, so the 100 after them still fit.
    big.samples = juce::AudioBuffer<float> (1, (int) (UserIRBank::maxSampleBytes / 4) - 100);
    big.sampleRate = 48000.0;
    set.irs.push_back (std::move (big));
    set.paths.add ("/irs/big.wav");

    EXPECT_EQ (load (write ("Over.wav", { std::vector<float> (101, 0.1f) })), Result::overLimit);
    EXPECT_EQ (load (write ("Fits.wav", { std::vector<float> (100, 0.1f) })), Result::loaded);
}

TEST_F (UserIRFiles, LoadingPathsSkipsMissingAndNonAbsoluteOnes)
{
    const auto a = write ("A.wav", { { 0.5f } });
    const auto c = write ("C.wav", { { 0.25f } });

    // Results keep the order given. Spaces around a path are trimmed, B.wav doesn't exist, and a
    // relative path, a drive-letter path and one that starts with a tilde don't count as absolute
    // here.
    const auto loaded = UserIRBank::loadIRFiles ({ a.getFullPathName(), folder.getChildFile ("B.wav").getFullPathName(),
                                                   "  " + c.getFullPathName() + " ", "relative/A.wav", "C:\\cabs\\A.wav",
                                                   "~/A.wav", "" });

    ASSERT_EQ (loaded.irs.size(), 2u);
    EXPECT_EQ (loaded.paths, juce::StringArray (a.getFullPathName(), c.getFullPathName()));
    EXPECT_EQ (loaded.irs[1].name, "C");
}

} // namespace
