#include "processor/LayoutTestHost.h"
#include "processor/ProcessorTestSupport.h"
#include "standalone/audio/devices/DeviceWatch.h"
#include "standalone/audio/devices/JackDeviceType.h"
#include "standalone/shell/HolderTestSupport.h"
#include "standalone/shell/StandaloneSettingsComponent.h"

#include <atomic>
#include <optional>

// A device that stops working and comes back: the watcher's phases, when a probe counts as the
// JACK server being back, a holder on a fake JACK driver whose device loses its server the way the
// framework's does, and one on a fake ALSA driver whose device stops calling back or runs free the
// way the framework's does when its device fails; each taken back as it was, unless the player
// picked another device meanwhile.
namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::DeviceWatch;
using ProcessorAccess = GravlokAudioProcessorTestAccess;
using Phase = DeviceWatch::Phase;
using Event = DeviceWatch::Event;

TEST (DeviceWatch, PhasesFollowTheEvents)
{
    struct Case { Phase from; Event event; Phase to; };

    const Case cases[] = {
        { Phase::watching, Event::deviceLost, Phase::lost },
        { Phase::watching, Event::tick, Phase::watching },
        { Phase::watching, Event::serverAnswered, Phase::watching },
        { Phase::watching, Event::reopened, Phase::watching },
        { Phase::lost, Event::tick, Phase::probing },
        { Phase::lost, Event::deviceLost, Phase::lost },
        { Phase::lost, Event::serverAnswered, Phase::lost },
        { Phase::lost, Event::deviceWorking, Phase::watching },
        { Phase::probing, Event::tick, Phase::probing },
        { Phase::probing, Event::serverSilent, Phase::lost },
        { Phase::probing, Event::serverAnswered, Phase::back },
        { Phase::probing, Event::deviceWorking, Phase::watching },
        { Phase::back, Event::reopened, Phase::watching },
        { Phase::back, Event::reopenFailed, Phase::lost },
        { Phase::back, Event::tick, Phase::back },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceWatch::next (c.from, c.event), c.to) << (int) c.from << " on " << (int) c.event;
}

TEST (DeviceWatch, TheServerIsBackWithTheLostClientsOrAfterTheGrace)
{
    juce::AudioDeviceManager::AudioDeviceSetup lost;
    lost.inputDeviceName = "system";
    lost.outputDeviceName = "Built-in Audio";

    const DeviceWatch::ProbeResult silent;
    const DeviceWatch::ProbeResult both { true, { "system", "tone" }, { "Built-in Audio" } };
    const DeviceWatch::ProbeResult noPlayback { true, { "system" }, {} };
    const DeviceWatch::ProbeResult others { true, { "Midi-Bridge" }, { "Midi-Bridge" } };

    struct Case { const char* what; const DeviceWatch::ProbeResult& probe; int answeredBefore; Event expected; };

    const Case cases[] = {
        { "no server", silent, 0, Event::serverSilent },
        { "no server after many answers", silent, 10, Event::serverSilent },
        { "both clients listed", both, 0, Event::serverAnswered },
        { "the playback client not yet listed", noPlayback, 0, Event::serverSilent },
        { "other clients only", others, DeviceWatch::graceProbes - 2, Event::serverSilent },
        { "other clients only, grace over", others, DeviceWatch::graceProbes - 1, Event::serverAnswered },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceWatch::judgeProbe (c.probe, lost, c.answeredBefore), c.expected) << c.what;

    EXPECT_EQ (DeviceWatch::judgeProbe (others, {}, 0), Event::serverAnswered) << "a setup without devices needs none";
}

//==============================================================================
/** A live holder on a fake driver (JACK unless told) with one device, "system", reading its
    second input; its probe answers as the test says. */
struct WatchedHolder
{
    explicit WatchedHolder (const juce::String& driver = "JACK")
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        types.push_back (std::make_unique<FakeAudioDeviceType> (driver, FakeAudioDeviceType::Devices { { "system", {} } }));
        const auto setup = preferredSetup();
        holder = std::make_unique<OrvStandalonePluginHolder> (&settings, false, juce::String(), &setup,
                                                              juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                                              std::move (types));
        juce::gravlok_standalone::rememberInputChannel (holder->deviceManager, &settings, "In 2");
        juce::gravlok_standalone::configureStandaloneAudioDevice (holder->getDeviceOwner(), &settings, 1, 2);

        watch().setProbe ([up = serverUp, count = probes]
        {
            ++*count;
            return DeviceWatch::ProbeResult { up->load(), { "system" }, { "system" } };
        });
        watch().onDeviceGoneChanged = [this] { ++changes; };

        holder->shouldMuteInput = false;
        holder->valueChanged (holder->shouldMuteInput);   // its listener waits for the message loop
        ProcessorAccess::timerTick (processor());
    }

    DeviceWatch& watch() const { return holder->getDeviceWatch(); }
    FakeAudioDevice* device() const { return currentFakeDevice (holder->deviceManager); }
    GravlokAudioProcessor& processor() const { return *dynamic_cast<GravlokAudioProcessor*> (holder->processor.get()); }

    /** Runs the message loop until the condition holds, for at most 30 s. */
    static bool waitUntil (const std::function<bool()>& condition)
    {
        for (const auto deadline = juce::Time::getMillisecondCounter() + 30000;
             ! condition() && juce::Time::getMillisecondCounter() < deadline;)
            pumpMessages (10);

        return condition();
    }

    /** The server shuts down; the holder sees the loss and drops the dead device. */
    void loseServer()
    {
        device()->loseServerLikeJack();
        ASSERT_TRUE (waitUntil ([this] { return watch().isDeviceGone() && holder->deviceManager.getCurrentAudioDevice() == nullptr; }));
    }

    /** While the probe finds nothing the device stays closed; once it answers, the lost device
        plays again as it was: its driver, name, rate, buffer, input, outputs and LIVE. */
    void expectBackAsItWas (const juce::String& driver)
    {
        const auto before = probes->load();
        ASSERT_TRUE (waitUntil ([&] { return probes->load() >= before + 2; }));
        EXPECT_TRUE (watch().isDeviceGone());
        EXPECT_EQ (holder->deviceManager.getCurrentAudioDevice(), nullptr);

        serverUp->store (true);
        ASSERT_TRUE (waitUntil ([&] { return ! watch().isDeviceGone(); }));
        EXPECT_EQ (changes, 2);
        ASSERT_NE (device(), nullptr);
        EXPECT_TRUE (device()->isPlaying());
        EXPECT_EQ (holder->deviceManager.getCurrentAudioDeviceType(), driver);
        EXPECT_EQ (device()->getName(), "system");
        EXPECT_EQ (device()->getCurrentBufferSizeSamples(), testBlockSize);
        EXPECT_EQ (device()->getCurrentSampleRate(), testSampleRate);
        EXPECT_EQ (device()->getActiveInputChannels(), juce::BigInteger (2)) << "the remembered input again";
        EXPECT_EQ (device()->getActiveOutputChannels(), juce::BigInteger (3));
        EXPECT_FALSE ((bool) holder->shouldMuteInput.getValue()) << "LIVE as it was";
    }

    /** A few cycles of a tone through the device; the loudest output sample. */
    float play()
    {
        const auto input = exactSine (testBlockSize, 220.0);
        const float* ins[] = { input.data() };
        std::vector<float> l ((size_t) testBlockSize), r ((size_t) testBlockSize);
        float* outs[] = { l.data(), r.data() };
        auto peak = 0.0f;

        for (int b = 0; b < 64; ++b)
        {
            EXPECT_TRUE (device()->process (ins, 1, outs, 2, testBlockSize));

            for (auto* out : outs)
                peak = juce::jmax (peak, juce::FloatVectorOperations::findMaximum (out, testBlockSize));
        }

        return peak;
    }

    juce::PropertySet settings;
    std::shared_ptr<std::atomic<bool>> serverUp = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<std::atomic<int>> probes = std::make_shared<std::atomic<int>> (0);
    std::unique_ptr<OrvStandalonePluginHolder> holder;
    int changes = 0;
};

TEST (DeviceWatch, TheHolderTakesTheServerBackAsItWas)
{
    WatchedHolder h;
    ASSERT_NE (h.device(), nullptr);
    EXPECT_EQ (h.device()->getActiveInputChannels(), juce::BigInteger (2)) << "the second input chosen";
    EXPECT_GT (h.play(), 0.01f);

    h.loseServer();
    EXPECT_EQ (h.changes, 1);
    EXPECT_EQ (h.holder->startRecording (juce::File::getSpecialLocation (juce::File::tempDirectory)),
               "No active audio device is available.");

    h.expectBackAsItWas ("JACK");

    EXPECT_EQ (ProcessorAccess::sampleRate (h.processor()), 48000.0) << "prepared again";
    EXPECT_GT (h.play(), 0.01f);
    EXPECT_GT (h.processor().processedSamples.load(), 0);

    // The watcher is idle again and takes the next loss as the first.
    const auto probesBack = h.probes->load();
    h.loseServer();
    EXPECT_EQ (h.changes, 3);
    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return ! h.watch().isDeviceGone(); }));
    EXPECT_GT (h.probes->load(), probesBack);
    EXPECT_GT (h.play(), 0.01f);
}

TEST (DeviceWatch, ChoosingTheDeviceAgainWorksWhileTheServerSeemsGone)
{
    WatchedHolder h;
    h.loseServer();

    // The user picks the device while the probe has not seen the server yet (it never does here).
    auto setup = h.holder->deviceManager.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = "system";
    EXPECT_EQ (h.holder->deviceManager.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_NE (h.device(), nullptr);
    EXPECT_TRUE (h.device()->isOpen());

    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return ! h.watch().isDeviceGone(); }));
    EXPECT_EQ (h.changes, 2);
    EXPECT_GT (h.play(), 0.01f);
}

/** Runs the message loop until what was posted before has been handled. */
bool drainMessages()
{
    auto drained = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([drained] { *drained = true; });
    return pumpMessagesUntil ([&] { return drained->load(); });
}

/** A fake JACK driver whose devices are made only once the test lets go (a server slow to take a
    new client): a device chosen on it is still opening until then. */
struct SlowJackDriver : FakeAudioDeviceType
{
    SlowJackDriver() : FakeAudioDeviceType ("JACK", { { "system", {} } }) {}

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        letGo->wait (30000);
        return FakeAudioDeviceType::createDevice (outputName, inputName);
    }

    const std::shared_ptr<juce::WaitableEvent> letGo = std::make_shared<juce::WaitableEvent> (true);
};

/** A holder playing the ALSA card "Fake Device" beside a JACK server on the slow driver, with the
    settings page over it; the watch's probe hears the card once the test says so. */
struct CardBesideSlowJack
{
    CardBesideSlowJack()
    {
        using namespace juce::gravlok_standalone;
        auto driver = std::make_unique<SlowJackDriver>();
        jackDriver = driver.get();
        letGo = jackDriver->letGo;
        auto jack = std::make_unique<JackDeviceType> (std::move (driver), server);
        jack->scanForDevices();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return jack->getDeviceNames (false).contains ("system"); }));

        settings.setValue (preferredDriverKey, "ALSA");
        holder = makeHolder (&settings, alsaAndJack (std::move (jack)));
        holder->getDeviceWatch().setProbe ([answers = cardAnswers] { return DeviceWatch::ProbeResult { answers->load(), {}, {} }; });
        card = std::make_unique<juce::gravlok_standalone::StandaloneSettingsComponent> (*holder, 1, 2);
    }

    ~CardBesideSlowJack()
    {
        letGo->signal();
        card = nullptr;
        holder = nullptr;
        EXPECT_TRUE (pumpMessagesUntil ([this] { return ! server.isAsking(); }));
    }

    juce::gravlok_standalone::JackServerRead server { []
    {
        using juce::gravlok_standalone::JackServerRead;
        return JackServerRead::Answer (JackServerRead::Ports { { "system:capture_1", true, true, true }, { "system:playback_1", false, true, true } });
    } };
    SlowJackDriver* jackDriver = nullptr;
    std::shared_ptr<juce::WaitableEvent> letGo;
    std::shared_ptr<std::atomic<bool>> cardAnswers = std::make_shared<std::atomic<bool>> (false);
    juce::PropertySet settings;
    std::unique_ptr<OrvStandalonePluginHolder> holder;
    std::unique_ptr<juce::gravlok_standalone::StandaloneSettingsComponent> card;
};

// The card lost, the player picks JACK on the settings page, whose device is still opening when
// the card answers again: the watch neither closes the pick nor opens the card, and the pick
// plays once open and stays, also over a round of the list follower.
TEST (DeviceWatch, ThePlayersPickAfterALossIsNeverClosedByTheWatch)
{
    using namespace juce::gravlok_standalone;
    CardBesideSlowJack s;
    auto& devices = s.holder->deviceManager;
    auto& watch = s.holder->getDeviceWatch();
    ASSERT_EQ (devices.getCurrentAudioDeviceType(), "ALSA");
    ASSERT_NE (currentFakeDevice (devices), nullptr);

    currentFakeDevice (devices)->failLikeAlsa ("Reading from the device failed: No such device");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return watch.isDeviceGone() && devices.getCurrentAudioDevice() == nullptr; }));

    s.card->getSelector().getDriverTypeBox().setSelectedId (2, juce::sendNotificationSync);   // "JACK"
    auto* pick = devices.getCurrentAudioDevice();
    ASSERT_NE (pick, nullptr);
    ASSERT_TRUE (JackDeviceType::isStillOpening (*pick));

    const auto startsAtPick = watch.getActivity().starts.load();
    s.cardAnswers->store (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! watch.isDeviceGone() || watch.getActivity().starts.load() != startsAtPick; }));
    EXPECT_EQ (watch.getActivity().starts.load(), startsAtPick) << "a device started before the pick opened: the card again";
    EXPECT_EQ (devices.getCurrentAudioDevice(), pick) << "the pick was closed";
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");

    s.letGo->signal();
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        auto* device = devices.getCurrentAudioDevice();
        return device != nullptr && device->isPlaying() && ! JackDeviceType::isStillOpening (*device) && s.jackDriver->lastMade.load() != nullptr;
    }));
    EXPECT_EQ (devices.getCurrentAudioDevice(), pick);
    EXPECT_TRUE (deliverPeriod (s.jackDriver->lastMade.load()));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return readChosenDevice (s.settings.getXmlValue (audioSetupKey).get()) == ChosenDevice { "JACK", "system", "system" }; }));

    s.holder->getDeviceListFollower().check();
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (devices.getCurrentAudioDevice(), pick);
    EXPECT_EQ (watch.getPhase(), Phase::watching);
}

// JACK stops and starts the device on every connection, and the manager closes it: neither is a loss.
TEST (DeviceWatch, StopsThatKeepTheServerAreNoLoss)
{
    WatchedHolder h;
    h.device()->switchInputsLikeJack ({});
    h.holder->deviceManager.closeAudioDevice();

    ASSERT_TRUE (drainMessages());

    EXPECT_EQ (h.watch().getPhase(), Phase::watching);
    EXPECT_EQ (h.changes, 0);
    EXPECT_EQ (h.probes->load(), 0);
}
//==============================================================================
/** A take of the holder in a folder of its own, and the messages it ends with. */
struct WatchedTake
{
    explicit WatchedTake (WatchedHolder& h)
    {
        folder.getFile().createDirectory();
        h.holder->onRecordingError = [list = errors] (const juce::String& message, int) { list->add (message); };
        EXPECT_EQ (h.holder->startRecording (folder.getFile()), juce::String());
    }

    /** The seconds of the take's DI file. */
    double diSeconds() const
    {
        juce::WavAudioFormat wav;
        const std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (juce::gravlok_standalone::TakeRecorder::diFileFor (folder.getFile(), 1).createInputStream().release(), true));
        return reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : -1.0;
    }

    /** What ended the take: its one message, before a note of audio it lacked (a loaded machine
        may lose some before the device does). */
    juce::String ending() const
    {
        return errors->size() == 1 ? (*errors)[0].upToFirstOccurrenceOf ("\n\nTake 1 was saved.", false, false)
                                   : errors->joinIntoString ("|");
    }

    juce::TemporaryFile folder;
    std::shared_ptr<juce::StringArray> errors = std::make_shared<juce::StringArray>();
};

/** Delivers through the holder's device, in blocks of silence, the audio due by each moment
    (seconds of audio by wall-clock seconds since the call), pumping messages, until done or
    maxSeconds; returns the seconds it ran. */
double driveAtPace (WatchedHolder& h, const std::function<double (double)>& audioDueAt,
                    const std::function<bool()>& done, double maxSeconds)
{
    const std::vector<float> silence ((size_t) testBlockSize);
    const float* ins[] = { silence.data() };
    std::vector<float> l ((size_t) testBlockSize), r ((size_t) testBlockSize);
    float* outs[] = { l.data(), r.data() };
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto wallSecondsNow = [start] { return (juce::Time::getMillisecondCounterHiRes() - start) * 0.001; };
    juce::int64 delivered = 0;

    for (auto t = 0.0; t < maxSeconds && ! done() && h.device() != nullptr; t = wallSecondsNow())
    {
        for (const auto due = (juce::int64) (audioDueAt (t) * testSampleRate); delivered + testBlockSize <= due; delivered += testBlockSize)
            h.device()->process (ins, 1, outs, 2, testBlockSize);

        pumpMessages (5);
    }

    return wallSecondsNow();
}

// A desktop's sound server held for half a second just as REC is pressed: what it owes comes at
// once after the take began. That is no device running ahead: the take goes on, and lost nothing.
TEST (DeviceWatch, AStallAsRecIsPressedNeverEndsTheTake)
{
    WatchedHolder h ("ALSA");
    h.holder->stopPlaying();   // the driver's pace alone, in any build: no processor
    const auto realTime = [] (double t) { return t; };
    driveAtPace (h, realTime, [] { return false; }, juce::gravlok_standalone::DeviceClock::provenSeconds + 1.0);

    constexpr double stallSeconds = 0.5;
    driveAtPace (h, [] (double) { return 0.0; }, [] { return false; }, stallSeconds / 2);
    WatchedTake take (h);
    driveAtPace (h, [] (double) { return 0.0; }, [] { return false; }, stallSeconds / 2);
    driveAtPace (h, [] (double t) { return t + stallSeconds; }, [&] { return ! h.holder->isRecording(); }, 3.0);

    EXPECT_TRUE (h.holder->isRecording());
    EXPECT_TRUE (take.errors->isEmpty()) << take.errors->joinIntoString ("|");
    EXPECT_FALSE (h.watch().isDeviceGone());
    ASSERT_TRUE (stopTake (*h.holder));
    EXPECT_TRUE (take.errors->isEmpty()) << "nothing lost: " << take.errors->joinIntoString ("|");
    EXPECT_GT (take.diSeconds(), 3.0);
}

// A buffer too small for its sound server: the device delivers half of real time. It is said to
// run slower than real time and stays open; a take on it goes on, telling while it runs and as it
// ends about how much it lost, which is left out of its files.
TEST (DeviceWatch, AnAlsaDeviceAtHalfSpeedIsSaidToRunSlowAndItsTakeTellsWhatItLost)
{
    WatchedHolder h ("ALSA");
    h.holder->stopPlaying();
    auto clockChanges = std::make_shared<int> (0);
    h.watch().onClockChanged = [clockChanges] { ++*clockChanges; };
    auto toldWhileRunning = std::make_shared<juce::gravlok_standalone::TakeRecorder::DeviceLoss>();
    h.holder->onTakeLossChanged = [toldWhileRunning] (const auto& loss) { *toldWhileRunning = loss; };
    WatchedTake take (h);

    const auto ran = driveAtPace (h, [] (double t) { return t * 0.5; }, [&]
    {
        return toldWhileRunning->seconds >= 1.0 && h.watch().getClockVerdict() == juce::gravlok_standalone::DeviceClock::Verdict::runsBehind;
    }, 30.0);

    EXPECT_EQ (h.watch().getClockVerdict(), juce::gravlok_standalone::DeviceClock::Verdict::runsBehind) << "after " << ran << " s";

    // This thread is the program's audio thread too: on a loaded machine its own callbacks overrun,
    // which is the program's evidence beside the device's (weighed against what the watch's clock
    // wrote off, often less than the take lacks). Mixed, no side is named, never the program.
    const auto side = h.watch().getBehindSide();
    const auto programLate = h.watch().getActivity().programLate.load();

    if (programLate < 0.02)
        EXPECT_EQ (side, juce::gravlok_standalone::LossVerdict::Side::device) << "the device's own pace";
    else
        EXPECT_TRUE (side == juce::gravlok_standalone::LossVerdict::Side::device || side == juce::gravlok_standalone::LossVerdict::Side::none)
            << "the program's callbacks overran " << programLate << " s";

    EXPECT_EQ (*clockChanges, 1);
    EXPECT_GE (toldWhileRunning->seconds, 1.0) << "after " << ran << " s";
    EXPECT_FALSE (h.watch().isDeviceGone());
    EXPECT_EQ (h.changes, 0);
    ASSERT_TRUE (h.holder->isRecording());
    EXPECT_TRUE (take.errors->isEmpty()) << take.errors->joinIntoString ("|");

    h.holder->stopRecording (true, {});
    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return ! take.errors->isEmpty(); }));
    ASSERT_EQ (take.errors->size(), 1);
    const auto& told = (*take.errors)[0];
    const auto devicesWords = told.startsWith ("Take 1 was saved. The audio device or its sound server did not deliver in time, so the take lacks about ")
                           && told.contains ("larger buffer size");

    // The take weighs its gaps on the same evidence: mixed, it tells the amount alone.
    if (const auto lateAtEnd = h.watch().getActivity().programLate.load(); lateAtEnd < 0.02)
        EXPECT_TRUE (devicesWords) << told;
    else
        EXPECT_TRUE (devicesWords || told.startsWith ("Take 1 was saved. The take lacks about "))
            << told << " (the program's callbacks overran " << lateAtEnd << " s)";

    // About half the time it ran is missing from the take, and about that much is told.
    const auto seconds = told.fromFirstOccurrenceOf ("about ", false, false).upToFirstOccurrenceOf (" s ", false, false).getDoubleValue();
    EXPECT_LT (take.diSeconds(), ran * 0.6);
    EXPECT_NEAR (seconds, ran - take.diSeconds(), 1.0) << told << " after " << ran << " s";
}

// Dropouts the ALSA driver counts (xruns) that the take does not lack are no loss of it: nothing
// is told while it runs or as it ends.
TEST (DeviceWatch, DropoutsThatLoseNothingOfTheTakeAreNotTold)
{
    WatchedHolder h ("ALSA");
    h.holder->stopPlaying();
    const auto realTime = [] (double t) { return t; };
    auto told = std::make_shared<juce::gravlok_standalone::TakeRecorder::DeviceLoss>();
    h.holder->onTakeLossChanged = [told] (const auto& loss) { if (loss.isTold()) *told = loss; };
    WatchedTake take (h);
    driveAtPace (h, realTime, [] { return false; }, 0.5);

    h.device()->addXRuns (3);
    driveAtPace (h, realTime, [] { return false; }, 1.5);
    EXPECT_FALSE (told->isTold()) << told->describe();
    EXPECT_TRUE (h.holder->isRecording());

    ASSERT_TRUE (stopTake (*h.holder));
    EXPECT_TRUE (take.errors->isEmpty()) << take.errors->joinIntoString ("|");
}

// A device that runs twice too fast from its start (it never kept time) is said to, and stays
// open; a take on it keeps nothing beyond real time and ends saying why.
TEST (DeviceWatch, AnAlsaDeviceAtTwiceSpeedFromTheStartIsSaidToRunFast)
{
    WatchedHolder h ("ALSA");
    h.holder->stopPlaying();
    const auto twice = [] (double t) { return t * 2.0; };
    driveAtPace (h, twice, [&] { return h.watch().getClockVerdict() == juce::gravlok_standalone::DeviceClock::Verdict::runsAhead; }, 10.0);
    EXPECT_EQ (h.watch().getClockVerdict(), juce::gravlok_standalone::DeviceClock::Verdict::runsAhead);
    EXPECT_FALSE (h.watch().isDeviceGone());

    WatchedTake take (h);
    driveAtPace (h, twice, [&] { return ! take.errors->isEmpty(); }, 10.0);
    EXPECT_EQ (take.errors->joinIntoString ("|"), OrvStandalonePluginHolder::recordingRanAheadMessage);
    EXPECT_FALSE (h.watch().isDeviceGone());
}

// The framework's ALSA device whose read or write fails for good ends its thread: no callback
// comes any more, and the device still says it plays.
TEST (DeviceWatch, AnAlsaDeviceThatStopsCallingBackIsClosedAndTakenBackAsItWas)
{
    WatchedHolder h ("ALSA");
    WatchedTake take (h);
    EXPECT_GT (h.play(), 0.01f);

    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return h.watch().isDeviceGone(); })) << "never noticed";
    EXPECT_FALSE (h.watch().isJackServerGone());
    EXPECT_EQ (h.holder->deviceManager.getCurrentAudioDevice(), nullptr) << "closed";
    EXPECT_EQ (h.changes, 1);
    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return ! take.errors->isEmpty() && ! h.holder->isRecording(); }));
    EXPECT_EQ (take.ending(), OrvStandalonePluginHolder::recordingDeviceStoppedMessage);

    h.expectBackAsItWas ("ALSA");
    EXPECT_GT (h.play(), 0.01f);
}

// A device whose stream fails for good says so from its thread: the take ends whole while the device
// is still open, then the device is closed, long before its silence would tell.
TEST (DeviceWatch, ADeviceThatReportsAFailureEndsItsTakeThenClosesAndComesBack)
{
    WatchedHolder h ("ALSA");
    WatchedTake take (h);
    EXPECT_GT (h.play(), 0.01f);

    auto& watch = h.watch();
    auto deviceOpenAtLoss = std::make_shared<bool> (false), recordingAtClose = std::make_shared<bool> (true);
    watch.onDeviceLost = [&h, deviceOpenAtLoss, recordingAtClose, endTake = watch.onDeviceLost]
    {
        *deviceOpenAtLoss = h.device() != nullptr && h.device()->isOpen();
        endTake();
        *recordingAtClose = h.holder->isRecording();
    };

    const auto failedAt = juce::Time::getMillisecondCounterHiRes();
    h.device()->failLikeAlsa ("Writing to the device failed: No such device");
    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return watch.isDeviceGone(); }));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - failedAt, 1000.0 * juce::gravlok_standalone::DeviceClock::stoppedSeconds)
        << "told, not waited out";
    EXPECT_TRUE (*deviceOpenAtLoss) << "the take ends before the device is closed";
    EXPECT_FALSE (*recordingAtClose);
    EXPECT_EQ (h.holder->deviceManager.getCurrentAudioDevice(), nullptr) << "closed";
    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return ! take.errors->isEmpty(); }));
    EXPECT_EQ (take.ending(), OrvStandalonePluginHolder::recordingDeviceLostMessage);
    EXPECT_GT (take.diSeconds(), 0.0);

    h.expectBackAsItWas ("ALSA");
    EXPECT_GT (h.play(), 0.01f);
}

// A desktop's sound server that pauses for 2.5 s now and then: the ALSA device on its plug-in
// falls behind and then delivers what it owes at four times real time. It works: its take goes
// on with all of it, it stays open, and it is never said to deliver nothing.
TEST (DeviceWatch, AnAlsaDeviceThatStallsAndCatchesUpKeepsItsTake)
{
    WatchedHolder h ("ALSA");
    h.holder->stopPlaying();   // the driver's pace alone, in any build: no processor
    WatchedTake take (h);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto wallSecondsNow = [start] { return (juce::Time::getMillisecondCounterHiRes() - start) * 0.001; };

    // The second stall spans the end of the take clock's first span.
    constexpr double stalls[] = { 1.0, 8.0, 15.0 }, stallSeconds = 2.5, catchUp = 4.0, runSeconds = 19.0;
    const auto audioDueAt = [&] (double t)
    {
        auto behind = 0.0;

        for (const auto at : stalls)
            behind += juce::jlimit (0.0, stallSeconds, juce::jmin (t - at, stallSeconds - (catchUp - 1.0) * (t - at - stallSeconds)));

        return t - behind;
    };

    const std::vector<float> silence ((size_t) testBlockSize);
    const float* ins[] = { silence.data() };
    std::vector<float> l ((size_t) testBlockSize), r ((size_t) testBlockSize);
    float* outs[] = { l.data(), r.data() };
    juce::int64 delivered = 0;
    auto silentSeen = false;

    for (auto t = 0.0; t < runSeconds && h.holder->isRecording() && ! h.watch().isDeviceGone(); t = wallSecondsNow())
    {
        for (const auto due = (juce::int64) (audioDueAt (t) * testSampleRate); delivered + testBlockSize <= due; delivered += testBlockSize)
            h.device()->process (ins, 1, outs, 2, testBlockSize);

        pumpMessages (5);
        silentSeen = silentSeen || h.watch().isSilent();
    }

    const auto wallSeconds = wallSecondsNow();
    EXPECT_FALSE (silentSeen) << "a device held a few seconds was said to deliver nothing";
    EXPECT_FALSE (h.watch().isDeviceGone()) << "closed after " << wallSeconds << " s";
    EXPECT_EQ (h.changes, 0);
    EXPECT_TRUE (h.holder->isRecording()) << "the take ended after " << wallSeconds << " s";
    EXPECT_TRUE (take.errors->isEmpty()) << take.errors->joinIntoString ("|");

    ASSERT_TRUE (stopTake (*h.holder));
    const auto slack = juce::gravlok_standalone::DeviceClock::slackSeconds (testSampleRate, testBlockSize);
    EXPECT_GT (take.diSeconds(), runSeconds - 1.0) << "what the device owed is in the take";
    EXPECT_LE (take.diSeconds(), wallSeconds + slack);
}

// The framework's ALSA device whose wait fails at once (its sound server went away) calls back as
// fast as it can once it did in real time: the take keeps only what came in real time, and the
// device is closed.
TEST (DeviceWatch, AnAlsaDeviceThatRunsFreeIsClosedAndItsTakeHoldsOnlyRealTime)
{
    WatchedHolder h ("ALSA");
    h.holder->stopPlaying();   // the driver's pace alone, in any build: no processor
    const auto start = juce::Time::getMillisecondCounterHiRes();
    WatchedTake take (h);

    const std::vector<float> silence ((size_t) testBlockSize);
    const float* ins[] = { silence.data() };
    std::vector<float> l ((size_t) testBlockSize), r ((size_t) testBlockSize);
    float* outs[] = { l.data(), r.data() };
    const auto wallSecondsNow = [start] { return (juce::Time::getMillisecondCounterHiRes() - start) * 0.001; };
    auto blocks = 0;

    // Real time for a while (it worked), then about five times real time, for at most 30 s.
    const auto workedSeconds = juce::gravlok_standalone::DeviceClock::provenSeconds + 1.5;

    while (! h.watch().isDeviceGone() && wallSecondsNow() < 30.0)
    {
        const auto speed = wallSecondsNow() < workedSeconds ? 1.0 : 5.0;

        for (int b = 0; b < 16; ++b, ++blocks)
            h.device()->process (ins, 1, outs, 2, testBlockSize);

        pumpMessages ((int) (1000.0 * 16 * testBlockSize / testSampleRate / speed));
    }

    const auto wallSeconds = wallSecondsNow();
    ASSERT_TRUE (h.watch().isDeviceGone()) << blocks * testBlockSize / testSampleRate << " s of audio in " << wallSeconds << " s";
    EXPECT_EQ (h.holder->deviceManager.getCurrentAudioDevice(), nullptr) << "closed";
    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return ! take.errors->isEmpty() && ! h.holder->isRecording(); }));
    EXPECT_EQ (take.errors->joinIntoString ("|"), OrvStandalonePluginHolder::recordingRanAheadMessage) << "what happened, named";

    const auto slack = juce::gravlok_standalone::DeviceClock::slackSeconds (testSampleRate, testBlockSize);
    EXPECT_GT (take.diSeconds(), 0.0);
    EXPECT_LE (take.diSeconds(), wallSeconds + slack + testBlockSize / testSampleRate)
        << blocks * testBlockSize / testSampleRate << " s of audio came in " << wallSeconds << " s";
}
} // namespace

namespace
{
/** The seconds told in "... about 1.4 s of audio ..." (-1: none). */
double toldSeconds (const juce::String& text)
{
    return text.contains ("about ") ? text.fromFirstOccurrenceOf ("about ", false, false).upToFirstOccurrenceOf (" s ", false, false).getDoubleValue()
                                    : -1.0;
}

// A card that stops delivering for 1.42 s and loses that audio: the take lacks it, and tells about
// as much within seconds while it runs, and as it ends, within a tenth.
TEST (DeviceWatch, TheSecondsToldAreWhatTheTakeLacksWithinATenth)
{
    WatchedHolder h ("ALSA");
    h.holder->stopPlaying();
    auto toldWhileRunning = std::make_shared<juce::gravlok_standalone::TakeRecorder::DeviceLoss>();
    h.holder->onTakeLossChanged = [toldWhileRunning] (const auto& loss) { *toldWhileRunning = loss; };
    WatchedTake take (h);

    constexpr double stallAt = 1.5, stallSeconds = 1.42;
    const auto ran = driveAtPace (h, [] (double t) { return t < stallAt ? t : t < stallAt + stallSeconds ? stallAt : t - stallSeconds; },
                                  [] { return false; }, stallAt + stallSeconds + 3.0);
    EXPECT_NEAR (toldWhileRunning->seconds, stallSeconds, 0.1 * stallSeconds) << "after " << ran << " s";
    EXPECT_EQ (toldWhileRunning->side, juce::gravlok_standalone::LossVerdict::Side::device);
    ASSERT_TRUE (h.holder->isRecording());

    h.holder->stopRecording (true, {});
    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return ! take.errors->isEmpty(); }));
    const auto& told = (*take.errors)[0];
    EXPECT_TRUE (told.startsWith ("Take 1 was saved. The audio device or its sound server did not deliver in time, so the take lacks about ")) << told;
    EXPECT_NEAR (toldSeconds (told), stallSeconds, 0.1 * stallSeconds) << told;
    EXPECT_NEAR (toldSeconds (told), ran - take.diSeconds(), 0.1 * stallSeconds) << told << " after " << ran << " s";
}

// A stall whose audio was lost 1.7 s before REC, then a take that loses nothing, long enough for
// the clocks to settle the stall in their spans: nothing is told.
TEST (DeviceWatch, ALossBeforeRecIsNeverTheTakes)
{
    WatchedHolder h ("ALSA");
    h.holder->stopPlaying();
    auto toldWhileRunning = std::make_shared<juce::gravlok_standalone::TakeRecorder::DeviceLoss>();
    h.holder->onTakeLossChanged = [toldWhileRunning] (const auto& loss) { if (loss.isTold()) *toldWhileRunning = loss; };

    constexpr double stallAt = 1.0, stallSeconds = 2.0;
    const auto delivered = [] (double t) { return t < stallAt ? t : t < stallAt + stallSeconds ? stallAt : t - stallSeconds; };
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto secondsSinceStart = [start] { return (juce::Time::getMillisecondCounterHiRes() - start) * 0.001; };
    driveAtPace (h, delivered, [] { return false; }, stallAt + stallSeconds + 1.7);

    WatchedTake take (h);
    const auto offset = secondsSinceStart();
    driveAtPace (h, [&] (double t) { return delivered (t + offset) - delivered (offset); }, [&] { return ! h.holder->isRecording(); },
                 2.0 * juce::gravlok_standalone::DeviceClock::spanSeconds + 1.0);
    ASSERT_TRUE (h.holder->isRecording());
    EXPECT_FALSE (toldWhileRunning->isTold()) << toldWhileRunning->describe();

    ASSERT_TRUE (stopTake (*h.holder));
    EXPECT_TRUE (take.errors->isEmpty()) << take.errors->joinIntoString ("|");
}

/** Runs the device's callbacks on a thread of their own at real pace, as a card's driver does: a
    callback that returns late finds the audio of its lateness lost (the card overran). */
struct PacedDevice
{
    explicit PacedDevice (WatchedHolder& h) : thread ([this, &h]
    {
        const std::vector<float> silence ((size_t) testBlockSize);
        const float* ins[] = { silence.data() };
        std::vector<float> l ((size_t) testBlockSize), r ((size_t) testBlockSize);
        float* outs[] = { l.data(), r.data() };
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::int64 delivered = 0;
        auto* device = h.device();

        while (! stop.load())
        {
            const auto due = (juce::int64) ((juce::Time::getMillisecondCounterHiRes() - start) * 0.001 * testSampleRate);
            delivered = juce::jmax (delivered, due - 4 * testBlockSize);

            for (; delivered + testBlockSize <= due; delivered += testBlockSize)
                device->process (ins, 1, outs, 2, testBlockSize);

            juce::Thread::sleep (1);
        }
    }) {}

    ~PacedDevice()
    {
        stop = true;
        thread.join();
    }

    std::atomic<bool> stop { false };
    std::thread thread;
};

// The program's own callback held for 3.5 s (the processor blocked) while the card keeps time: no
// device stopped, nothing closed, the take goes on, and what it lost is told as the program's.
TEST (DeviceWatch, TheProgramsOwnStallIsToldAsTheProgramsAndEndsNoTake)
{
    testsupport::LayoutTestHost bare;   // a processor that costs nothing, in any build
    WatchedHolder h ("ALSA");
    h.holder->player.setProcessor (&bare);
    WatchedTake take (h);
    auto silentSeen = false;
    std::optional<PacedDevice> paced;
    paced.emplace (h);
    pumpMessages (1500);

    constexpr double stallSeconds = 3.5;
    std::atomic<bool> held { false };
    std::thread blocker ([&]
    {
        const juce::ScopedLock sl (bare.getCallbackLock());
        held = true;
        juce::Thread::sleep (juce::roundToInt (stallSeconds * 1000));
    });

    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return held.load(); }));

    for (const auto end = juce::Time::getMillisecondCounter() + juce::roundToInt ((stallSeconds + 2.0) * 1000);
         juce::Time::getMillisecondCounter() < end;)
    {
        pumpMessages (10);
        silentSeen = silentSeen || h.watch().isSilent();
    }

    blocker.join();
    EXPECT_FALSE (silentSeen) << "the device waited on the program";
    EXPECT_FALSE (h.watch().isDeviceGone());
    EXPECT_TRUE (h.holder->isRecording());
    EXPECT_TRUE (take.errors->isEmpty()) << take.errors->joinIntoString ("|");

    h.holder->stopRecording (true, {});
    paced.reset();
    ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return ! take.errors->isEmpty(); }));
    const auto& told = (*take.errors)[0];
    EXPECT_TRUE (told.startsWith ("Take 1 was saved. The program could not keep up, so the take lacks about ")) << told;
    EXPECT_NEAR (toldSeconds (told), stallSeconds, 0.1 * stallSeconds) << told;
}

// A device that opens and plays but never calls back (hung, suspended, a stream never linked) is
// said to deliver nothing within 3 s, long before it is given up; once audio comes, no more.
TEST (DeviceWatch, AnOpenDeviceThatDeliversNothingIsSaidToWithinThreeSeconds)
{
    for (const auto* driver : { "ALSA", "JACK" })
    {
        WatchedHolder h (driver);
        const auto start = juce::Time::getMillisecondCounterHiRes();   // the device started a moment ago
        auto changes = std::make_shared<int> (0);
        h.watch().onClockChanged = [changes] { ++*changes; };

        ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return h.watch().isSilent(); })) << driver;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0) << driver;
        EXPECT_FALSE (h.watch().isDeviceGone()) << driver;
        EXPECT_EQ (*changes, 1) << driver;

        h.play();
        ASSERT_TRUE (WatchedHolder::waitUntil ([&] { return ! h.watch().isSilent(); })) << driver;
        EXPECT_EQ (*changes, 2) << driver;
    }
}
} // namespace

namespace
{
// The program's own callbacks held most of the time (a machine too loaded for it) while the card
// keeps time: what is lost is the program's, and the watch says so, not that the device is slow.
TEST (DeviceWatch, AProgramSlowerThanRealTimeIsNoSlowDevice)
{
    testsupport::LayoutTestHost bare;   // a processor that costs nothing, in any build
    WatchedHolder h ("ALSA");
    h.holder->player.setProcessor (&bare);
    std::atomic<bool> stopBlocking { false };
    std::thread blocker ([&]
    {
        while (! stopBlocking.load())
        {
            {
                const juce::ScopedLock sl (bare.getCallbackLock());
                juce::Thread::sleep (40);
            }

            juce::Thread::sleep (10);
        }
    });

    {
        PacedDevice paced (h);
        EXPECT_TRUE (WatchedHolder::waitUntil ([&] { return h.watch().getClockVerdict() == juce::gravlok_standalone::DeviceClock::Verdict::runsBehind; }));
        EXPECT_EQ (h.watch().getBehindSide(), juce::gravlok_standalone::LossVerdict::Side::programLate);
        EXPECT_FALSE (h.watch().isDeviceGone());
        stopBlocking = true;
    }

    blocker.join();
}
} // namespace
