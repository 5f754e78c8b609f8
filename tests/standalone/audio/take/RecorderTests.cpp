/*
 * Tests a take recorder end to end: a plug-in holder on a fake device records its dry input and
 * its stereo output into two WAV files, and the tests read those files back. Most tests follow one
 * path: go live, startRecording, blocks pushed through the device, stopRecording, a wait for the
 * files to close, then a look at the files and at the messages that reached the holder's
 * callbacks. Ending a take and closing its files are separate steps on separate threads, so
 * results are checked only after the close has been waited for and posted messages have run.
 * Faults come from the real system where possible: file-size limits, small tmpfs mounts, symbolic
 * links, permissions and stalled threads.
 */
#include "standalone/shell/HolderTestSupport.h"
#include "ui/UiTestSupport.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::TakeRecorder;

// Only the start of the message is fixed; the reason, the take number and the file paths follow
// it, so the tests compare it with startsWith.
constexpr const char* lostAudioText = "Some audio could not be recorded";

/** A live holder on a fake device, a folder for its takes and what reached the message thread. */
class TakeTest : public ::testing::Test
{
protected:
    // The callbacks must be set before the first take starts, or its outcome would go unrecorded.
    // Going live comes last because a muted input refuses to record, as the Muted case of
    // FailedStart shows.
    TakeTest()
    {
        // Posted callbacks can arrive after this test: they keep what they write into alive.
        h.holder->onRecordingError = [outcome = outcome] (const juce::String& message, int) { outcome->errors.add (message); };
        h.holder->onRecordingSaved = [outcome = outcome] (int number) { outcome->saved.add (number); };
        h.goLive();
    }

    // An empty string from startRecording means success. A failed ASSERT leaves only this helper,
    // not the calling test, so the test goes on and fails again at its next check.
    void startTake() { ASSERT_EQ (h.holder->startRecording (takes.folder), juce::String()); }

    // Spells the file name out instead of asking TakeRecorder for it, so a change of the naming
    // scheme fails here. For example, kind "DI" and number 2 give "GRAVLOK Rec 2 DI.wav".
    juce::File takeFile (const char* kind, int number = 1) const
    {
        return takes.folder.getChildFile ("GRAVLOK Rec " + juce::String (number) + " " + kind + ".wav");
    }

    struct Outcome
    {
        juce::StringArray errors;
        juce::Array<int> saved;
    };

    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    // These two are references into outcome and must stay declared after it, since members are
    // initialised in the order of their declaration.
    juce::StringArray& errors = outcome->errors;
    juce::Array<int>& saved = outcome->saved;
    HolderHarness h;
    ScopedFolder takes;
};

// Returns the largest distance between two samples at the same position, and 0 for no samples.
// Both buffers must hold at least numSamples values.
float maxDifference (const float* a, const float* b, int numSamples)
{
    float difference = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        difference = std::max (difference, std::abs (a[i] - b[i]));

    return difference;
}

/** Records numBlocks cycles of a sine; the device outputs are returned in left and right. */
std::vector<float> recordSine (HolderHarness& h, int numBlocks, std::vector<float>& left, std::vector<float>& right)
{
    // The sine starts anew with each call. The block outputs are appended to left and right, so a
    // test that calls this twice with the same vectors can compare their size with the length of
    // the whole take.
    const auto input = exactSine (numBlocks * testBlockSize, 196.0);

    for (int b = 0; b < numBlocks; ++b)
        h.process (input.data() + b * testBlockSize, testBlockSize, left, right);

    return input;
}

//==============================================================================
TEST_F (TakeTest, ReadsBackSampleExact)
{
    startTake();
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_TRUE ((bool) h.holder->recordingState.getValue());

    std::vector<float> left, right;
    const auto input = recordSine (h, 30, left, right);
    ASSERT_TRUE (stopTake (*h.holder));

    EXPECT_EQ (saved, juce::Array<int> { 1 });
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_FALSE ((bool) h.holder->recordingState.getValue());

    const auto di = readWav (takeFile ("DI"));
    ASSERT_EQ (di.samples.getNumChannels(), 1);
    ASSERT_EQ (di.samples.getNumSamples(), (int) input.size());
    EXPECT_EQ (di.bitsPerSample, 24);
    EXPECT_EQ (di.sampleRate, testSampleRate);
    // The dry input is compared bit for bit. That works only with input whose samples a 24-bit
    // file can hold without rounding, which is why these tests feed exactSine and not an ordinary
    // sine.
    EXPECT_TRUE (std::equal (input.begin(), input.end(), di.samples.getReadPointer (0)));

    const auto amp = readWav (takeFile ("Amp"));
    ASSERT_EQ (amp.samples.getNumChannels(), 2);
    ASSERT_EQ (amp.samples.getNumSamples(), (int) left.size());
    EXPECT_EQ (amp.bitsPerSample, 24);
    // Without this check two silent signals would also match in the comparisons below.
    EXPECT_GT (amp.samples.getRMSLevel (0, 0, amp.samples.getNumSamples()), 1.0e-3f);
    // The outputs are arbitrary floats, so storing them in 24 bits may move each sample by up to
    // one step, which is 1 / 2^23 = 1 / 8388608.
    EXPECT_LE (maxDifference (amp.samples.getReadPointer (0), left.data(), (int) left.size()), 1.0f / 8388608.0f);
    EXPECT_LE (maxDifference (amp.samples.getReadPointer (1), right.data(), (int) right.size()), 1.0f / 8388608.0f);
    EXPECT_EQ (h.holder->getRecorder().getWriterThread().getThreadName(), "GRAVLOK Recorder Writer");
}

// The first block of a take is where work put off until first use would show up as an allocation
// on the audio thread, so it is the one measured.
TEST_F (TakeTest, TheFirstRecordedBlockAllocatesNothing)
{
    startTake();
    const auto input = exactSine (testBlockSize, 196.0);
    // The output buffers are made before the measured callback, which keeps their own allocations
    // out of the count.
    std::vector<float> l (testBlockSize), r (testBlockSize);
    EXPECT_EQ (h.allocationsOfOneCallback (input.data(), l.data(), r.data(), testBlockSize), 0);
    ASSERT_TRUE (stopTake (*h.holder));
    // Shows that the measured block really was recorded. Otherwise a callback that ignored the
    // take would pass with zero allocations too.
    EXPECT_EQ (readWav (takeFile ("DI")).samples.getNumSamples(), testBlockSize);
}

/** A driver that keeps every input active whatever it is asked: the DI file still holds the one
    chosen input. */
TEST (TakeChannels, TheDryTakeIsTheChosenInputWhateverTheDriverKeepsActive)
{
    FakeDeviceSetup setup;
    setup.refusedInputRequests = 100;
    HolderHarness h (nullptr, setup);
    ScopedFolder takes;
    h.goLive();
    // Makes sure the fake driver did keep both inputs active; with a single active input the test
    // would prove nothing.
    ASSERT_EQ (h.device().getActiveInputChannels().countNumberOfSetBits(), 2);
    ASSERT_EQ (h.holder->startRecording (takes.folder), juce::String());

    std::vector<float> left, right;
    const auto input = exactSine (testBlockSize, 196.0);
    h.process (input.data(), testBlockSize, left, right);
    ASSERT_TRUE (stopTake (*h.holder));

    const auto di = readWav (TakeRecorder::diFileFor (takes.folder, 1));
    ASSERT_EQ (di.samples.getNumChannels(), 1);
    ASSERT_EQ (di.samples.getNumSamples(), testBlockSize);
    EXPECT_TRUE (std::equal (input.begin(), input.end(), di.samples.getReadPointer (0)));
}

TEST (TakeChannels, ANullChannelIsRecordedAsSilence)
{
    ScopedFolder takes;
    TakeRecorder recorder;
    TakeRecorder::Format format;
    format.sampleRate = testSampleRate;
    format.diChannels = 2;
    format.maxBlockSize = testBlockSize;
    ASSERT_EQ (recorder.open (takes.folder, 1, format), juce::String());
    // The order matters: open creates the files, publish hands them to the capture calls, and
    // unpublish takes them away again before close gets them. A block captured before publish
    // would not belong to the take.
    recorder.publish();

    const auto input = exactSine (testBlockSize, 196.0);
    const float* ins[] = { nullptr, input.data() };
    recorder.captureDi (ins, 2, testBlockSize);
    std::optional<TakeRecorder::Finished> finished;
    // The callback writes into a local through a reference, so this test may not return before the
    // close is over. The wait below sees to that, and no message loop runs here, so the result
    // does not depend on one.
    recorder.close (recorder.unpublish(), [&finished] (const TakeRecorder::Finished& f) { finished = f; });
    ASSERT_TRUE (recorder.waitUntilClosed (30000));
    ASSERT_TRUE (finished.has_value());
    EXPECT_EQ (finished->report, juce::String());
    EXPECT_TRUE (finished->saved);
    EXPECT_EQ (finished->number, 1);
    EXPECT_EQ (finished->diFile, TakeRecorder::diFileFor (takes.folder, 1));

    const auto di = readWav (TakeRecorder::diFileFor (takes.folder, 1));
    ASSERT_EQ (di.samples.getNumChannels(), 2);
    ASSERT_EQ (di.samples.getNumSamples(), testBlockSize);
    // The null channel must still fill its place in the file with zeros. Leaving it out would move
    // the second input into channel 0 and make the frames too short.
    EXPECT_EQ (di.samples.getMagnitude (0, 0, testBlockSize), 0.0f);
    EXPECT_TRUE (std::equal (input.begin(), input.end(), di.samples.getReadPointer (1)));
}

TEST_F (TakeTest, StartingDuringATakeChangesNothing)
{
    startTake();

    // A second start during a take reports success, not an error, and opens nothing: the absence
    // of a DI file with number 2 shows it.
    EXPECT_EQ (h.holder->startRecording (takes.folder), juce::String());

    ASSERT_TRUE (stopTake (*h.holder));
    EXPECT_FALSE (takeFile ("DI", 2).exists());
}

//==============================================================================
TEST (RecordingNumbers, FillGapsAndSkipAnythingInTheWay)
{
    ScopedFolder takes;
    const auto& f = takes.folder;
    EXPECT_EQ (TakeRecorder::findNextFreeRecordingNumber (f), 1);

    f.getChildFile ("GRAVLOK Rec 1 DI.wav").create();
    f.getChildFile ("GRAVLOK Rec 3 Amp.wav").create();
    // One file of either kind is enough to take a number. Here 1 is taken by a DI file and 3 by an
    // Amp file, so the gap at 2 is free. Once 2 is taken as well, the search passes over 3 and
    // lands on 4.
    EXPECT_EQ (TakeRecorder::findNextFreeRecordingNumber (f), 2);

    f.getChildFile ("GRAVLOK Rec 2 Amp.wav").create();
    EXPECT_EQ (TakeRecorder::findNextFreeRecordingNumber (f), 4);

    // A folder of a take's name would make that take fail for good; it counts as taken.
    f.getChildFile ("GRAVLOK Rec 4 DI.wav").createDirectory();
    EXPECT_EQ (TakeRecorder::findNextFreeRecordingNumber (f), 5);
}

// Carries the numbering rule through a whole take: both files move on to number 2 together,
// although only the DI name of number 1 is blocked.
TEST_F (TakeTest, ADirectoryInTheWayDoesNotBlockRecording)
{
    takeFile ("DI").createDirectory();

    startTake();
    ASSERT_TRUE (stopTake (*h.holder));

    EXPECT_TRUE (takeFile ("DI", 2).existsAsFile());
    EXPECT_TRUE (takeFile ("Amp", 2).existsAsFile());
}

//==============================================================================
/** A file-size limit: the disk refuses the rest of a take, as a full one does. */
struct RefusingDisk
{
    explicit RefusingDisk (rlim_t bytes)
    {
        EXPECT_EQ (::getrlimit (RLIMIT_FSIZE, &previous), 0);
        auto small = previous;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges. The limit holds for the whole process, and so for the
        // recorder's own threads, and it counts the size of each file separately.
        small.rlim_cur = bytes;
        EXPECT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    }

    ~RefusingDisk()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        // The handler comes back only after the limit has been raised, so no write in between can
        // meet the default action of SIGXFSZ, which ends the process.
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    // As a member initialiser this runs before the constructor's body lowers the limit. With the
    // signal ignored, a write past the limit fails with an error the recorder can handle instead
    // of killing the test process.
    void (*previousHandler) (int) = std::signal (SIGXFSZ, SIG_IGN);
};

/** A folder on a small tmpfs of its own (mount options such as "size=64k"), filled up when asked:
    a full disk. The mount is in a namespace of this thread's own; none without root. */
struct SmallDisk
{
    explicit SmallDisk (const char* options, bool filled = false)
    {
        // The steps depend on their order. The mount namespace is split off first, then made
        // private so that the new mount does not spread to the rest of the system, and only then
        // is the tmpfs mounted. Threads that already run stay in the old namespace and see the
        // plain folder under this path. Any failure leaves mounted false, and the tests skip.
        if (::geteuid() != 0 || ::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ! folder.createDirectory() || ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options) != 0)
            return;

        mounted = true;

        if (! filled)
            return;

        const auto filler = ::open (folder.getChildFile ("filler").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        const char block[4096] {};

        // Writes until the disk takes no more; with size=64k that is 16 blocks of 4096 bytes. A
        // failed open also ends the loop at once, because writing to descriptor -1 returns an
        // error.
        while (::write (filler, block, sizeof (block)) > 0) {}

        ::close (filler);
    }

    ~SmallDisk()
    {
        // MNT_DETACH removes the mount from the tree even while files on it are still open. It
        // runs before the member parent is destroyed, so the mount point is an ordinary folder
        // again by then.
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    ScopedFolder parent;
    // Must stay declared after parent, from which it is initialised. The folder itself is created
    // by the constructor, just before the mount.
    juce::File folder = parent.folder.getChildFile ("disk");
    bool mounted = false;
};

struct StartFailure
{
    const char* name;
    const char* expected;
    bool live = true;
    bool withDevice = true;
    bool deviceHasInputs = true;
    // Gives the folder passed to startRecording, made from the test's own scratch folder. A case
    // may also prepare that folder here, for instance by putting a file where a folder would have
    // to go.
    std::function<juce::File (const juce::File&)> folderFor = [] (const juce::File& f) { return f; };
    std::optional<rlim_t> diskBytes = {};   // what the disk takes of each file
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo (const StartFailure& c, std::ostream* os) { *os << c.name; }

class FailedStart : public ::testing::TestWithParam<StartFailure> {};

TEST_P (FailedStart, ReportsWhyAndLeavesNoTakeAndTheLimiterAsItWas)
{
    const auto& c = GetParam();
    FakeDeviceSetup setup;

    if (! c.deviceHasInputs)
        setup.inputChannels.clear();

    HolderHarness h (nullptr, setup, c.withDevice);
    ScopedFolder takes;

    if (c.live)
        h.goLive();

    const auto folder = c.folderFor (takes.folder);
    std::optional<RefusingDisk> disk;

    if (c.diskBytes)
        disk.emplace (*c.diskBytes);

    // The text up to its first line end: the file messages go on with the path.
    const auto result = h.holder->startRecording (folder);
    // Lifts the limit before the checks, since it applies to everything this process writes to a
    // file and not just to the take.
    disk.reset();
    // The cut keeps the line end itself, so a message with a path is expected to end in a line
    // break, while a message without one is compared whole.
    EXPECT_EQ (result.upToFirstOccurrenceOf ("\n", true, false), juce::String (c.expected));
    ASSERT_TRUE (uitest::runPostedMessages());

    // No file of the take: no reader would open one.
    for (const auto* kind : { "DI", "Amp" })
        EXPECT_FALSE (folder.getChildFile ("GRAVLOK Rec 1 " + juce::String (kind) + ".wav").existsAsFile()) << kind;

    EXPECT_FALSE (h.holder->isRecording());
    EXPECT_FALSE ((bool) h.holder->recordingState.getValue());
    // A running take switches safeMode on. The value 0 shows that a start which fails, even after
    // opening files, does not leave it on.
    EXPECT_EQ (h.parameter ("safeMode"), 0.0f);
}

// Each case breaks one condition and leaves the others in order, so the expected message can come
// only from that one. The last case allows 0 bytes per file: the files can be created, but their
// first write is refused.
INSTANTIATE_TEST_SUITE_P (EveryReason, FailedStart, ::testing::Values (
    StartFailure { "Muted", "Input is muted. Switch to LIVE before recording.", false },
    StartFailure { "NoFolder", "Choose a recordings folder first.", true, true, true,
                   [] (const juce::File&) { return juce::File(); } },
    StartFailure { "FolderCannotBeMade", "Couldn't create the recordings folder.", true, true, true,
                   [] (const juce::File& f) { f.getChildFile ("blocker").create(); return f.getChildFile ("blocker/takes"); } },
    StartFailure { "NoDevice", "No active audio device is available.", true, false },
    StartFailure { "NoInputChannel", "No usable input channel is active.", true, true, false },
    StartFailure { "DiskTakesNothing", "The take could not start: the disk refused to write:\n", true, true, true,
                   [] (const juce::File& f) { return f; }, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
/** An entry named like a take's file: a link that leads nowhere, or into another folder. */
struct LinkInTheWay
{
    const char* name;
    const char* kind;   // "DI" or "Amp"
    bool intoAnotherFolder;
};

void PrintTo (const LinkInTheWay& c, std::ostream* os) { *os << c.name; }

class TakeWithLinkInTheWay : public TakeTest, public ::testing::WithParamInterface<LinkInTheWay>
{
protected:
    TakeWithLinkInTheWay()
    {
        const auto& c = GetParam();
        // The two targets catch different mistakes. A link to a missing folder cannot be opened at
        // all, so following it would fail the take. A link into an existing folder could be opened
        // with create, so following it would silently put a new file elsewhere.
        target = c.intoAnotherFolder ? elsewhere.folder.getChildFile ("target.wav") : juce::File ("/nonexistent-gravlok-dir/target.wav");
        EXPECT_EQ (::symlink (target.getFullPathName().toRawUTF8(), takeFile (c.kind).getFullPathName().toRawUTF8()), 0);
    }

    // Uses lstat, which looks at the link itself. File::exists follows links and would call a link
    // that leads nowhere absent. The target must also still be missing, or something was written
    // through the link.
    bool linkIsAsItWas() const
    {
        struct stat info {};
        return ::lstat (takeFile (GetParam().kind).getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode)
            && ! target.exists();
    }

    ScopedFolder elsewhere;
    juce::File target;
};

TEST_P (TakeWithLinkInTheWay, CountsAsTakenAndTheTakeGetsTheNextNumber)
{
    // The link leads to nothing that exists, and yet its name counts as taken: the search must
    // look at directory entries and not at what they point to.
    EXPECT_EQ (TakeRecorder::findNextFreeRecordingNumber (takes.folder), 2);
    startTake();
    ASSERT_TRUE (stopTake (*h.holder));

    EXPECT_EQ (errors, juce::StringArray());
    EXPECT_EQ (saved, juce::Array<int> (2));
    EXPECT_TRUE (takeFile ("DI", 2).existsAsFile());
    EXPECT_TRUE (takeFile ("Amp", 2).existsAsFile());
    EXPECT_TRUE (linkIsAsItWas());
    EXPECT_EQ (elsewhere.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

/** The name appeared after its number was chosen: the take refuses it, never writing through it. */
TEST_P (TakeWithLinkInTheWay, IsNeverFollowedWhenTheTakeOpens)
{
    TakeRecorder recorder;
    const auto refused = takeFile (GetParam().kind);

    // Opening number 1 directly goes around the search for a free number, as if the link had
    // appeared just after that search. The message has to name the refused file, whether it is the
    // DI or the Amp one.
    EXPECT_EQ (recorder.open (takes.folder, 1, { testSampleRate, 1, 2, testBlockSize }),
               "Couldn't open the recording file:\n" + refused.getFullPathName() + "\nThe folder refused it: file exists.");
    EXPECT_TRUE (linkIsAsItWas());
    EXPECT_EQ (elsewhere.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // When the Amp file is the refused one, the DI file of the same take must not stay behind
    // either.
    EXPECT_EQ (takes.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "only the link";
}

INSTANTIATE_TEST_SUITE_P (EveryFile, TakeWithLinkInTheWay, ::testing::Values (
    LinkInTheWay { "DiLeadingNowhere", "DI", false },
    LinkInTheWay { "AmpLeadingNowhere", "Amp", false },
    LinkInTheWay { "DiIntoAnotherFolder", "DI", true },
    LinkInTheWay { "AmpIntoAnotherFolder", "Amp", true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
/** A recordings folder the system cannot hold: said why, and nothing of it is left. */
struct UnmadeFolder
{
    const char* name;
    const char* expected;   // the start of the message
    // Builds the folder to ask for but creates nothing, so whatever is found under the base
    // afterwards was made by startRecording.
    std::function<juce::File (const juce::File&)> folderUnder;
    const char* diskOptions = nullptr;   // a tmpfs of its own under the folder
};

void PrintTo (const UnmadeFolder& c, std::ostream* os) { *os << c.name; }

class FolderThatCannotBeMade : public ::testing::TestWithParam<UnmadeFolder> {};

TEST_P (FolderThatCannotBeMade, IsSaidSoAndLeavesNothing)
{
    const auto& c = GetParam();
    std::optional<SmallDisk> disk;
    ScopedFolder scoped;
    auto base = scoped.folder;

    if (c.diskOptions != nullptr)
    {
        disk.emplace (c.diskOptions);

        if (! disk->mounted)
            GTEST_SKIP() << "no tmpfs of its own: needs root";

        base = disk->folder;
    }

    // The harness is built after the mount, so the threads it starts belong to the namespace in
    // which the small disk is visible.
    HolderHarness h;
    h.goLive();
    const auto result = h.holder->startRecording (c.folderUnder (base));

    EXPECT_TRUE (result.startsWith (c.expected)) << result;
    // The folders are created one inside the other, so a failure deep in the path leaves outer
    // ones behind unless they are removed again. One leftover directly under the base is enough to
    // show that.
    EXPECT_EQ (base.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (h.holder->isRecording());
}

// Appends depth folders, each inside the one before, named with a running number: depth 3 and "d"
// give base/d0/d1/d2. It only builds the path; nothing is created on the disk.
juce::File nested (const juce::File& base, int depth, const juce::String& name)
{
    auto folder = base;

    for (int i = 0; i < depth; ++i)
        folder = folder.getChildFile (name + juce::String (i));

    return folder;
}

// Each case crosses one limit. In the first, the names have 99 or 100 characters, well within the
// limit for one name, but 50 of them with their separators add 5040 characters to the path. The
// second has a short path with one name beyond the usual 255 bytes. In the third, the root of the
// tmpfs uses one of 4 inodes, so three folders fit and the fourth of six is refused.
INSTANTIATE_TEST_SUITE_P (EveryLimit, FolderThatCannotBeMade, ::testing::Values (
    UnmadeFolder { "PathOf5000Characters", "Couldn't create the recordings folder: its path is too long",
                   [] (const juce::File& f) { return nested (f, 50, juce::String::repeatedString ("d", 98)); } },
    UnmadeFolder { "NameOf300Characters", "Couldn't create the recordings folder: a folder name in its path is too long",
                   [] (const juce::File& f) { return f.getChildFile ("takes").getChildFile (juce::String::repeatedString ("n", 300)); } },
    UnmadeFolder { "DiskRefusingPartWay", "Couldn't create the recordings folder.",
                   [] (const juce::File& f) { return nested (f, 6, "d"); }, "size=64k,nr_inodes=4" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (TakeTest, AFolderThePlayerMayNotWriteIsSaidSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";

    ::chmod (takes.folder.getFullPathName().toRawUTF8(), 0500);
    // With mode 0500 the owner can list and enter the folder but not create files in it. The mode
    // is put back before the check, so the folder can be cleaned up even when the test fails.
    const auto error = h.holder->startRecording (takes.folder);
    ::chmod (takes.folder.getFullPathName().toRawUTF8(), 0700);
    EXPECT_TRUE (error.endsWith ("The folder refused it: permission denied.")) << error;
}

//==============================================================================
/** The recordings folder deleted (or its disk pulled out) during a take: the files are gone,
    and the take ends in a message that names them, never as saved. */
TEST_F (TakeTest, AFolderRemovedDuringATakeIsToldNotSaved)
{
    startTake();
    std::vector<float> left, right;
    recordSine (h, 10, left, right);
    // On a POSIX system deleted files stay writable through descriptors that are already open, so
    // no write fails from here on. The loss shows only when the take ends and its files are looked
    // for by their paths.
    ASSERT_TRUE (takes.folder.deleteRecursively());

    ASSERT_TRUE (stopTake (*h.holder));

    EXPECT_TRUE (saved.isEmpty());
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].contains ("could not be written")) << errors[0];
    EXPECT_TRUE (errors[0].contains (takeFile ("DI").getFullPathName())) << errors[0];
    EXPECT_TRUE (errors[0].contains (takeFile ("Amp").getFullPathName())) << errors[0];
}

/** Renamed during a take, the folder keeps the take whole under its new name. */
TEST_F (TakeTest, AFolderRenamedDuringATakeKeepsTheTake)
{
    startTake();
    std::vector<float> left, right;
    const auto input = recordSine (h, 10, left, right);
    const ScopedFolder parent;
    const auto moved = parent.folder.getChildFile ("renamed");
    ASSERT_TRUE (takes.folder.moveFileTo (moved));

    ASSERT_TRUE (stopTake (*h.holder));

    EXPECT_EQ (errors, juce::StringArray());
    EXPECT_EQ (saved, juce::Array<int> (1));
    // The old path no longer exists, so only the file name is taken from takeFile and looked up in
    // the renamed folder. The open descriptors followed the files through the rename, which is why
    // no sample is missing.
    EXPECT_EQ (readWav (moved.getChildFile (takeFile ("DI").getFileName())).samples.getNumSamples(), (int) input.size());
}

TEST_F (TakeTest, ADiskThatTakesNothingNamesTheFileItRefused)
{
    // With a limit of 0 bytes an empty file can still be created. The refusal therefore comes from
    // the first write, and the message names the DI file.
    const RefusingDisk disk (0);
    EXPECT_EQ (h.holder->startRecording (takes.folder), "The take could not start: the disk refused to write:\n" + takeFile ("DI").getFullPathName());
}

TEST_F (TakeTest, OnAFullDiskNoTakeStartsAndTheFolderIsNamedFull)
{
    const SmallDisk disk ("size=64k", true);

    if (! disk.mounted)
        GTEST_SKIP() << "no tmpfs of its own: needs root";

    // A disk without space is reported by the folder, whereas a single refused write is reported
    // by the file, as in the test above. Only files ending in .wav are counted, because the filler
    // still lies on this disk.
    EXPECT_EQ (h.holder->startRecording (disk.folder),
               "The take could not start: the disk of the recordings folder is full:\n" + disk.folder.getFullPathName());
    EXPECT_EQ (disk.folder.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 0);
    EXPECT_FALSE (h.holder->isRecording());
}

/** A disk with some room: a take starts only with room for its headers and a second of both
    files, at the test device's rate with one DI and two Amp channels (440,192 bytes). */
struct DiskRoom
{
    const char* name;
    const char* size;
    bool starts;
};

void PrintTo (const DiskRoom& c, std::ostream* os) { *os << c.name; }

class TakeOnASmallDisk : public TakeTest, public ::testing::WithParamInterface<DiskRoom> {};

TEST_P (TakeOnASmallDisk, StartsOnlyWithRoomForASecond)
{
    const auto& c = GetParam();
    const SmallDisk disk (("size=" + juce::String (c.size)).toRawUTF8());

    if (! disk.mounted)
        GTEST_SKIP() << "no tmpfs of its own: needs root";

    const auto result = h.holder->startRecording (disk.folder);
    const auto takeFiles = [&disk] { return disk.folder.findChildFiles (juce::File::findFiles, false, "*.wav").size(); };

    if (! c.starts)
    {
        EXPECT_EQ (result, "The take could not start: the disk of the recordings folder is full:\n" + disk.folder.getFullPathName());
        EXPECT_EQ (takeFiles(), 0);
        EXPECT_FALSE (h.holder->isRecording());
        return;
    }

    ASSERT_EQ (result, juce::String());
    std::vector<float> left, right;
    recordSine (h, 10, left, right);
    ASSERT_TRUE (stopTake (*h.holder));
    EXPECT_EQ (errors, juce::StringArray());
    EXPECT_EQ (saved, juce::Array<int> (1));
    EXPECT_EQ (takeFiles(), 2);
}

// One second takes 3 channels of 3 bytes at 48000 frames, 432,000 bytes, and 8,192 more make up
// the 440,192. A disk of 420k has 430,080 bytes and is just too small; one of 448k has 458,752 and
// is enough.
INSTANTIATE_TEST_SUITE_P (EveryRoom, TakeOnASmallDisk, ::testing::Values (
    DiskRoom { "Room12k", "12k", false },
    DiskRoom { "Room420k", "420k", false },
    DiskRoom { "Room448k", "448k", true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (FailedStart, AFormatWithoutWriterIsReportedAndLeavesNoFile)
{
    struct RefusingFormat : public juce::WavAudioFormat
    {
        // In JUCE a format that returns null leaves the stream with its caller.
        // createRecordingWriter then still holds an open file, which it has to close and delete;
        // the check that the file does not exist covers this.
        juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                  const juce::StringPairArray&, int) override { return nullptr; }
    };

    ScopedFolder takes;
    RefusingFormat format;
    // The thread is never started: the writer is refused before there is anything to run on it.
    juce::TimeSliceThread thread ("writer");
    std::atomic<int> failures { 0 };
    std::unique_ptr<TakeRecorder::Writer> writer;
    const auto file = takes.folder.getChildFile ("take.wav");

    EXPECT_EQ (TakeRecorder::createRecordingWriter (file, 48000.0, 1, format, thread, failures, writer),
               "Couldn't create the WAV writer.");
    EXPECT_EQ (writer, nullptr);
    EXPECT_FALSE (file.exists());
}

//==============================================================================
class LimiterDuringTake : public TakeTest, public ::testing::WithParamInterface<bool> {};

// Runs with the limiter off and on beforehand. Only the second case tells restoring the user's
// setting from simply switching the limiter off.
TEST_P (LimiterDuringTake, IsOnForTheTakeAndRestoredAfterwards)
{
    const auto limiterWasOn = GetParam();
    h.setParameter ("safeMode", limiterWasOn ? 1.0f : 0.0f);

    startTake();
    EXPECT_EQ (h.parameter ("safeMode"), 1.0f);

    // The parameter is read right after the call, with no wait for the files: the limiter is
    // restored as the take ends, not when its files have closed.
    h.holder->stopRecording (true, {});
    EXPECT_EQ (h.parameter ("safeMode"), limiterWasOn ? 1.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P (OffAndOn, LimiterDuringTake, ::testing::Bool());

//==============================================================================
TEST_F (TakeTest, AnUnpluggedDeviceEndsTheTakeWithItsMessage)
{
    startTake();
    std::vector<float> left, right;
    const auto input = recordSine (h, 10, left, right);

    // A driver reports a lost device on a thread of its own, so stop is called from one here. The
    // join makes the stop complete before the posted messages run.
    std::thread driver ([&] { h.device().stop(); });
    driver.join();
    ASSERT_TRUE (uitest::runPostedMessages());
    ASSERT_TRUE (closeEndedTakes (*h.holder));

    EXPECT_EQ (errors, juce::StringArray (OrvStandalonePluginHolder::recordingDeviceLostMessage));
    // A take cut short by its device is not announced as saved, although both files hold all the
    // audio up to that moment, as the last two checks show.
    EXPECT_TRUE (saved.isEmpty());
    EXPECT_EQ (h.parameter ("safeMode"), 0.0f);
    EXPECT_EQ (readWav (takeFile ("DI")).samples.getNumSamples(), (int) input.size());
    EXPECT_EQ (readWav (takeFile ("Amp")).samples.getNumSamples(), (int) left.size());
}

// JACK stops and starts its device whenever one of its ports gets a connection.
TEST_F (TakeTest, TheSameDeviceStartingAgainKeepsTheTakeGoing)
{
    startTake();
    std::vector<float> left, right;
    const auto first = recordSine (h, 10, left, right);

    // Switching to the channels that are already active changes nothing about the format but still
    // stops and starts the device. The take must tell this from a lost device, and the message
    // loop runs before the check so that a wrongly posted end would show.
    h.device().switchInputsLikeJack (h.device().getActiveInputChannels());
    ASSERT_TRUE (uitest::runPostedMessages());
    ASSERT_TRUE (h.holder->isRecording());

    const auto second = recordSine (h, 10, left, right);
    ASSERT_TRUE (stopTake (*h.holder));

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (saved, juce::Array<int> { 1 });
    const auto di = readWav (takeFile ("DI"));
    ASSERT_EQ (di.samples.getNumSamples(), (int) (first.size() + second.size()));
    // The second part must follow the first without a gap or a repeated block, so it is compared
    // from the sample right after the first part.
    EXPECT_TRUE (std::equal (second.begin(), second.end(), di.samples.getReadPointer (0, (int) first.size())));
    EXPECT_EQ (readWav (takeFile ("Amp")).samples.getNumSamples(), (int) left.size());
}

TEST (TakeOnAnotherDevice, ADeviceAtAnotherRateEndsTheTakeWithItsMessage)
{
    FakeDeviceSetup other;
    other.sampleRate = 44100.0;
    HolderHarness h (nullptr, {}, true, { { "Other Device", other } });
    juce::StringArray errors;
    h.holder->onRecordingError = [&errors] (const juce::String& message, int) { errors.add (message); };
    h.goLive();
    ScopedFolder takes;
    ASSERT_EQ (h.holder->startRecording (takes.folder), juce::String());

    std::vector<float> left, right;
    const auto input = recordSine (h, 4, left, right);
    auto setup = h.holder->deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = "Other Device";
    ASSERT_EQ (h.holder->deviceManager.setAudioDeviceSetup (setup, true), juce::String());
    recordSine (h, 4, left, right);   // not the take's rate: not recorded
    ASSERT_TRUE (uitest::runPostedMessages());
    ASSERT_TRUE (closeEndedTakes (*h.holder));

    EXPECT_FALSE (h.holder->isRecording());
    EXPECT_EQ (errors, juce::StringArray (OrvStandalonePluginHolder::recordingDeviceLostMessage));
    // The file holds the 4 blocks played at the take's own rate and none of the 4 played after the
    // switch, which would have run at the wrong speed in it.
    EXPECT_EQ (readWav (TakeRecorder::diFileFor (takes.folder, 1)).samples.getNumSamples(), (int) input.size());
}

TEST (TakeDeviceLoss, IsDescribedInWhatTheTakeLacks)
{
    using Loss = juce::gravlok_standalone::TakeRecorder::DeviceLoss;
    struct Case { Loss loss; bool told; const char* expected; };

    // A loss is told from 0.1 s on; 0.09 s stays silent. With the last flag set, a shorter one
    // such as 0.053 s is told too, but never a loss of zero. The text keeps fewer decimals as the
    // loss grows: three below 0.1 s, two at 0.10, one at 2.4, and minutes with seconds at 1:15.
    const Case cases[] = {
        { { 0.0 }, false, "about 0.000 s of audio" },
        { { 0.09 }, false, "about 0.090 s of audio" },
        { { 0.1 }, true, "about 0.10 s of audio" },
        { { 0.053, {}, 0.0, true }, true, "about 0.053 s of audio" },
        { { 0.0, {}, 0.0, true }, false, "about 0.000 s of audio" },
        { { 2.44 }, true, "about 2.4 s of audio" },
        { { 75.0 }, true, "about 1:15 of audio" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.loss.isTold(), c.told) << c.expected;
        EXPECT_EQ (c.loss.describe(), c.expected);
    }
}

/** Holds the writer thread, like a disk that stops answering. */
struct StalledWriterThread : public juce::TimeSliceClient
{
    // Returns only when the thread is really held inside useTimeSlice. Otherwise the writer could
    // still empty its buffer while the test believes it stalled.
    explicit StalledWriterThread (juce::TimeSliceThread& threadToStall) : thread (threadToStall)
    {
        thread.addTimeSliceClient (this);
        EXPECT_TRUE (entered.wait (5000));
    }

    ~StalledWriterThread() override
    {
        // The signal has to come first: removeTimeSliceClient waits for a callback in progress, so
        // removing the client while the thread is still held would never return.
        released.signal();
        thread.removeTimeSliceClient (this);
    }

    int useTimeSlice() override
    {
        entered.signal();
        released.wait();
        // Asks for the next call in 1000 ms, which leaves the destructor time to remove the client
        // before the thread could be held again.
        return 1000;
    }

    juce::TimeSliceThread& thread;
    juce::WaitableEvent entered, released;
};

/** A WAV file's RIFF and data sizes as read from its header, where its data starts and its size. */
struct WavHeader
{
    juce::int64 fileSize = 0, riffSize = 0, dataStart = -1, dataSize = 0;
};

// Reads the sizes straight from the bytes, because an audio reader may accept or correct a header
// that does not fit its file. An unreadable file gives the defaults, with dataStart -1, and
// callers take that as no valid header.
WavHeader readHeader (const juce::File& file)
{
    WavHeader header;
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return header;

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto readInt = [data] (size_t at) { return (juce::int64) juce::ByteOrder::littleEndianInt (data + at); };
    header.fileSize = (juce::int64) bytes.getSize();

    // The search starts behind the 12 bytes of "RIFF", the size and "WAVE". It moves byte by byte
    // and stops 8 bytes before the end, so the chunk's name and its size field always lie inside
    // the buffer.
    for (size_t i = 12; i + 8 <= bytes.getSize() && header.dataStart < 0; ++i)
        if (std::memcmp (data + i, "data", 4) == 0)
            header.dataStart = (juce::int64) i + 8;

    if (header.fileSize >= 8)
        header.riffSize = readInt (4);

    // The size field is the 4 bytes right before the data. With "data" found at byte 36, the size
    // is read at 40 and the samples begin at 44.
    if (header.dataStart > 0)
        header.dataSize = readInt ((size_t) header.dataStart - 4);

    return header;
}

/** A WAV file whose RIFF and data sizes say where the file ends, and whose data is whole frames. */
void expectWhole (const juce::File& file, int channels)
{
    const auto header = readHeader (file);
    ASSERT_GT (header.dataStart, 0) << file.getFullPathName();

    // The RIFF size does not count the first 8 bytes of the file, the tag and the size itself.
    EXPECT_EQ (header.riffSize, header.fileSize - 8) << file.getFullPathName();
    EXPECT_EQ (header.dataSize, header.fileSize - header.dataStart) << file.getFullPathName();
    // A frame has 3 bytes per channel at 24 bits: 3 for the DI file and 6 for the Amp file. A
    // remainder would mean that the file ends in the middle of a frame.
    EXPECT_EQ (header.dataSize % (channels * 3), 0) << file.getFullPathName();
    EXPECT_EQ (readWav (file).samples.getNumSamples(), header.dataSize / (channels * 3)) << file.getFullPathName();
}

/** The two ways a take loses audio: the disk refuses the rest of it, or the writer thread stalls
    past its buffer, as a disk that cannot keep up does. */
struct LostAudio
{
    const char* name;
    bool diskRefuses;
    const char* reason;
    rlim_t diskBytes = 16 * 1024;   // what a refusing disk takes of each file
};

class TakeLosingAudio : public TakeTest, public ::testing::WithParamInterface<LostAudio> {};

TEST_P (TakeLosingAudio, EndsAtOnceSayingWhatWasLostAndKeepsItsFilesWhole)
{
    startTake();
    std::vector<float> left, right;
    const auto input = exactSine (testBlockSize, 196.0);

    {
        std::optional<RefusingDisk> disk;
        std::optional<StalledWriterThread> stall;

        if (GetParam().diskRefuses)
            disk.emplace (GetParam().diskBytes);
        else
            stall.emplace (h.holder->getRecorder().getWriterThread());

        // Sends a full writer buffer and 8 blocks more, so with a stalled writer the buffer is
        // certain to overflow.
        for (int b = 0; b < (TakeRecorder::writerBufferSamplesFor (testSampleRate) / testBlockSize) + 8; ++b)
            h.process (input.data(), testBlockSize, left, right);

        // Nobody presses STOP: the take ends by itself, while a refused disk still gets blocks.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        while (h.holder->isRecording() && juce::Time::getMillisecondCounter() < deadline)
        {
            // Lets the writer go after the overflow, so that it can write out what it holds and
            // the take can close. In later rounds the optional is already empty and this does
            // nothing.
            stall.reset();

            if (disk.has_value())
                h.process (input.data(), testBlockSize, left, right);

            uitest::pumpMessages (2);
        }

        // Still inside the scope of the limit on purpose: closing has to succeed while the disk
        // refuses to let the files grow, and not only after it has recovered.
        EXPECT_TRUE (h.holder->getRecorder().waitUntilClosed (30000)) << "closed while the disk refuses";
    }

    EXPECT_FALSE (h.holder->isRecording());
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_TRUE (saved.isEmpty());
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].startsWith (lostAudioText)) << errors[0];
    EXPECT_TRUE (errors[0].contains (GetParam().reason)) << errors[0];
    EXPECT_TRUE (errors[0].contains ("Take 1 ended there")) << errors[0];
    EXPECT_TRUE (errors[0].contains (takeFile ("Amp").getFullPathName())) << errors[0];
    // A limit counted in bytes can cut a write in the middle of a frame. The files pass only if
    // the recorder drops such a remainder and the header matches what is left.
    expectWhole (takeFile ("DI"), 1);
    expectWhole (takeFile ("Amp"), 2);

    // The buffer holds one sample less than its size, and a block that does not fit is dropped
    // whole. With a buffer of 1024 and blocks of 256, 1023 / 256 gives 3 blocks, so 768 samples
    // and not 1024.
    if (! GetParam().diskRefuses)   // what fitted into the stalled writer's buffer, whole blocks only
        EXPECT_EQ (readWav (takeFile ("DI")).samples.getNumSamples(),
                   (TakeRecorder::writerBufferSamplesFor (testSampleRate) - 1) / testBlockSize * testBlockSize);
}

INSTANTIATE_TEST_SUITE_P (EveryWay, TakeLosingAudio, ::testing::Values (
    LostAudio { "DiskRefusesTheRest", true, "the disk could not be written" },
    LostAudio { "DiskTakesLittleMoreThanTheHeaders", true, "the disk could not be written", 200 },
    LostAudio { "WriterFellBehind", false, "writing to the disk fell behind" }),
    [] (const auto& info) { return std::string (info.param.name); });

/** The disk refuses the last of a take, which reaches it only as the take ends. */
TEST_F (TakeTest, AnEndTheDiskRefusesIsReportedAndTheFilesKeptWhole)
{
    startTake();
    std::vector<float> left, right;

    {
        // The limit stops a file from growing past 8192 bytes, but bytes before that can still be
        // rewritten. That is how the header can be corrected at the end of a take on a disk that
        // refuses more audio.
        const RefusingDisk disk (8 * 1024);
        recordSine (h, 30, left, right);
        ASSERT_TRUE (stopTake (*h.holder));
    }

    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_TRUE (saved.isEmpty());
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].startsWith (lostAudioText)) << errors[0];
    expectWhole (takeFile ("DI"), 1);
    expectWhole (takeFile ("Amp"), 2);
}

//==============================================================================
template <typename Condition>
bool waitUntil (Condition condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Asks once more after the deadline, so a condition that came true during the last sleep still
    // counts. The condition may run many times and must allow for that.
    return condition();
}

/** A file of a running take as another program reads it: a header of whole frames whose data
    lies inside the file, read by the framework's reader. Empty when the header is not so. */
WavContents readWhileRunning (const juce::File& file, int channels)
{
    const auto header = readHeader (file);
    // RIFF pads a chunk of odd length with one byte that the data size leaves out but the RIFF
    // size includes. One mono frame of 3 bytes after a data start of 44 ends at 48, so the RIFF
    // size has to be 40.
    const auto riffEnd = header.dataStart + header.dataSize + (header.dataSize & 1);

    // Unlike in a finished file, the data may end before the file does, since audio is written
    // ahead of the header. It may never reach past the end of the file, which would promise
    // samples that are not there.
    if (header.dataStart < 0 || header.dataSize % (channels * 3) != 0 || header.riffSize != riffEnd - 8
        || header.dataStart + header.dataSize > header.fileSize)
        return {};

    auto contents = readWav (file);
    return contents.samples.getNumChannels() == channels ? contents : WavContents {};
}

/** Killed now, the take would read up to about headerIntervalSeconds ago. */
TEST_F (TakeTest, WhileItRunsItsFilesReadUpToAboutTheLastSecond)
{
    startTake();
    // Rounded down to whole blocks, because the loop below sends nothing smaller. At 48000 Hz with
    // blocks of 512, 120000 samples become 234 blocks, or 119808.
    const auto numSamples = (int) (2.5 * testSampleRate) / testBlockSize * testBlockSize;
    const auto input = exactSine (numSamples, 196.0);
    std::vector<float> left, right;

    // No further ahead of the disk than half the writer's buffer, as a device the writer keeps up with.
    const auto onDisk = [this] (const char* kind, int channels) { return takeFile (kind).getSize() / (channels * 3); };
    // The test feeds blocks far faster than real time. Without this bound it could overrun the
    // writer's buffer, and the take would end as one that fell behind. The size on disk includes
    // the header, so the estimate is slightly high, which half a buffer of reserve absorbs.
    const auto lead = TakeRecorder::writerBufferSamplesFor (testSampleRate) / 2;

    for (int start = 0; start < numSamples; start += testBlockSize)
    {
        ASSERT_TRUE (waitUntil ([&] { return onDisk ("DI", 1) > start - lead && onDisk ("Amp", 2) > start - lead; }));
        h.process (input.data() + start, testBlockSize, left, right);
    }

    // The headers are renewed about every headerIntervalSeconds, so at most about that much of the
    // newest audio can be missing from what a reader sees.
    const auto secondAgo = numSamples - (int) (TakeRecorder::headerIntervalSeconds * testSampleRate);
    WavContents di, amp;
    EXPECT_TRUE (waitUntil ([&]
    {
        di = readWhileRunning (takeFile ("DI"), 1);
        amp = readWhileRunning (takeFile ("Amp"), 2);
        return di.samples.getNumSamples() >= secondAgo && amp.samples.getNumSamples() >= secondAgo;
    })) << "DI " << di.samples.getNumSamples() << ", Amp " << amp.samples.getNumSamples() << " of " << numSamples;

    EXPECT_TRUE (h.holder->isRecording());
    // Has to hold before the comparisons: a file claiming more samples than were sent would make
    // them read past the end of input, left and right.
    ASSERT_LE (di.samples.getNumSamples(), numSamples);
    ASSERT_LE (amp.samples.getNumSamples(), numSamples);
    EXPECT_TRUE (std::equal (di.samples.getReadPointer (0), di.samples.getReadPointer (0) + di.samples.getNumSamples(), input.begin()));
    EXPECT_LE (maxDifference (amp.samples.getReadPointer (0), left.data(), amp.samples.getNumSamples()), 1.0f / 8388608.0f);
    EXPECT_LE (maxDifference (amp.samples.getReadPointer (1), right.data(), amp.samples.getNumSamples()), 1.0f / 8388608.0f);

    ASSERT_TRUE (stopTake (*h.holder));
    EXPECT_EQ (saved, juce::Array<int> { 1 });
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (readWav (takeFile ("DI")).samples.getNumSamples(), numSamples);
}

//==============================================================================
/** A disk that holds the end of a take: the files' streams wait in their last flush until the
    test lets them go (or a deadline no test reaches passes, which the test then fails on). */
struct DiskHold
{
    void wait()
    {
        {
            const juce::ScopedLock sl (lock);

            if (auto* thread = juce::Thread::getCurrentThread())
                holdingThread = thread->getThreadName();
        }

        // Signalled only after the thread's name is stored, so a test that has waited for entered
        // can read the name at once.
        entered.signal();

        if (! released.wait (20000))
        {
            // The flag is set before the release, and the release frees any other stream that
            // waits. A test that forgot to let go therefore fails on timedOut instead of hanging.
            timedOut = true;
            released.signal();
        }
    }

    juce::String getHoldingThread() const
    {
        const juce::ScopedLock sl (lock);
        return holdingThread;
    }

    // Both events are created with manual reset and stay signalled. One release thus lets both
    // files of each take through, along with any flush that comes later.
    juce::WaitableEvent entered { true }, released { true };
    std::atomic<bool> timedOut { false };
    juce::CriticalSection lock;
    juce::String holdingThread;
};

/** WAV files whose streams wait on the hold as they are flushed for the last time. */
class HeldWavFormat : public juce::WavAudioFormat
{
public:
    explicit HeldWavFormat (std::shared_ptr<DiskHold> holdToUse) : hold (std::move (holdToUse)) {}

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* stream, double rate, unsigned int channels, int bits,
                                              const juce::StringPairArray& metadata, int quality) override
    {
        // The wrapper takes over the stream it is given and becomes the writer's stream in its
        // place, so the real file is closed only when the wrapper is destroyed, behind the hold.
        return WavAudioFormat::createWriterFor (new HeldStream (stream, hold), rate, channels, bits, metadata, quality);
    }

private:
    struct HeldStream : public juce::OutputStream
    {
        HeldStream (juce::OutputStream* s, std::shared_ptr<DiskHold> h) : stream (s), hold (std::move (h)) {}
        // The flush runs in the destructor's body, while stream and hold still exist. Whichever
        // thread destroys the stream is the one that waits, and the test checks which thread that
        // is.
        ~HeldStream() override { flush(); }

        void flush() override
        {
            hold->wait();
            stream->flush();
        }

        // Seeking and writing pass straight through, so the writer thread runs as usual during the
        // take and only a flush meets the hold.
        bool setPosition (juce::int64 position) override           { return stream->setPosition (position); }
        juce::int64 getPosition() override                         { return stream->getPosition(); }
        bool write (const void* data, size_t numBytes) override    { return stream->write (data, numBytes); }

        std::unique_ptr<juce::OutputStream> stream;
        std::shared_ptr<DiskHold> hold;
    };

    std::shared_ptr<DiskHold> hold;
};

/** STOP while the disk holds the take's end: the closer waits for it, never the message thread,
    and REC starts the next take at once. */
TEST_F (TakeTest, AnEndTheDiskHoldsLeavesTheMessageThreadFreeAndRecStartsTheNextTake)
{
    const auto disk = std::make_shared<DiskHold>();
    // The format has to be in place before the take starts, since the writers are created from it
    // as the files are opened.
    h.holder->getRecorder().setFormat (std::make_unique<HeldWavFormat> (disk));
    startTake();
    std::vector<float> left, right;
    const auto first = recordSine (h, 10, left, right);

    h.holder->stopRecording (true, {});
    // Had stopRecording waited for the flush, it would have come back only after the hold's 20
    // second limit, which sets timedOut.
    EXPECT_FALSE (disk->timedOut) << "STOP waited for the disk";
    ASSERT_TRUE (disk->entered.wait (30000));
    EXPECT_EQ (disk->getHoldingThread(), "GRAVLOK Recorder Closer");
    EXPECT_FALSE (h.holder->isRecording());
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_FALSE ((bool) h.holder->recordingState.getValue());
    EXPECT_TRUE (saved.isEmpty() && errors.isEmpty()) << "told before its files were closed";

    startTake();
    EXPECT_TRUE (h.holder->isRecording());
    const auto second = recordSine (h, 10, left, right);
    h.holder->stopRecording (true, {});
    ASSERT_TRUE (uitest::runPostedMessages());
    // A timeout of 0 only asks: the takes are still closing, because the disk has not been
    // released. That shows the second take started and stopped beside the first one.
    EXPECT_FALSE (h.holder->getRecorder().waitUntilClosed (0));
    EXPECT_FALSE (disk->timedOut);

    disk->released.signal();
    ASSERT_TRUE (closeEndedTakes (*h.holder));
    // Both takes are reported once each and in the order in which they ended, although they were
    // held at the same time.
    EXPECT_EQ (saved, (juce::Array<int> { 1, 2 }));
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    EXPECT_EQ (readWav (takeFile ("DI", 1)).samples.getNumSamples(), (int) first.size());
    EXPECT_EQ (readWav (takeFile ("DI", 2)).samples.getNumSamples(), (int) second.size());
}

/** REC at once after STOP: the next take, whole, beside the one still closing. */
TEST_F (TakeTest, RecAtOnceAfterStopStartsTheNextTake)
{
    std::vector<float> left, right;
    std::vector<std::vector<float>> inputs;

    for (int take = 1; take <= 3; ++take)
    {
        startTake();
        inputs.push_back (recordSine (h, 10, left, right));
        // No wait for the close here, so the next startTake may meet files of the previous take
        // that are still open. It has to pick a new number and must not disturb them.
        h.holder->stopRecording (true, {});
    }

    ASSERT_TRUE (closeEndedTakes (*h.holder));
    EXPECT_EQ (saved, (juce::Array<int> { 1, 2, 3 }));
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

    for (int take = 1; take <= 3; ++take)
    {
        const auto di = readWav (takeFile ("DI", take));
        const auto& input = inputs[(size_t) take - 1];
        ASSERT_EQ (di.samples.getNumSamples(), (int) input.size()) << take;
        EXPECT_TRUE (std::equal (input.begin(), input.end(), di.samples.getReadPointer (0))) << take;
        expectWhole (takeFile ("Amp", take), 2);
    }
}

//==============================================================================
/** The user starts and stops takes while the device's thread also ends them and the audio
    thread keeps pumping: no writer is released twice or while written (run it under TSan). */
TEST_F (TakeTest, StartAndStopStormAgainstARunningDevice)
{
    std::atomic<bool> running { true };
    const std::vector<float> input (testBlockSize, 0.1f);

    // Calls the device directly with buffers of its own. Nothing is collected, so the only state
    // shared with the other threads belongs to the code under test.
    std::thread audio ([&]
    {
        std::vector<float> l (testBlockSize), r (testBlockSize);
        const float* ins[] = { input.data() };
        float* outs[] = { l.data(), r.data() };

        while (running)
        {
            h.device().process (ins, 1, outs, 2, testBlockSize);
            std::this_thread::yield();
        }
    });

    std::thread deviceSide ([&]
    {
        while (running)
        {
            // The device side ends whatever take is running at that moment, often the same one the
            // main loop is about to stop. A take may be ended by either side but must be closed
            // only once.
            h.holder->stopRecording (true, OrvStandalonePluginHolder::recordingDeviceLostMessage);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int i = 0; i < 150; ++i)
    {
        // The result is ignored: what counts is how start and stop interleave. The differing
        // pauses, 100 and 200 microseconds, shift the threads against each other from round to
        // round.
        h.holder->startRecording (takes.folder);
        std::this_thread::sleep_for (std::chrono::microseconds (100));
        h.holder->stopRecording (true, {});
    }

    running = false;
    audio.join();
    deviceSide.join();
    // Waits only after both threads have joined, so no further stop can arrive while the last
    // takes are closing.
    ASSERT_TRUE (closeEndedTakes (*h.holder));

    EXPECT_FALSE (h.holder->isRecording());
    EXPECT_FALSE ((bool) h.holder->recordingState.getValue());
    // If two stops of one take both restored the limiter, or neither did, it could stay switched
    // on after the storm.
    EXPECT_EQ (h.parameter ("safeMode"), 0.0f);

    // However short a take was, each file it left must have a header that can be read. The number
    // of files depends on timing and is not checked.
    for (const auto& file : takes.folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        EXPECT_GE (readWav (file).samples.getNumChannels(), 1) << file.getFileName();
}
} // namespace
