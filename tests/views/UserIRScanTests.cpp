/*
 * Runs the impulse response scan on real files in temporary folders and checks what is loaded,
 * what is counted as skipped and which message results. The path is the same throughout:
 * collectCandidates turns the chosen files or folders into a list, makeJob turns that into a job,
 * scan reads the files into a Result, and messageForResult or messageForNoCandidates words the
 * outcome. The files are written with chosen shapes, so limits and broken headers can be met
 * exactly. A few tests fill in a Result or Candidates by hand to check the wording alone.
 */
#include "support/AllocationCounter.h"
#include "views/UserIRScan.h"
#include "support/CraftedWav.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace testsupport;
using namespace UserIRScan;

constexpr juce::int64 threeMiB = 3145728;

// Goes from the user's choice to the result in one call, with a cancel flag that stays false.
// Tests that need the candidates or the flag call the steps themselves.
Result scanChoice (const juce::Array<juce::File>& chosen)
{
    const std::atomic<bool> cancel { false };
    return scan (makeJob (collectCandidates (chosen)), cancel);
}

juce::StringArray namesOf (const Result& r)
{
    juce::StringArray names;
    for (const auto& ir : r.entries.irs)
        names.add (ir.name);
    return names;
}

//==============================================================================
TEST (UserIRScan, ChosenFileLoadsItsFolderSortedAndIsSelected)
{
    TemporaryFolder dir;
    for (const auto* name : { "Z.wav", "Room.wav", "A.wav" })
        writeWav (dir / name);

    // Choosing one file brings in its whole folder, and the result is sorted by name even though
    // the files were written in another order.
    const auto r = scanChoice ({ dir / "Room.wav" });
    EXPECT_EQ (namesOf (r).joinIntoString (","), "A,Room,Z");
    EXPECT_EQ (r.entries.paths[1], (dir / "Room.wav").getFullPathName());
    // preferredIndex counts from 1 while the arrays count from 0, so Room is 2 here and paths[1]
    // above.
    EXPECT_EQ (r.preferredIndex, 2);
    EXPECT_EQ (r.loaded, 3);
    // Three files of 64 samples each, at 4 bytes per sample.
    EXPECT_EQ (r.sampleBytes, 3 * 64 * 4);
    EXPECT_EQ (r.sourceName, dir.folder.getFullPathName());
    EXPECT_EQ (messageForResult (r, "GRAVLOK"), "");
}

TEST (UserIRScan, TwoChosenFilesHaveNoPreferredEntry)
{
    TemporaryFolder dir;
    for (const auto* name : { "b.wav", "c.wav", "a.wav" })
        writeWav (dir / name);

    // Both files lie in the same folder, which must be listed once: three files, not six. The list
    // also takes in a.wav, which was not chosen.
    const auto candidates = collectCandidates ({ dir / "c.wav", dir / "b.wav" });
    EXPECT_EQ (candidates.preferredPath, "");
    EXPECT_EQ (candidates.files.size(), 3);

    const auto r = scan (makeJob (candidates), std::atomic<bool> { false });
    // Without a preferred path the first entry is selected, here "a", counted from 1.
    EXPECT_EQ (r.preferredIndex, 1);
    EXPECT_EQ (r.entries.irs[0].name, "a");
}

TEST (UserIRScan, FolderListingSkipsDotFilesSubFoldersAndOtherExtensions)
{
    // The extensions differ in case and spelling on purpose: .WAV, .Aiff and .aif must all be
    // accepted.
    TemporaryFolder dir;
    writeWav (dir / "X.WAV");
    writeAiff (dir / "Y.Aiff");
    writeAiff (dir / "W.aif");
    writeWav (dir / ".hidden.wav");
    (dir / "notes.txt").replaceWithText ("not audio");
    (dir / "sub").createDirectory();
    writeWav (dir.folder.getChildFile ("sub/deep.wav"));   // never read: one level only

    const auto candidates = collectCandidates ({ dir.folder });
    EXPECT_EQ (candidates.files.joinIntoString ("|"),
               (dir / "W.aif").getFullPathName() + "|" + (dir / "X.WAV").getFullPathName() + "|" + (dir / "Y.Aiff").getFullPathName());

    const auto r = scan (makeJob (candidates), std::atomic<bool> { false });
    EXPECT_EQ (namesOf (r).joinIntoString (","), "W,X,Y");
    // Files left out of the listing are not failures, so they must not show up in the count of
    // skipped files.
    EXPECT_EQ (r.skipped(), 0);
}

//==============================================================================
struct BoundaryCase { const char* name; WavShape shape; int loaded, tooLong, unreadableOrTooLarge; };

TEST (UserIRScan, SizeAndLengthLimitsAreInclusive)
{
    WavShape small;
    small.frames = 4800;
    // Works out the filler that brings a file to a given total size: the plain file, 8 bytes of
    // chunk header for the filler, then the filler itself.
    const auto padFor = [&] (juce::int64 total) { return (juce::uint32) (total - plainWavSize (small) - 8); };

    auto exactSize = small, overSize = small;
    exactSize.junkBytes = padFor (threeMiB);
    overSize.junkBytes = padFor (threeMiB + 1);

    // At 8000 samples per second, 24000 frames last exactly 3 s and 24001 last 3.000125 s. The low
    // rate keeps the file far below the size limit, so length alone decides.
    WavShape threeSeconds;
    threeSeconds.rate = 8000.0;
    threeSeconds.frames = 24000;
    auto longer = threeSeconds;
    longer.frames = 24001;

    const BoundaryCase cases[] = {
        { "exactly 3 MiB", exactSize, 1, 0, 0 },
        { "one byte over 3 MiB", overSize, 0, 0, 1 },
        { "exactly 3.0 s", threeSeconds, 1, 0, 0 },
        { "one sample over 3.0 s", longer, 0, 1, 0 },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder dir;
        const auto file = writeWav (dir / "ir.wav", c.shape);

        if (c.shape.junkBytes > 0)
        {
            // Checks the crafted file first: if its size were off by a byte, the case would no
            // longer test the limit.
            EXPECT_EQ (file.getSize(), c.loaded == 1 ? threeMiB : threeMiB + 1) << c.name;
        }

        // A refusal must land in its own counter, so all three are compared, not just the number
        // loaded.
        const auto r = scanChoice ({ file });
        EXPECT_EQ (r.loaded, c.loaded) << c.name;
        EXPECT_EQ (r.tooLong, c.tooLong) << c.name;
        EXPECT_EQ (r.unreadableOrTooLarge, c.unreadableOrTooLarge) << c.name;
    }
}

TEST (UserIRScan, SixHundredFilesLoad512AndCountTheRest)
{
    TemporaryFolder dir;
    // Padding the number to three digits makes name order and number order agree, so the first 512
    // names are ir000 to ir511.
    for (int i = 0; i < 600; ++i)
        writeWav (dir / ("ir" + juce::String (i).paddedLeft ('0', 3) + ".wav").toRawUTF8());

    const auto r = scanChoice ({ dir.folder });
    EXPECT_EQ (r.loaded, 512);
    // 600 files less the 512 that fit leave 88, and the message below includes them in its count.
    EXPECT_EQ (r.overLimit, 88);
    EXPECT_EQ ((int) r.entries.irs.size(), 512);
    EXPECT_EQ (r.entries.paths.size(), 512);
    EXPECT_EQ (r.entries.irs.back().name, "ir511");   // the listing is in name order
    EXPECT_EQ (messageForResult (r, "GRAVLOK"), "88 cabs couldn't be loaded.");
}

TEST (UserIRScan, TheChosenFileIsReadFirstSoTheLimitsCannotPushItOut)
{
    // The 1000 text files all sort before zz.wav, which puts the only audio file at the very end
    // of the folder.
    TemporaryFolder dir;
    for (int i = 0; i < 1000; ++i)
        (dir / ("a" + juce::String (i).paddedLeft ('0', 4) + ".txt").toRawUTF8()).replaceWithText ("x");
    writeWav (dir / "zz.wav");

    // With the folder as the choice, the text is the one for a folder without anything to load,
    // although zz.wav is in it.
    EXPECT_EQ (messageForNoCandidates (collectCandidates ({ dir.folder }), "GRAVLOK"),
               "No valid cabs could be loaded from " + dir.folder.getFileName() + ".");

    // With the file itself as the choice, the same folder gives that file, so its late place in
    // the listing no longer matters.
    const auto r = scanChoice ({ dir / "zz.wav" });
    EXPECT_EQ (namesOf (r).joinIntoString (","), "zz");
    EXPECT_EQ (r.preferredIndex, 1);
}

TEST (UserIRScan, StereoFoldsToTheMeanAndSilenceIsRefused)
{
    TemporaryFolder dir;
    WavShape stereo;
    stereo.channels = 2;
    stereo.left = 0.5f;
    stereo.right = 0.25f;
    writeWav (dir / "stereo.wav", stereo);

    // The two channels are loud but opposite: (0.5 - 0.5) / 2 = 0. Silence therefore has to be
    // judged after folding, not on each channel.
    auto cancelling = stereo;
    cancelling.right = -0.5f;
    writeWav (dir / "cancelling.wav", cancelling);

    WavShape silent;
    silent.left = 0.0f;
    writeWav (dir / "silent.wav", silent);

    const auto r = scanChoice ({ dir.folder });
    ASSERT_EQ (r.loaded, 1);
    EXPECT_EQ (r.entries.irs[0].samples.getNumChannels(), 1);
    // The mean of both channels: (0.5 + 0.25) / 2 = 0.375. A plain sum would give 0.75.
    EXPECT_FLOAT_EQ (r.entries.irs[0].samples.getSample (0, 10), 0.375f);
    EXPECT_EQ (r.failed, 2);
    EXPECT_EQ (messageForResult (r, "GRAVLOK"), "2 cabs couldn't be loaded.");
}

//==============================================================================
struct BadFile { const char* name; std::function<void (const juce::File&)> write; };

TEST (UserIRScan, BadFilesAreCountedWithoutTrustingTheirHeaders)
{
    // Makes a file writer from a small change to the default shape. The change is captured by
    // value, because the writer is called long after this lambda has returned.
    const auto crafted = [] (auto change)
    {
        return [change] (const juce::File& file)
        {
            WavShape shape;
            change (shape);
            writeWav (file, shape);
        };
    };

    // The headers claim sizes, rates or channel counts that the files do not back up. The
    // truncated case declares 40 bytes more than its 64 frames take, and the last case keeps 30
    // bytes, fewer than the 36 that a RIFF header and a basic format chunk need.
    const BadFile cases[] = {
        { "bext chunk claiming 2 GiB", crafted ([] (WavShape& s) { s.bextBytes = 0x7ffffff0u; }) },
        { "data claiming 4 GiB at a huge rate", crafted ([] (WavShape& s) { s.declaredDataBytes = 0xfffffff0u; s.rate = 2.0e9; }) },
        { "truncated data", crafted ([] (WavShape& s) { s.declaredDataBytes = 64 * 4 + 40; }) },
        { "thousands of channels", crafted ([] (WavShape& s) { s.declaredChannels = 4000; s.frames = 4000; }) },
        { "a rate of 0", crafted ([] (WavShape& s) { s.rate = 0.0; }) },
        { "no channels", crafted ([] (WavShape& s) { s.declaredChannels = 0; }) },
        { "no samples", crafted ([] (WavShape& s) { s.frames = 0; }) },
        { "no audio at all", [] (const juce::File& f) { f.replaceWithText ("RIFF, but only in words"); } },
        { "an empty file", [] (const juce::File& f) { f.create(); } },
        { "a header cut short", [] (const juce::File& f) { auto b = makeWav ({}); f.replaceWithData (b.getData(), 30); } },
    };

    for (const auto& c : cases)
    {
        // Each bad file has a good one next to it, later in name order, so the test also shows
        // that the scan carries on after a failure.
        TemporaryFolder dir;
        c.write (dir / "bad.wav");
        writeWav (dir / "good.wav");

        // Starts after the files are written, so making them does not count towards the scan's
        // allocations.
        const testsupport::ScopedAllocationCount count;
        const auto r = scanChoice ({ dir.folder });

        EXPECT_EQ (r.loaded, 1) << c.name;
        // Uses the total over all reasons, so the test does not depend on which counter a given
        // bad file ends up in.
        EXPECT_EQ (r.skipped(), 1) << c.name;
        // The limit is 8 MiB. Reserving memory for the 2 or 4 GiB some headers claim would exceed
        // it by far.
        EXPECT_LT (count.largestAllocation(), (size_t) 8 << 20) << c.name;
        EXPECT_EQ (messageForResult (r, "GRAVLOK"), "1 cabs couldn't be loaded.") << c.name;
    }
}

//==============================================================================
TEST (UserIRScan, NothingLoadableOrAnUnlistableFolderIsReported)
{
    TemporaryFolder dir;
    WavShape silent;
    silent.left = 0.0f;
    writeWav (dir / "silent.wav", silent);

    // There is a candidate here, but nothing is left after reading it. The message then names the
    // folder instead of giving a count.
    const auto nothing = scanChoice ({ dir.folder });
    EXPECT_TRUE (nothing.entries.irs.empty());
    EXPECT_EQ (messageForResult (nothing, "GRAVLOK"), "No valid cabs could be loaded from " + dir.folder.getFileName() + ".");
}

TEST (UserIRScan, AnUnlistableFolderIsNamedInsteadOfTheCount)
{
    TemporaryFolder dir;
    writeWav (dir / "a.wav");
    const auto locked = dir / "locked";
    // The folder is created first and then loses all its permissions, so it exists but cannot be
    // listed. They are given back after the checks, so the temporary folder can be cleaned up.
    locked.createDirectory();
    ::chmod (locked.getFullPathName().toRawUTF8(), 0);

    if (::geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";

    // The first folder still supplies a.wav, yet the message is about the locked one: a missing
    // permission takes precedence over what was loaded.
    const auto candidates = collectCandidates ({ dir.folder, locked });
    // The candidates hold the full path, while the message shows only its last part.
    EXPECT_EQ (candidates.inaccessibleFolder, locked.getFullPathName());
    EXPECT_EQ (messageForResult (scan (makeJob (candidates), std::atomic<bool> { false }), "GRAVLOK"),
               "GRAVLOK doesn't have permission to access locked.");
    ::chmod (locked.getFullPathName().toRawUTF8(), 0700);
}

struct MessageCase { const char* name; int loaded, skipped; const char* inaccessible; const char* expected; };

TEST (UserIRScan, MessagesAfterAScan)
{
    // The rows fix the order of precedence: a folder that cannot be listed comes first, then
    // nothing loaded, then the number skipped. Only when none of these applies is the message
    // empty.
    const MessageCase cases[] = {
        { "all loaded", 3, 0, "", "" },
        { "some skipped", 3, 1, "", "1 cabs couldn't be loaded." },
        { "nothing loaded", 0, 4, "", "No valid cabs could be loaded from IRs." },
        { "unlistable folder, some loaded", 3, 2, "/x/Locked", "GRAVLOK doesn't have permission to access Locked." },
        { "unlistable folder, nothing loaded", 0, 0, "/x/Locked", "GRAVLOK doesn't have permission to access Locked." },
    };

    for (const auto& c : cases)
    {
        Result r;
        r.sourceName = "/home/me/IRs";
        r.inaccessibleFolder = c.inaccessible;
        // The number loaded is expressed only through the size of the list, since r.loaded keeps
        // its default. Empty entries are enough because no audio is looked at.
        r.entries.irs.resize ((size_t) c.loaded);
        // One counter stands in for all the reasons, since the message uses only their sum.
        r.failed = c.skipped;
        EXPECT_EQ (messageForResult (r, "GRAVLOK"), c.expected) << c.name;

        Candidates none;
        // Says that a folder was found. Without it the choice is ignored quietly, as the next test
        // shows.
        none.anyFolder = true;
        none.sourceName = r.sourceName;
        none.inaccessibleFolder = c.inaccessible;
        EXPECT_EQ (messageForNoCandidates (none, "GRAVLOK"),
                   juce::String (c.inaccessible).isEmpty() ? "No valid cabs could be loaded from IRs."
                                                           : "GRAVLOK doesn't have permission to access Locked.") << c.name;
    }
}

TEST (UserIRScan, ItemsWithoutAFolderAreIgnoredQuietly)
{
    // Neither the file nor its parent folder exists, so there is nothing to list and nothing to
    // report.
    const auto candidates = collectCandidates ({ juce::File ("/no/such/place/x.wav") });
    EXPECT_FALSE (candidates.anyFolder);
    EXPECT_EQ (messageForNoCandidates (candidates, "GRAVLOK"), "");
}

TEST (UserIRScan, DisplayNames)
{
    // The name is the last part of the path. Where that part is empty, as for "/", or only a
    // space, the whole path is shown, so a message never has a blank where the name belongs.
    const std::pair<const char*, const char*> cases[] = {
        { "/home/me/IRs", "IRs" },
        { "/", "/" },
        { "/home/me/ ", "/home/me/ " },
        { "plain", "plain" },
    };

    for (const auto& [path, expected] : cases)
        EXPECT_EQ (getDisplayNameForPath (path), expected) << path;

    EXPECT_EQ (makeNoValidCabsMessage ("/"), "No valid cabs could be loaded from /.");
}

TEST (UserIRScan, ACancelledScanStopsBeforeTheNextFile)
{
    TemporaryFolder dir;
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        writeWav (dir / name);

    std::atomic<bool> cancel { false };
    int calls = 0;
    // The callback gets the file's index from 0 and the total, which stays 3 even though the scan
    // stops early.
    const auto r = scan (makeJob (collectCandidates ({ dir.folder })), cancel, [&] (int index, int numFiles)
    {
        EXPECT_EQ (index, calls++);
        EXPECT_EQ (numFiles, 3);
        // Setting the flag during the second call does not undo that file: two are loaded, and
        // c.wav never gets a call.
        if (index == 1)
            cancel = true;
    });

    EXPECT_EQ (calls, 2);
    // A cancelled scan keeps what it has loaded so far, so callers must look at cancelled to know
    // that the result is partial.
    EXPECT_EQ (r.loaded, 2);
    EXPECT_TRUE (r.cancelled);
}
} // namespace
