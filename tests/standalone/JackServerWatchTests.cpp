/*
 * Drives the loss and recovery of a JACK server without a real one. The first two tests call the
 * watcher's decision functions directly, with tables of phases and probe results. The others build
 * a JackHolder, whose fake device loses its server on request and whose probe answers from a flag
 * the test sets. What the holder does in response arrives through the message loop, so the tests
 * pump that loop until a condition holds before they check anything.
 */
#include "HolderTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "standalone/JackServerWatch.h"

#include <atomic>

// The JACK server going away and coming back: the watcher's phases, when a probe counts as the
// server being back, and a holder on a fake JACK driver whose device loses its server the way the
// framework's does, taken back as it was.
namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::JackServerWatch;
using ProcessorAccess = GravlokAudioProcessorTestAccess;
using Phase = JackServerWatch::Phase;
using Event = JackServerWatch::Event;

TEST (JackServerWatch, PhasesFollowTheEvents)
{
    struct Case { Phase from; Event event; Phase to; };

    // A full recovery runs watching, lost, probing, back, watching. The rows that keep their phase
    // matter as well: a tick while probing does not move on, and an answer that comes while merely
    // lost is ignored. A device found working ends the loss from lost or probing without passing
    // through back.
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
        EXPECT_EQ (JackServerWatch::next (c.from, c.event), c.to) << (int) c.from << " on " << (int) c.event;
}

TEST (JackServerWatch, TheServerIsBackWithTheLostClientsOrAfterTheGrace)
{
    juce::AudioDeviceManager::AudioDeviceSetup lost;
    // The two names differ, so each has to be found in its own list; a match among the inputs says
    // nothing about playback.
    lost.inputDeviceName = "system";
    lost.outputDeviceName = "Built-in Audio";

    const JackServerWatch::ProbeResult silent;
    const JackServerWatch::ProbeResult both { true, { "system", "tone" }, { "Built-in Audio" } };
    const JackServerWatch::ProbeResult noPlayback { true, { "system" }, {} };
    const JackServerWatch::ProbeResult others { true, { "Midi-Bridge" }, { "Midi-Bridge" } };

    struct Case { const char* what; const JackServerWatch::ProbeResult& probe; int answeredBefore; Event expected; };

    // The count covers earlier answers only and the probe being judged adds one. With graceProbes
    // - 1 before it, this answer completes the grace; with graceProbes - 2 it is one short. A
    // probe without an answer is silent whatever the count.
    const Case cases[] = {
        { "no server", silent, 0, Event::serverSilent },
        { "no server after many answers", silent, 10, Event::serverSilent },
        { "both clients listed", both, 0, Event::serverAnswered },
        { "the playback client not yet listed", noPlayback, 0, Event::serverSilent },
        { "other clients only", others, JackServerWatch::graceProbes - 2, Event::serverSilent },
        { "other clients only, grace over", others, JackServerWatch::graceProbes - 1, Event::serverAnswered },
    };

    for (const auto& c : cases)
        EXPECT_EQ (JackServerWatch::judgeProbe (c.probe, lost, c.answeredBefore), c.expected) << c.what;

    // An empty setup names no device to wait for, so the very first answer is enough.
    EXPECT_EQ (JackServerWatch::judgeProbe (others, {}, 0), Event::serverAnswered) << "a setup without devices needs none";
}

//==============================================================================
/** A live holder on a fake JACK driver with one device, "system", reading its second input;
    its probe answers as the test says. */
struct JackHolder
{
    JackHolder()
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        types.push_back (std::make_unique<FakeAudioDeviceType> ("JACK", FakeAudioDeviceType::Devices { { "system", {} } }));
        const auto setup = preferredSetup();
        holder = std::make_unique<OrvStandalonePluginHolder> (&settings, false, juce::String(), &setup,
                                                              juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                                              std::move (types));
        // Goes before the configuring call, which is handed the same settings and is expected to
        // open the device on this input.
        juce::gravlok_standalone::rememberInputChannel (holder->deviceManager, &settings, "In 2");
        juce::gravlok_standalone::configureStandaloneAudioDevice (holder->deviceManager, &settings, 1, 2);

        // Captures the shared pointers by value rather than this, so a probe that outlasts the
        // JackHolder still has a live flag and counter. Both are atomic, which lets the probe run
        // on another thread.
        watch().setProbe ([up = serverUp, count = probes]
        {
            ++*count;
            return JackServerWatch::ProbeResult { up->load(), { "system" }, { "system" } };
        });
        watch().onServerGoneChanged = [this] { ++changes; };

        holder->shouldMuteInput = false;
        holder->valueChanged (holder->shouldMuteInput);   // its listener waits for the message loop
        ProcessorAccess::timerTick (processor());
    }

    JackServerWatch& watch() const { return holder->getJackServerWatch(); }
    // Looked up on each call because a loss removes the manager's device and reopening makes
    // another; a pointer kept across a loss would dangle.
    FakeAudioDevice* device() const { return currentFakeDevice (holder->deviceManager); }
    GravlokAudioProcessor& processor() const { return *dynamic_cast<GravlokAudioProcessor*> (holder->processor.get()); }

    /** Runs the message loop until the condition holds, for at most 30 s. */
    static bool waitUntil (const std::function<bool()>& condition)
    {
        for (const auto deadline = juce::Time::getMillisecondCounter() + 30000;
             ! condition() && juce::Time::getMillisecondCounter() < deadline;)
            pumpMessages (10);

        // Tested once more because the last round of messages may have met the condition just as
        // the time ran out. The condition is called many times, so it must not change what it
        // tests.
        return condition();
    }

    /** The server shuts down; the holder sees the loss and drops the dead device. */
    void loseServer()
    {
        device()->loseServerLikeJack();
        // Waits for both signs, as a test that went on after the first could still find the dead
        // device in place.
        ASSERT_TRUE (waitUntil ([this] { return watch().isServerGone() && holder->deviceManager.getCurrentAudioDevice() == nullptr; }));
    }

    /** A few cycles of a tone through the device; the loudest output sample. */
    float play()
    {
        const auto input = exactSine (testBlockSize, 220.0);
        // One pointer is enough although the second input is in use: JUCE hands a callback the
        // active channels only, so In 2 arrives at index 0.
        const float* ins[] = { input.data() };
        std::vector<float> l ((size_t) testBlockSize), r ((size_t) testBlockSize);
        float* outs[] = { l.data(), r.data() };
        auto peak = 0.0f;

        // The loudest sample of all 64 blocks counts, so a quiet start does not matter.
        // findMaximum gives the largest signed value, which will do for a tone that swings both
        // ways.
        for (int b = 0; b < 64; ++b)
        {
            EXPECT_TRUE (device()->process (ins, 1, outs, 2, testBlockSize));

            for (auto* out : outs)
                peak = juce::jmax (peak, juce::FloatVectorOperations::findMaximum (out, testBlockSize));
        }

        return peak;
    }

    // Declared before the holder, which is given a pointer to it: members are destroyed in reverse
    // order, so the settings outlive the holder.
    juce::PropertySet settings;
    // Starts false, so after a loss the server stays away until a test sets it.
    std::shared_ptr<std::atomic<bool>> serverUp = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<std::atomic<int>> probes = std::make_shared<std::atomic<int>> (0);
    std::unique_ptr<OrvStandalonePluginHolder> holder;
    // Counts changes in both directions: 1 after the first loss, 2 once the server is back, 3
    // after the next loss.
    int changes = 0;
};

TEST (JackServerWatch, TheHolderTakesTheServerBackAsItWas)
{
    JackHolder h;
    ASSERT_NE (h.device(), nullptr);
    // The value is a bit mask: 2 is binary 10, the second channel alone. The 3 expected for the
    // outputs below is binary 11, both of them.
    EXPECT_EQ (h.device()->getActiveInputChannels(), juce::BigInteger (2)) << "the second input chosen";
    EXPECT_GT (h.play(), 0.01f);

    h.loseServer();
    EXPECT_EQ (h.changes, 1);
    EXPECT_EQ (h.holder->startRecording (juce::File::getSpecialLocation (juce::File::tempDirectory)),
               "No active audio device is available.");

    // Probes that find no server change nothing.
    const auto before = h.probes->load();
    // The counter rises as a probe begins, and a new one begins only after the last was judged
    // silent. Waiting for two more therefore means that at least one result has been dealt with.
    ASSERT_TRUE (JackHolder::waitUntil ([&] { return h.probes->load() >= before + 2; }));
    EXPECT_TRUE (h.watch().isServerGone());
    EXPECT_EQ (h.holder->deviceManager.getCurrentAudioDevice(), nullptr);

    h.serverUp->store (true);
    // The next probe lists "system" on both sides, so it counts as the server being back without
    // waiting for the grace.
    ASSERT_TRUE (JackHolder::waitUntil ([&] { return ! h.watch().isServerGone(); }));
    EXPECT_EQ (h.changes, 2);
    ASSERT_NE (h.device(), nullptr);
    EXPECT_TRUE (h.device()->isOpen());
    EXPECT_EQ (h.holder->deviceManager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (h.device()->getName(), "system");
    EXPECT_EQ (h.device()->getActiveInputChannels(), juce::BigInteger (2)) << "the remembered input again";
    EXPECT_EQ (h.device()->getActiveOutputChannels(), juce::BigInteger (3));
    EXPECT_FALSE ((bool) h.holder->shouldMuteInput.getValue()) << "LIVE as it was";

    EXPECT_EQ (ProcessorAccess::sampleRate (h.processor()), 48000.0) << "prepared again";
    EXPECT_GT (h.play(), 0.01f);
    EXPECT_GT (h.processor().processedSamples.load(), 0);

    // The watcher is idle again and takes the next loss as the first.
    const auto probesBack = h.probes->load();
    // The flag is still true, so this time the recovery needs nothing from the test.
    h.loseServer();
    EXPECT_EQ (h.changes, 3);
    ASSERT_TRUE (JackHolder::waitUntil ([&] { return ! h.watch().isServerGone(); }));
    // A higher count shows that the second recovery went through a new probe and not through a
    // leftover answer.
    EXPECT_GT (h.probes->load(), probesBack);
    EXPECT_GT (h.play(), 0.01f);
}

TEST (JackServerWatch, ChoosingTheDeviceAgainWorksWhileTheServerSeemsGone)
{
    JackHolder h;
    h.loseServer();

    // The user picks the device while the probe has not seen the server yet (it never does here).
    auto setup = h.holder->deviceManager.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = "system";
    EXPECT_EQ (h.holder->deviceManager.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_NE (h.device(), nullptr);
    EXPECT_TRUE (h.device()->isOpen());

    // The flag stays false throughout, so no probe can end the loss; only the device found working
    // can.
    ASSERT_TRUE (JackHolder::waitUntil ([&] { return ! h.watch().isServerGone(); }));
    EXPECT_EQ (h.changes, 2);
    EXPECT_GT (h.play(), 0.01f);
}

// JACK stops and starts the device on every connection, and the manager closes it: neither is a loss.
TEST (JackServerWatch, StopsThatKeepTheServerAreNoLoss)
{
    JackHolder h;
    h.device()->switchInputsLikeJack ({});
    h.holder->deviceManager.closeAudioDevice();

    auto drained = std::make_shared<std::atomic<bool>> (false);
    // Queued behind whatever the two stops above have posted, so once it has run those messages
    // are handled. Without it the checks below could pass before a wrongly reported loss had
    // arrived.
    juce::MessageManager::callAsync ([drained] { *drained = true; });
    ASSERT_TRUE (JackHolder::waitUntil ([&] { return drained->load(); }));

    EXPECT_EQ (h.watch().getPhase(), Phase::watching);
    EXPECT_EQ (h.changes, 0);
    EXPECT_EQ (h.probes->load(), 0);
}
} // namespace
