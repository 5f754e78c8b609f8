#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/alsa/AlsaDeviceType.h"
#include "standalone/audio/alsa/AlsaDistanceKeeper.h"
#include "standalone/audio/threads/BoundedCall.h"
#include "standalone/audio/devices/DeviceWatch.h"
#include "standalone/audio/alsa/FreeRunPacing.h"
#include "standalone/audio/alsa/HeldAlsaHints.h"
#include "support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// What the program's ALSA driver makes of ALSA's answers: which errors a stream waits out,
// recovers from or gives up on, and how ALSA's hints become the listed devices.
namespace
{
using juce::gravlok_standalone::AlsaDeviceType;
using juce::gravlok_standalone::AlsaPcm;
using standalonetest::HeldHints;
using standalonetest::ListTold;

TEST (AlsaPcm, ErrorsAreWaitedOutRecoveredFromOrFatal)
{
    using Kind = AlsaPcm::ErrorKind;
    struct Case { int error; Kind kind; const char* what; };

    const Case cases[] = {
        { -EAGAIN, Kind::tryAgain, "nothing to move yet (a stalled server)" },
        { -EPIPE, Kind::recoverable, "an xrun" },
        { -ESTRPIPE, Kind::recoverable, "suspended" },
        { -EINTR, Kind::recoverable, "a signal" },
        { -ENODEV, Kind::fatal, "pulled out" },
        { -EBADFD, Kind::fatal, "a stream in a bad state" },
        { -EIO, Kind::fatal, "an I/O error" },
        { -ENOTTY, Kind::fatal, "the card gone" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AlsaPcm::classify (c.error), c.kind) << c.what;
}

// A pass's distance (frames captured and not yet read plus written and not yet played), 64-frame
// periods averaged four passes at a time, the first four giving the distance to keep.
TEST (AlsaDistanceKeeper, PutsTheDistanceBackWhenItMoves)
{
    using Action = juce::gravlok_standalone::AlsaDistanceKeeper::Action;
    struct Case { std::vector<juce::int64> distances; Action last; bool separate; const char* what; };   // last: the last action taken

    const std::vector<juce::int64> steady (4, 192), slow (4, 300), fast (4, 100), farOff (4, 192 + 3 * 64);
    const auto join = [] (std::initializer_list<std::vector<juce::int64>> parts)
    {
        std::vector<juce::int64> all;

        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());

        return all;
    };

    const Case cases[] = {
        { join ({ steady, steady, steady }), Action::none, false, "steady" },
        { join ({ steady, { 192, 128, 128, 192 }, { 128, 192, 128, 192 } }), Action::none, false, "a pointer a period at a time" },
        { join ({ steady, { 0, 192, 192, 192 } }), Action::none, false, "one pass a period off, averaged" },
        { join ({ steady, slow, steady, steady }), Action::none, false, "a while off, not two: a clock held up" },
        { join ({ steady, slow, slow }), Action::dropPeriod, false, "an output slower than the input" },
        { join ({ steady, fast, fast }), Action::insertPeriod, false, "an output faster than the input" },
        { join ({ steady, slow, slow, slow, slow }), Action::dropPeriod, false, "twice one way: a device that went on after standing still" },
        { join ({ steady, slow, slow, slow, slow, slow, slow }), Action::dropPeriod, true, "drifting on, one way" },
        { join ({ steady, slow, slow, slow, slow, slow, slow, fast, fast }), Action::insertPeriod, false, "three times one way, then back" },
        { join ({ steady, slow, slow, fast, fast }), Action::insertPeriod, false, "once each way" },
        { join ({ steady, farOff, farOff, farOff, farOff, farOff, farOff, slow, slow, slow, slow }), Action::dropPeriod, false,
          "several periods off in one go, walked back: no sign of two clocks" },
        { { 192, 192, -65 }, Action::restart, false, "played over a period never written" },
        { { 192, 192, -64 }, Action::none, false, "a pointer read between its steps" },
    };

    for (const auto& c : cases)
    {
        juce::gravlok_standalone::AlsaDistanceKeeper keeper (64, 4);
        auto last = Action::none;

        for (auto distance : c.distances)
            if (const auto action = keeper.next (distance); action != Action::none)
                last = action;

        EXPECT_EQ (last, c.last) << c.what;
        EXPECT_EQ (keeper.runsOnSeparateClocks(), c.separate) << c.what;
    }
}

TEST (FreeRunPacing, ADeviceAheadOfTheClockRestsUpToAPeriod)
{
    using juce::gravlok_standalone::secondsToRest;
    struct Case { double moved, elapsed, rest; const char* what; };
    constexpr double slack = 0.01, period = 0.005;

    const Case cases[] = {
        { 1.0, 1.0, 0.0, "in time" },
        { 1.0, 2.0, 0.0, "behind (held up)" },
        { 1.005, 1.0, 0.0, "a clock 5000 ppm fast" },
        { 1.0 + slack + 0.009, 1.0, 0.0, "ahead by the slack and a fast clock's share" },
        { 1.023, 1.0, 0.003, "ahead beyond them" },
        { 100.0, 1.0, period, "free-running: a period at most" },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (secondsToRest (c.moved, c.elapsed, slack, period), c.rest, 1e-9) << c.what;
}

TEST (AlsaDeviceType, HintsBecomeTheListedDevices)
{
    struct Case { const char* id; const char* description; const char* ioid; const char* name; bool input, output; };

    const Case cases[] = {
        { "pipewire", "PipeWire Sound Server", "", "PipeWire Sound Server", true, true },
        { "default", "Default ALSA Output (currently PipeWire Media Server)", "", "Default ALSA Output (currently PipeWire Media Server)", true, true },
        { "hw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC887 Analog\nDirect hardware device", "", "HDA Intel PCH, ALC887 Analog; Direct hardware device", true, true },
        { "front:CARD=PCH,DEV=0", "HDA Intel PCH\nFront output", "Output", "HDA Intel PCH; Front output", false, true },
        { "mic", "", "Input", "mic", true, false },
        { "dmix:CARD=PCH,DEV=0", "Mixer", "", "Mixer", false, true },
        { "dsnoop:CARD=PCH,DEV=0", "Snoop", "", "Snoop", true, false },
        { "null", "Discard all samples", "", "", false, false },
        { "default:CARD=PCH", "Default Audio Device", "", "", false, false },
        { "sysdefault:CARD=PCH", "Default Audio Device", "", "", false, false },
        { "plughw:CARD=PCH,DEV=0", "Hardware with conversions", "", "", false, false },
    };

    for (const auto& c : cases)
    {
        const auto listed = AlsaDeviceType::fromHint (c.id, c.description, c.ioid);
        EXPECT_EQ (listed.name, juce::String (c.name)) << c.id;
        EXPECT_EQ (listed.isInput, c.input) << c.id;
        EXPECT_EQ (listed.isOutput, c.output) << c.id;
    }
}

/** Pumps the message loop until the condition holds, for at most 30 s. */
bool dispatchUntil (const std::function<bool()>& condition)
{
    for (const auto end = juce::Time::getMillisecondCounter() + 30000; ! condition() && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return condition();
}

// A read of ALSA's names that does not come back (a slow configuration) holds no scan after the
// first: the scan returns with the last names while the read is still held, and the names, once
// they come, are listed and told; a scan while the read was out reads once more after it.
TEST (AlsaDeviceType, AScanListsTheLastNamesReadAndIsToldOfNewOnes)
{
    auto source = std::make_shared<HeldHints>();
    source->give ({ { "First card", "hw:CARD=F", true, true } });
    AlsaDeviceType type ([source] { return source->read(); });
    ListTold told (type);
    type.addListener (&told);
    type.scanForDevices();
    ASSERT_TRUE (dispatchUntil ([&] { return source->reads.load() >= 1 && ! source->held.load(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_TRUE (type.getDeviceNames (false).contains ("First card")) << "the first scan lists the first names";

    source->release.reset();
    type.scanForDevices();
    ASSERT_TRUE (dispatchUntil ([&] { return source->held.load(); }));
    const auto reads = source->reads.load();
    type.scanForDevices();
    EXPECT_TRUE (source->held.load()) << "the scan waited for ALSA's names";
    EXPECT_TRUE (type.getDeviceNames (false).contains ("First card"));

    source->give ({ { "A card", "hw:CARD=A", true, true } });
    EXPECT_TRUE (dispatchUntil ([&] { return told.listed.contains ("A card"); })) << "the names read were never told";
    EXPECT_TRUE (type.getDeviceNames (true).contains ("A card"));
    EXPECT_TRUE (dispatchUntil ([&] { return source->reads.load() == reads + 1; })) << "the scan's own read never came";
    type.removeListener (&told);
}

// Until ALSA's first names come the list is not complete (a device missing from it may still be
// listed): names that come complete it, and so does the bound when they do not; either is told,
// though the list stays as it was.
TEST (AlsaDeviceType, TheListIsCompleteOnceTheFirstNamesComeOrTheBoundPassedAndThatIsTold)
{
    for (const auto namesCome : { true, false })
    {
        SCOPED_TRACE (namesCome ? "the names come" : "the names do not come");
        auto source = std::make_shared<HeldHints>();
        AlsaDeviceType type ([source] { return source->read(); }, namesCome ? 60000 : 5000);
        ListTold told (type);
        type.addListener (&told);
        type.scanForDevices();
        EXPECT_FALSE (type.isListComplete()) << "complete without names, before the bound";

        // The devices listed without names tell their properties when they come: told before.
        const auto answered = [&type]
        {
            for (const auto& name : type.getDeviceNames (false))
                if (const std::unique_ptr<juce::AudioIODevice> device (type.createDevice (name, {}));
                    device != nullptr && juce::gravlok_standalone::AlsaDevice::isStillOpening (*device))
                    return false;

            return true;
        };

        ASSERT_TRUE (dispatchUntil (answered)) << "the listed devices never answered";
        ASSERT_FALSE (type.isListComplete()) << "the bound passed while the listed devices answered";
        const auto tellsBefore = told.tells;

        if (namesCome)
            source->give ({});

        EXPECT_TRUE (dispatchUntil ([&] { return type.isListComplete(); })) << "never complete";
        EXPECT_TRUE (dispatchUntil ([&] { return told.tells > tellsBefore; })) << "its completion was not told";
        type.removeListener (&told);
        source->give ({});
    }
}
} // namespace

//==============================================================================
// The device on the suite's ALSA fixture (an external I/O plug-in, named in a test HOME's
// .asoundrc): there while a file exists, hanging while another does, as a stalled sound server.
namespace
{
using juce::gravlok_standalone::AlsaDevice;
using juce::gravlok_standalone::AlsaProperties;
using juce::gravlok_standalone::AlsaSession;
using juce::gravlok_standalone::BoundedCall;

/** Far less than a call that waits on the device takes, far more than one that does not; below
    the first scan's bounded wait for ALSA's names, which an instrumented build may take half of. */
constexpr double noWaitMs = testsupport::sanitizerBuild ? 900.0 : 500.0;

/** How long call takes, in milliseconds. */
double timeOf (const std::function<void()>& call)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    call();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

int countThreads()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

int countSessions()
{
    int sessions = 0;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        sessions += task.getChildFile ("comm").loadFileAsString().trim() == AlsaSession::threadName ? 1 : 0;

    return sessions;
}

struct Listener : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            juce::FloatVectorOperations::fill (outputs[i], 0.25f, numSamples);

        blockSize = numSamples;
        samples += numSamples;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
    void audioDeviceError (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        errors.add (message);
    }

    juce::StringArray getErrors() const
    {
        const juce::ScopedLock sl (lock);
        return errors;
    }

    std::atomic<juce::int64> samples { 0 };
    std::atomic<int> blockSize { 0 };
    juce::CriticalSection lock;
    juce::StringArray errors;
};

class AlsaDeviceOnFixture : public ::testing::Test
{
protected:
    /** settings: more of the device's keys (an open delay, a stuck file). */
    explicit AlsaDeviceOnFixture (const juce::String& settings = {})
    {
        folder.getFile().createDirectory();
        present.create();
        folder.getFile().getChildFile (".asoundrc").replaceWithText (
            "pcm_type.gravlok_vanishing { lib \"" GRAVLOK_VANISHING_ALSA_DEVICE "\" }\n"
            "pcm.gravlok_test { type gravlok_vanishing presence \"" + present.getFullPathName()
            + "\" hold \"" + hold.getFullPathName() + "\" stuck \"" + stuck.getFullPathName()
            + "\" open_hold \"" + openHold.getFullPathName()
            + "\" status \"" + folder.getFile().getChildFile ("status").getFullPathName() + "\" " + settings + " }\n"
            "pcm.!default { type gravlok_vanishing presence \"" + present.getFullPathName() + "\" open_hold \""
            + openHold.getFullPathName() + "\" }\n");
        ::setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
        snd_config_update_free_global();   // read again, with this HOME's .asoundrc
        device = std::make_unique<AlsaDevice> ("test", "ALSA", "gravlok_test", "gravlok_test", properties);
    }

    ~AlsaDeviceOnFixture() override
    {
        stuck.deleteFile();
        openHold.deleteFile();
        device->close();
    }

    /** Waits until the condition holds, for at most ms (30 s unless told). */
    static bool waitUntil (const std::function<bool()>& condition, int ms = 30000)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
             ! condition() && juce::Time::getMillisecondCounter() < end;)
            juce::Thread::sleep (5);

        return condition();
    }

    /** Whether the device calls back with more audio within the next half second. */
    bool moves()
    {
        const auto before = listener.samples.load();
        return waitUntil ([&] { return listener.samples.load() > before; }, 500);
    }

    void playLive()
    {
        ASSERT_TRUE (waitUntil ([&] { return device->getOutputChannelNames().size() == 2; })) << "its properties never came";
        ASSERT_EQ (device->open (1, 3, 48000.0, 256), juce::String());
        device->start (&listener);
        ASSERT_TRUE (waitUntil ([&] { return listener.samples.load() >= 24000; })) << "never played";
    }

    juce::TemporaryFile folder;
    const juce::File present = folder.getFile().getChildFile ("present"), hold = folder.getFile().getChildFile ("hold"),
                     stuck = folder.getFile().getChildFile ("stuck"), openHold = folder.getFile().getChildFile ("open_hold");
    std::shared_ptr<AlsaProperties> properties = std::make_shared<AlsaProperties>();
    std::unique_ptr<AlsaDevice> device;
    Listener listener;
};

TEST_F (AlsaDeviceOnFixture, AHangingDeviceCallsBackNoMoreClosesInAMomentAndGoesOnOnceReleased)
{
    playLive();

    ASSERT_TRUE (hold.create());
    ASSERT_TRUE (waitUntil ([&] { return ! moves(); })) << "called back while its device hangs";

    ASSERT_TRUE (hold.deleteFile());
    EXPECT_TRUE (waitUntil ([&] { return moves(); })) << "did not go on once released";

    ASSERT_TRUE (hold.create());
    ASSERT_TRUE (waitUntil ([&] { return ! moves(); }));
    const auto closing = juce::Time::getMillisecondCounterHiRes();
    device->close();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - closing, 1000.0) << "closing waited for the device";
    EXPECT_TRUE (listener.getErrors().isEmpty()) << "a stall is no failure";
}

TEST_F (AlsaDeviceOnFixture, ADevicePulledOutSaysWhyAndCallsBackNoMore)
{
    playLive();

    ASSERT_TRUE (present.deleteFile());
    ASSERT_TRUE (waitUntil ([&] { return ! listener.getErrors().isEmpty(); })) << "never told";
    EXPECT_TRUE (listener.getErrors()[0].contains ("No such device")) << listener.getErrors()[0];
    EXPECT_FALSE (moves());
    EXPECT_FALSE (device->isPlaying());
    EXPECT_TRUE (device->getLastError().isNotEmpty());
}

TEST_F (AlsaDeviceOnFixture, ADeviceStuckInItsLibraryIsLeftToItsThreadAndClosingTakesAMoment)
{
    playLive();
    const auto setAside = BoundedCall::getNumSetAside();

    ASSERT_TRUE (stuck.create());
    const auto closing = juce::Time::getMillisecondCounterHiRes();
    device->close();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - closing, noWaitMs) << "closing waited for the library";
    EXPECT_FALSE (device->isOpen());
    EXPECT_EQ (BoundedCall::getNumSetAside(), setAside + 1);

    const auto samples = listener.samples.load();
    ASSERT_TRUE (stuck.deleteFile());
    EXPECT_TRUE (waitUntil ([&] { return BoundedCall::getNumSetAside() == setAside; })) << "never let go once the library did";
    EXPECT_EQ (listener.samples.load(), samples) << "called back after it was closed";
}

// Each call on the message thread returns while the plug-in's open is still held, which the test
// lets go only after it returned: properties asked for by a new device and by a scan, and an open.
TEST_F (AlsaDeviceOnFixture, ADeviceStuckOpeningHoldsNoCallerAndPlaysOnceItHasOpened)
{
    ASSERT_TRUE (openHold.create());
    properties = std::make_shared<AlsaProperties>();
    juce::gravlok_standalone::AlsaDeviceType type;
    const std::pair<const char*, std::function<void()>> asking[] = {
        { "a device made", [&] { device = std::make_unique<AlsaDevice> ("test", "ALSA", "gravlok_test", "gravlok_test", properties); } },
        { "a scan", [&] { type.scanForDevices(); } },
    };

    for (const auto& [what, call] : asking)
        EXPECT_LT (timeOf (call), noWaitMs) << what << " waited for the device";

    EXPECT_TRUE (AlsaDevice::isStillOpening (*device));
    EXPECT_TRUE (device->getOutputChannelNames().isEmpty());
    ASSERT_TRUE (openHold.deleteFile());
    ASSERT_TRUE (waitUntil ([&] { return device->getOutputChannelNames().size() == 2; })) << "its properties never came";

    ASSERT_TRUE (openHold.create());
    juce::String error = "not opened";
    EXPECT_LT (timeOf ([&] { error = device->open (1, 3, 48000.0, 256); }), noWaitMs) << "the open waited for the device";
    ASSERT_EQ (error, juce::String());
    device->start (&listener);
    EXPECT_TRUE (AlsaDevice::isStillOpening (*device));

    ASSERT_TRUE (openHold.deleteFile());
    EXPECT_TRUE (waitUntil ([&] { return listener.samples.load() >= 24000; })) << "never played once open";
    EXPECT_FALSE (AlsaDevice::isStillOpening (*device));
    EXPECT_TRUE (listener.getErrors().isEmpty()) << listener.getErrors().joinIntoString ("; ");
}

// The list follower and the saved setup may ask for the same open twice: a device slow to open
// would start over each time and never play. An open asking anything else starts anew.
TEST_F (AlsaDeviceOnFixture, AnOpenAskingTheSameKeepsTheSessionAndAnotherOpensAnew)
{
    ASSERT_TRUE (waitUntil ([&] { return device->getOutputChannelNames().size() == 2; })) << "its properties never came";
    waitUntil ([] { return countSessions() == 0; });   // an earlier test's, closing
    const auto before = countSessions();
    ASSERT_TRUE (openHold.create());
    ASSERT_EQ (device->open (1, 3, 48000.0, 256), juce::String());
    device->start (&listener);
    ASSERT_TRUE (waitUntil ([&] { return countSessions() == before + 1; }));

    // A new session waits beside the one held in its open.
    ASSERT_EQ (device->open (1, 3, 48000.0, 256), juce::String());
    device->start (&listener);
    EXPECT_FALSE (waitUntil ([&] { return countSessions() > before + 1; }, 500)) << "the same open started another session";

    ASSERT_EQ (device->open (1, 3, 48000.0, 512), juce::String());
    device->start (&listener);
    EXPECT_TRUE (waitUntil ([&] { return countSessions() == before + 2; })) << "another open kept the session";

    ASSERT_TRUE (openHold.deleteFile());
    EXPECT_TRUE (waitUntil ([&] { return listener.samples.load() >= 24000; })) << "never played once open";
    EXPECT_EQ (listener.blockSize.load(), 512);
    EXPECT_TRUE (listener.getErrors().isEmpty()) << listener.getErrors().joinIntoString ("; ");
}

// The next opening of a device whose close is stuck in its plug-in waits for that close on its own
// thread, and plays once it has ended: the device is free then.
TEST_F (AlsaDeviceOnFixture, ADeviceWhoseCloseIsStuckOpensAgainOnceItHasClosed)
{
    playLive();
    ASSERT_TRUE (stuck.create());
    EXPECT_LT (timeOf ([&] { device->close(); }), noWaitMs) << "the close waited for the library";

    juce::String error = "not opened";
    EXPECT_LT (timeOf ([&] { error = device->open (1, 3, 48000.0, 256); }), noWaitMs) << "the open waited for the library";
    ASSERT_EQ (error, juce::String());
    Listener again;
    device->start (&again);
    EXPECT_TRUE (AlsaDevice::isStillOpening (*device)) << "opened beside the close still going on";

    ASSERT_TRUE (stuck.deleteFile());
    EXPECT_TRUE (waitUntil ([&] { return again.samples.load() >= 24000; })) << "never played once the close ended";
    EXPECT_TRUE (again.getErrors().isEmpty()) << again.getErrors().joinIntoString ("; ");
    device->close();
}

// A device opened beside one of the same card that plays on, nobody closing it (a probe beside what
// plays): the card says whether both open, as this one lets them; the second was waited for, for
// good, as if the first were closing.
TEST_F (AlsaDeviceOnFixture, ADeviceOpenedBesideOneThatPlaysOnIsNotHeldBackByIt)
{
    playLive();
    AlsaDevice beside ("test", "ALSA", "gravlok_test", "gravlok_test", properties);
    Listener besideListener;
    ASSERT_EQ (beside.open (1, 3, 48000.0, 256), juce::String());
    beside.start (&besideListener);

    EXPECT_TRUE (waitUntil ([&] { return besideListener.samples.load() >= 24000; })) << "held back by the device that plays";
    EXPECT_TRUE (moves()) << "the first stopped";
    EXPECT_TRUE (besideListener.getErrors().isEmpty()) << besideListener.getErrors().joinIntoString ("; ");
    beside.close();
}

// As the settings page does to a device stuck in its library: each opening waits behind the stuck
// one and ends with its close, so the threads do not pile up however often it is opened.
TEST_F (AlsaDeviceOnFixture, OpeningAndClosingADeviceStuckInItsLibraryLeavesNoThreadsBehind)
{
    playLive();
    ASSERT_TRUE (stuck.create());
    device->close();
    const auto before = countThreads();

    for (int i = 0; i < 20; ++i)
    {
        juce::String error = "not opened";
        EXPECT_LT (timeOf ([&] { error = device->open (1, 3, 48000.0, 256); }), noWaitMs) << "opening " << i;
        ASSERT_EQ (error, juce::String()) << "opening " << i;
        device->start (&listener);
        EXPECT_LT (timeOf ([&] { device->close(); }), noWaitMs) << "closing " << i;
    }

    // At most one more session beside the stuck one, with the thread that waits for its end.
    EXPECT_TRUE (waitUntil ([&] { return countThreads() <= before + 4; })) << countThreads() - before << " threads more than before";
}

/** The fixture's device taking three seconds for each open of a stream. */
class SlowAlsaDeviceOnFixture : public AlsaDeviceOnFixture
{
protected:
    SlowAlsaDeviceOnFixture() : AlsaDeviceOnFixture ("open_delay 3") {}
};

TEST_F (SlowAlsaDeviceOnFixture, ItsPropertiesComeLateAreKeptAndTold)
{
    EXPECT_TRUE (device->getOutputChannelNames().isEmpty()) << "waited for the device's properties";

    auto told = std::make_shared<bool> (false);
    properties->setLateReadListener ([told] { *told = true; });
    const auto asking = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (properties->read ("gravlok_test", "gravlok_test").answered);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - asking, noWaitMs);

    for (const auto end = juce::Time::getMillisecondCounter() + 30000; ! *told && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_TRUE (*told);
    const auto known = properties->read ("gravlok_test", "gravlok_test");
    EXPECT_EQ (known.output.maxChannels, 2u);
    EXPECT_EQ (known.input.sampleRates, juce::Array<double> { 48000.0 });
}

TEST_F (SlowAlsaDeviceOnFixture, AnOpenIsNotWaitedForAndThePlayingBeginsOnceItHas)
{
    ASSERT_TRUE (waitUntil ([&] { return properties->read ("gravlok_test", "gravlok_test").output.maxChannels > 0; }));
    device = std::make_unique<AlsaDevice> ("test", "ALSA", "gravlok_test", "gravlok_test", properties);
    ASSERT_EQ (device->getOutputChannelNames().size(), 2);

    const auto opening = juce::Time::getMillisecondCounterHiRes();
    ASSERT_EQ (device->open (1, 3, 48000.0, 256), juce::String());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - opening, noWaitMs) << "waited for the open";
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);

    device->start (&listener);
    EXPECT_TRUE (waitUntil ([&] { return listener.samples.load() >= 24000; })) << "never played once open";
    EXPECT_TRUE (listener.getErrors().isEmpty()) << listener.getErrors().joinIntoString ("; ");
}

/** The slow device, its periods 4096 bytes at least: 512 frames of two float channels. */
class SlowLongPeriodAlsaDeviceOnFixture : public AlsaDeviceOnFixture
{
protected:
    SlowLongPeriodAlsaDeviceOnFixture() : AlsaDeviceOnFixture ("open_delay 3 channels_min 2 period_bytes_min 4096") {}
};

// Not waited for, a device tells its size before the streams settle: the offered one nearest the
// size asked, which they run. A session told a size its streams then do not run says so and never
// hands its callback blocks of another.
TEST_F (SlowLongPeriodAlsaDeviceOnFixture, TheSizeToldBeforeTheStreamsSettleIsTheOneTheyRun)
{
    ASSERT_TRUE (waitUntil ([&] { return properties->read ("gravlok_test", "gravlok_test").output.maxChannels > 0; }));
    device = std::make_unique<AlsaDevice> ("test", "ALSA", "gravlok_test", "gravlok_test", properties);
    EXPECT_FALSE (device->getAvailableBufferSizes().contains (256));

    ASSERT_EQ (device->open (1, 3, 48000.0, 256), juce::String());
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 512);
    device->start (&listener);
    EXPECT_TRUE (waitUntil ([&] { return listener.samples.load() >= 24000; })) << "never played";
    EXPECT_EQ (listener.blockSize.load(), 512);
    EXPECT_TRUE (listener.getErrors().isEmpty()) << listener.getErrors().joinIntoString ("; ");
    device->close();

    Listener told;
    const auto session = AlsaSession::start ({ "gravlok_test", "gravlok_test", juce::BigInteger (1),
                                                                          juce::BigInteger (3), 2, 2, 2, 2, 48000.0, 256 });
    EXPECT_EQ (session->settleBufferSize(), 256);
    session->setCallback (&told);
    ASSERT_TRUE (waitUntil ([&] { return ! told.getErrors().isEmpty(); })) << "never told";
    const auto error = told.getErrors()[0];
    EXPECT_TRUE (error.contains ("512") && error.contains ("256")) << error;
    EXPECT_EQ (told.samples.load(), 0) << "called back with blocks it was not prepared for";
    session->setCallback (nullptr);
    session->finish();
}

// The probe of a device that comes back (the device watch's, the list follower's) waits for one
// slow to open and then listens: closed before, it would be opened again by the next probe and
// never play.
TEST_F (SlowAlsaDeviceOnFixture, AProbeListensOnceTheDeviceHasOpenedAndSaysItOpensMeanwhile)
{
    ASSERT_TRUE (waitUntil ([&] { return properties->read ("gravlok_test", "gravlok_test").output.maxChannels > 0; }));
    device = std::make_unique<AlsaDevice> ("test", "ALSA", "gravlok_test", "gravlok_test", properties);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.inputChannels = 1;
    setup.outputChannels = 3;
    setup.sampleRate = 48000.0;
    setup.bufferSize = 256;
    std::atomic<bool> cancelled { false }, opening { false };

    EXPECT_TRUE (juce::gravlok_standalone::DeviceWatch::playsAsSetUp (*device, setup, cancelled, &opening));
    EXPECT_TRUE (opening.load()) << "never said it was opening";
    EXPECT_FALSE (device->isOpen()) << "the probe closes it again";
}

// A device of two ALSA devices names both in what it says; one alone, itself.
TEST (AlsaDevice, NamesItsInputInMessagesWhereThatIsAnotherDevice)
{
    EXPECT_EQ (AlsaDevice ("B", "ALSA", "a", "b", std::make_shared<AlsaProperties>(), "A").describe(), "\"B\" with the input \"A\"");
    EXPECT_EQ (AlsaDevice ("A", "ALSA", "a", "a", std::make_shared<AlsaProperties>(), "A").describe(), "\"A\"");
    EXPECT_EQ (AlsaDevice ("B", "ALSA", "", "b").describe(), "\"B\"");
}
} // namespace

// ALSA's configuration held (a file it includes is a pipe not written yet, as a plug-in's hooks
// that load slowly): whether a device goes through a sound server is answered at once, no until
// its properties have come, and the configuration's answer once they have.
TEST (AlsaDevice, ASlowConfigurationHoldsNoAsker)
{
    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    const auto pipe = home.getFile().getChildFile ("held.conf");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    home.getFile().getChildFile (".asoundrc").replaceWithText ("<" + pipe.getFullPathName() + ">\n");
    const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    snd_config_update_free_global();

    std::atomic<bool> released { false };
    juce::WaitableEvent asked;
    std::thread writer ([&]
    {
        asked.wait (30000);
        released = true;
        const char text[] = "pcm.!default { type pulse }\n";
        const auto fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY);
        EXPECT_EQ (::write (fd, text, sizeof (text) - 1), (ssize_t) sizeof (text) - 1);
        ::close (fd);
    });

    AlsaDevice device ("test", "ALSA", "default", "default");
    EXPECT_FALSE (device.goesThroughSoundServer());
    EXPECT_FALSE (device.goesThroughSoundServer());
    EXPECT_FALSE (released.load()) << "the asker waited for ALSA's configuration";
    asked.signal();
    EXPECT_TRUE (dispatchUntil ([&] { return device.goesThroughSoundServer(); })) << "the configuration's answer never came";
    writer.join();

    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    snd_config_update_free_global();
}

// ALSA's list is made anew on each scan: a device its configuration names after the program
// started is listed by the next scan, and one no longer named is gone from it.
TEST_F (AlsaDeviceOnFixture, ADeviceNamedAfterAScanIsListedByTheNextAndGoneOnceNoLonger)
{
    const auto rc = folder.getFile().getChildFile (".asoundrc");
    const auto original = rc.loadFileAsString();
    const juce::String later = "pcm.gravlok_later { type gravlok_vanishing presence \"" + present.getFullPathName()
                             + "\" hint { show on  description \"A device named later\" } }\n";
    juce::gravlok_standalone::AlsaDeviceType type;

    for (const auto& [text, listed] : { std::pair (original, false), std::pair (original + later, true), std::pair (original, false) })
    {
        ASSERT_TRUE (rc.replaceWithText (text));
        type.scanForDevices();
        EXPECT_TRUE (dispatchUntil ([&] { return type.getDeviceNames (false).contains ("A device named later") == listed; })) << text;
        EXPECT_EQ (type.getDeviceNames (true).contains ("A device named later"), listed) << text;
    }
}

