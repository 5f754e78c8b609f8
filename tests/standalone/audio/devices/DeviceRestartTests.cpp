#include "processor/ProcessorTestSupport.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"
#include "standalone/shell/HolderTestSupport.h"

#include <atomic>
#include <functional>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// A device that stops and starts again as it was (JACK does so whenever one of the program's
// ports gets or loses a connection) keeps the processor prepared; a real change prepares it
// afresh; and on every path through a callback the device's outputs receive processed sound or
// silence, never the dry input.
namespace
{
using namespace standalonetest;
using ProcessorAccess = GravlokAudioProcessorTestAccess;

constexpr float untouched = 9.0f;

juce::BigInteger bits (const std::vector<int>& set)
{
    juce::BigInteger b;

    for (auto bit : set)
        b.setBit (bit);

    return b;
}

/** Runs the message loop until everything posted before the call has run. */
void drainMessages()
{
    auto done = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });

    for (const auto deadline = juce::Time::getMillisecondCounter() + 20000;
         ! done->load() && juce::Time::getMillisecondCounter() < deadline;)
        pumpMessages (5);

    EXPECT_TRUE (done->load()) << "the message loop did not get round to it";
}

/** A live holder past its start-up tick, so only the device decides what it plays. Its driver
    offers two more devices: one at the same rate, one at another. */
struct LiveHolder : HolderHarness
{
    static FakeAudioDeviceType::Devices otherDevices()
    {
        FakeDeviceSetup slow;
        slow.sampleRate = 44100.0;
        return { { "Other Device", {} }, { "Slow Device", slow } };
    }

    explicit LiveHolder (juce::PropertySet* settingsToUse = nullptr, FakeDeviceSetup device = {})
        : HolderHarness (settingsToUse, std::move (device), true, otherDevices())
    {
        goLive();
        ProcessorAccess::timerTick (processor());
    }

    /** One cycle through the device with the input on every delivered input and as many outputs
        as it delivers now; returns them, each filled with `untouched` beforehand. */
    std::vector<std::vector<float>> cycle (const float* input, int numSamples = testBlockSize)
    {
        const auto numIns = device().getActiveInputChannels().countNumberOfSetBits();
        const auto numOuts = device().getActiveOutputChannels().countNumberOfSetBits();
        std::vector<std::vector<float>> outs ((size_t) numOuts, std::vector<float> ((size_t) numSamples, untouched));
        std::vector<float*> pointers;

        for (auto& out : outs)
            pointers.push_back (out.data());

        const std::vector<const float*> ins ((size_t) numIns, input);
        EXPECT_TRUE (device().process (ins.data(), numIns, pointers.data(), numOuts, numSamples));
        return outs;
    }

    void applySetup (const std::function<void (juce::AudioDeviceManager::AudioDeviceSetup&)>& change)
    {
        auto setup = holder->deviceManager.getAudioDeviceSetup();
        change (setup);
        EXPECT_EQ (holder->deviceManager.setAudioDeviceSetup (setup, true), juce::String());
    }
};

//==============================================================================
TEST (DeviceRestart, TheProcessorStaysPreparedUnlessTheDeviceReallyChanged)
{
    struct Case
    {
        const char* what;
        std::function<void (LiveHolder&, juce::PropertySet&)> change;
        bool preparedAfresh;
    };

    const Case cases[] = {
        { "a source connects to in_2", [] (LiveHolder& h, auto&) { h.device().switchPortsLikeJack (bits ({ 0, 1 }), bits ({ 0, 1 })); }, false },
        { "in_1 loses its source", [] (LiveHolder& h, auto&) { h.device().switchPortsLikeJack ({}, bits ({ 0, 1 })); }, false },
        { "out_1 loses its connection", [] (LiveHolder& h, auto&) { h.device().switchPortsLikeJack (bits ({ 0 }), bits ({ 1 })); }, false },
        { "no output connected", [] (LiveHolder& h, auto&) { h.device().switchPortsLikeJack (bits ({ 0 }), {}); }, false },
        { "the same setup applied again", [] (LiveHolder& h, auto&)
          {
              const auto setup = h.holder->deviceManager.getAudioDeviceSetup();
              h.holder->deviceManager.closeAudioDevice();
              EXPECT_EQ (h.holder->deviceManager.setAudioDeviceSetup (setup, true), juce::String());
          }, false },
        { "another block size", [] (LiveHolder& h, auto&) { h.applySetup ([] (auto& setup) { setup.bufferSize = 256; }); }, true },
        { "another input chosen", [] (LiveHolder& h, juce::PropertySet& settings)
          {
              juce::gravlok_standalone::rememberInputChannel (h.holder->deviceManager, &settings, "In 2");
              juce::gravlok_standalone::configureStandaloneAudioDevice (h.holder->getDeviceOwner(), &settings, 1, 2);
          }, true },
        { "another device at the same rate", [] (LiveHolder& h, auto&)
          {
              h.applySetup ([] (auto& setup) { setup.inputDeviceName = setup.outputDeviceName = "Other Device"; });
          }, true },
        { "another device at another rate", [] (LiveHolder& h, auto&)
          {
              h.applySetup ([] (auto& setup) { setup.inputDeviceName = setup.outputDeviceName = "Slow Device"; });
          }, true },
    };

    const auto input = exactSine (testBlockSize, 220.0);

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        LiveHolder h (&settings);

        for (int b = 0; b < 4; ++b)
            h.cycle (input.data());

        ASSERT_EQ (h.processor().processedSamples.load(), 4 * testBlockSize) << c.what;
        c.change (h, settings);
        drainMessages();

        // A prepare (and a release) starts the count again.
        EXPECT_EQ (h.processor().processedSamples.load() == 0, c.preparedAfresh) << c.what;
        EXPECT_GT (ProcessorAccess::sampleRate (h.processor()), 0.0) << "prepared to play on, " << c.what;
        EXPECT_EQ (ProcessorAccess::sampleRate (h.processor()), h.device().getCurrentSampleRate()) << c.what;
        EXPECT_EQ (ProcessorAccess::maxBlockSize (h.processor()), h.device().getCurrentBufferSizeSamples()) << c.what;
    }
}

TEST (DeviceRestart, ADeviceThatStaysStoppedReleasesTheProcessor)
{
    LiveHolder h;
    h.cycle (exactSine (testBlockSize, 220.0).data());
    h.holder->deviceManager.closeAudioDevice();
    drainMessages();

    EXPECT_EQ (ProcessorAccess::sampleRate (h.processor()), 0.0);

    // A callback that still arrives plays silence.
    std::vector<float> l ((size_t) testBlockSize, untouched), r ((size_t) testBlockSize, untouched);
    const auto input = exactSine (testBlockSize, 220.0);
    const float* ins[] = { input.data() };
    float* outs[] = { l.data(), r.data() };
    h.holder->audioDeviceIOCallbackWithContext (ins, 1, outs, 2, testBlockSize, {});
    EXPECT_EQ (l, std::vector<float> ((size_t) testBlockSize, 0.0f));
    EXPECT_EQ (r, std::vector<float> ((size_t) testBlockSize, 0.0f));
}

// Through connections and disconnections on in_2 and out_1 the sound goes on sample for sample
// as on a device that never restarted: no release, no prepare, no fade-in; each output that is
// connected plays its own channel.
TEST (DeviceRestart, PlaysOnSampleForSampleThroughConnectionChanges)
{
    LiveHolder restarted, steady;
    const auto input = exactSine (testBlockSize * 64, 196.0);
    const std::pair<std::vector<int>, std::vector<int>> steps[] = {
        { { 0, 1 }, { 0, 1 } }, { { 0 }, { 0, 1 } }, { { 0 }, { 1 } }, { { 0, 1 }, { 1 } },
        { { 0 }, {} }, { { 0 }, { 0 } }, { { 0 }, { 0, 1 } },
    };
    int block = 0;

    for (const auto& [ins, outs] : steps)
    {
        restarted.device().switchPortsLikeJack (bits (ins), bits (outs));
        drainMessages();

        for (int b = 0; b < 4; ++b, ++block)
        {
            const auto* piece = input.data() + block * testBlockSize;
            const auto heard = restarted.cycle (piece);
            const auto reference = steady.cycle (piece);
            size_t slot = 0;

            for (auto channel : outs)
                EXPECT_EQ (heard[slot++], reference[(size_t) channel]) << "output " << channel + 1 << ", block " << block;
        }
    }

    EXPECT_EQ (restarted.processor().processedSamples.load(), steady.processor().processedSamples.load());
}

// A take started while out_1 has no connection still holds both channels the processor plays;
// the second is what out_2 played.
TEST (DeviceRestart, ATakeRecordsEveryChannelThePlayerPlays)
{
    LiveHolder h;
    h.device().switchPortsLikeJack (bits ({ 0 }), bits ({ 1 }));
    ScopedFolder takes;
    ASSERT_EQ (h.holder->startRecording (takes.folder), juce::String());

    const auto input = exactSine (4 * testBlockSize, 247.0);
    std::vector<float> heard;

    for (int b = 0; b < 4; ++b)
    {
        const auto outs = h.cycle (input.data() + b * testBlockSize);
        ASSERT_EQ (outs.size(), (size_t) 1);
        heard.insert (heard.end(), outs[0].begin(), outs[0].end());
    }

    ASSERT_TRUE (stopTake (*h.holder));
    const auto amp = readWav (juce::gravlok_standalone::TakeRecorder::ampFileFor (takes.folder, 1));
    ASSERT_EQ (amp.samples.getNumChannels(), 2);
    ASSERT_EQ (amp.samples.getNumSamples(), (int) heard.size());

    // The file holds 24-bit samples.
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR (amp.samples.getSample (1, (int) i), heard[i], 1.0e-6f) << "sample " << i;
}

//==============================================================================
/** The state letter of a thread of this process ('S': asleep, as in a wait for a lock). */
char threadState (pid_t tid)
{
    const auto stat = juce::File ("/proc/self/task/" + juce::String (tid) + "/stat").loadFileAsString();
    const auto afterName = stat.lastIndexOfChar (')');
    return afterName > 0 && stat.length() > afterName + 2 ? (char) stat[afterName + 2] : '?';
}

/** Not the dry input, and written all through. */
void expectProcessedOrSilent (const std::vector<std::vector<float>>& outs, const std::vector<float>& input, const juce::String& what)
{
    for (size_t i = 0; i < outs.size(); ++i)
    {
        EXPECT_NE (outs[i], std::vector<float> (input.begin(), input.begin() + (std::ptrdiff_t) outs[i].size()))
            << "the dry input on output " << i + 1 << ": " << what;
        EXPECT_EQ (std::count (outs[i].begin(), outs[i].end(), untouched), 0) << "output " << i + 1 << " left unwritten: " << what;
    }
}

bool isSilent (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return s == 0.0f; });
}

// The player copies the input into the buffers it is handed and only then waits for the
// processor; a driver that reads its output buffers while the callback still waits (a JACK
// client late in an xrun) must find no dry block there.
TEST (DryInput, NeverInTheOutputsWhileTheProcessorIsBusy)
{
    LiveHolder h;
    const auto input = exactSine (testBlockSize, 330.0);
    std::vector<std::vector<float>> outs (2, std::vector<float> ((size_t) testBlockSize, untouched));
    std::atomic<pid_t> audioThread { 0 };
    std::thread driver;

    {
        const juce::ScopedLock busy (h.processor().getCallbackLock());

        driver = std::thread ([&]
        {
            audioThread = (pid_t) ::syscall (SYS_gettid);
            const float* ins[] = { input.data() };
            float* pointers[] = { outs[0].data(), outs[1].data() };
            h.device().process (ins, 1, pointers, 2, testBlockSize);
        });

        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        while ((audioThread.load() == 0 || threadState (audioThread.load()) != 'S') && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();

        ASSERT_EQ (threadState (audioThread.load()), 'S') << "the callback never waited for the processor";

        for (size_t i = 0; i < outs.size(); ++i)
            EXPECT_NE (outs[i], input) << "the dry input on output " << i + 1 << " while the processor was busy";
    }

    driver.join();
    expectProcessedOrSilent (outs, input, "after the processor was free again");
}

TEST (DryInput, NeverInTheOutputsOnAnyPathThroughACallback)
{
    struct Case
    {
        const char* what;
        std::function<std::vector<std::vector<float>> (LiveHolder&, const std::vector<float>&)> play;
        bool silent;
    };

    const Case cases[] = {
        { "a plain block", [] (LiveHolder& h, const auto& in) { return h.cycle (in.data()); }, false },
        { "the processor suspended", [] (LiveHolder& h, const auto& in)
          {
              h.processor().suspendProcessing (true);
              return h.cycle (in.data());
          }, true },
        { "a block longer than prepared", [] (LiveHolder& h, const auto& in) { return h.cycle (in.data(), 3 * testBlockSize + 17); }, false },
        { "right after a source connected to in_2", [] (LiveHolder& h, const auto& in)
          {
              h.device().switchPortsLikeJack (bits ({ 0, 1 }), bits ({ 0, 1 }));
              return h.cycle (in.data());
          }, false },
        { "right after out_1 lost its connection", [] (LiveHolder& h, const auto& in)
          {
              h.device().switchPortsLikeJack (bits ({ 0 }), bits ({ 1 }));
              return h.cycle (in.data());
          }, false },
        { "more outputs than the device had at the prepare", [] (LiveHolder& h, const auto& in)
          {
              std::vector<std::vector<float>> outs (3, std::vector<float> (in.size(), untouched));
              const float* ins[] = { in.data() };
              float* pointers[] = { outs[0].data(), outs[1].data(), outs[2].data() };
              h.holder->audioDeviceIOCallbackWithContext (ins, 1, pointers, 3, (int) in.size(), {});
              EXPECT_TRUE (isSilent (outs[2])) << "the output it has no channel for";
              return outs;
          }, false },
        { "after the device stopped for good", [] (LiveHolder& h, const auto& in)
          {
              h.holder->deviceManager.closeAudioDevice();
              drainMessages();
              std::vector<std::vector<float>> outs (2, std::vector<float> (in.size(), untouched));
              const float* ins[] = { in.data() };
              float* pointers[] = { outs[0].data(), outs[1].data() };
              h.holder->audioDeviceIOCallbackWithContext (ins, 1, pointers, 2, (int) in.size(), {});
              return outs;
          }, true },
    };

    for (const auto& c : cases)
    {
        LiveHolder h;
        const auto input = exactSine (4 * testBlockSize, 330.0);
        h.cycle (input.data());
        const auto outs = c.play (h, input);
        expectProcessedOrSilent (outs, input, c.what);

        if (c.silent)
            for (const auto& out : outs)
                EXPECT_TRUE (isSilent (out)) << c.what;
    }
}

// A driver may start with any number of outputs active (JACK: those with a connection, so none
// at first): the processor is always laid out as it plays, the outputs beyond its two are silent,
// and with none it plays both, so the first connections cost no new prepare.
TEST (DeviceRestart, AnyNumberOfActiveOutputsGetsALayoutTheProcessorPlays)
{
    for (const auto withInput : { true, false })
    {
        for (int active = 0; active <= 3; ++active)
        {
            const auto what = juce::String (active) + " outputs active, " + (withInput ? "one input" : "no input");
            SCOPED_TRACE (what);   // also for a framework assertion
            FakeDeviceSetup device;
            device.outputChannels = { "Out 1", "Out 2", "Out 3" };
            device.activeOutputsOnOpen = active;

            if (! withInput)
                device.inputChannels = {};

            LiveHolder h (nullptr, device);
            const auto played = active == 1 ? 1 : 2;
            auto& processor = h.processor();
            EXPECT_GT (ProcessorAccess::sampleRate (processor), 0.0);
            EXPECT_EQ (processor.getTotalNumOutputChannels(), played);
            EXPECT_TRUE (processor.checkBusesLayoutSupported (processor.getBusesLayout()));

            const auto input = exactSine (testBlockSize, 220.0);

            for (int b = 0; b < 8; ++b)
            {
                const auto outs = h.cycle (input.data());
                expectProcessedOrSilent (outs, input, what);

                if (withInput && b == 7)
                    for (size_t i = 0; i < outs.size(); ++i)
                        EXPECT_EQ (isSilent (outs[i]), i >= 2) << "output " << i + 1;
            }

            // Both outputs get their connections: played at once when they already were.
            const auto before = processor.processedSamples.load();
            h.device().switchPortsLikeJack (h.device().getActiveInputChannels(), bits ({ 0, 1 }));
            drainMessages();
            EXPECT_EQ (processor.processedSamples.load() == before, played == 2);
            EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
        }
    }
}
} // namespace
