#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/ChannelBits.h"
#include "standalone/audio/threads/RealtimeThread.h"
#include "standalone/audio/threads/ThreadRunDelay.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"
#include "standalone/audio/take/DeviceClock.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>

// The program's ALSA driver on the suite's ALSA fixture (an external I/O plug-in, one definition
// per stream in a test HOME's .asoundrc): the rates its streams agree on, the channels its
// callback is handed, its stop and start thresholds, a plug-in that wakes without moving, what a
// stall of the program costs, the output's distance to what is heard, and the real-time thread
// that drives it.
namespace
{
using standalonetest::bits;
using juce::gravlok_standalone::AlsaDevice;
using juce::gravlok_standalone::AlsaPcm;

/** Waits until the condition holds, for at most ms (30 s unless told). */
bool waitUntil (const std::function<bool()>& condition, int ms = 30000)
{
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
         ! condition() && juce::Time::getMillisecondCounter() < end;)
        juce::Thread::sleep (5);

    return condition();
}

/** What the callback was handed: how many channels, each input slot's peak, the policy and id of
    the thread that called. Given stallEvery, it sleeps stallMs once every so many samples, as a
    program held up does. */
struct Listener : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        if (stallEvery > 0 && samples / stallEvery != (samples + numSamples) / stallEvery)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (stallMs));
            ++stalls;
        }

        threadId = (int) ::syscall (SYS_gettid);
        kernelPolicy = ::sched_getscheduler (0) & ~SCHED_RESET_ON_FORK;

        for (int i = 0; i < numInputs && i < (int) peaks.size(); ++i)
            peaks[(size_t) i] = juce::FloatVectorOperations::findMaximum (inputs[i], numSamples);

        for (int i = 0; i < numOutputs; ++i)
            juce::FloatVectorOperations::fill (outputs[i], 0.25f, numSamples);

        int policy = 0;
        sched_param parameters {};
        pthread_getschedparam (pthread_self(), &policy, &parameters);
        threadPolicy = policy;
        inputsHanded = numInputs;
        outputsHanded = numOutputs;
        blockSize = numSamples;
        samples += numSamples;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override {}

    std::atomic<juce::int64> samples { 0 }, stallEvery { 0 };
    std::atomic<int> inputsHanded { -1 }, outputsHanded { -1 }, threadPolicy { -1 }, starts { 0 }, blockSize { 0 }, stallMs { 0 }, stalls { 0 };
    std::atomic<int> threadId { 0 }, kernelPolicy { -1 };
    std::array<std::atomic<float>, 4> peaks {};
};

class AlsaStreams : public ::testing::Test
{
protected:
    /** Names "gravlok_in" and "gravlok_out" in a test HOME, each the fixture with these keys. */
    void define (const juce::String& inputKeys, const juce::String& outputKeys)
    {
        folder.getFile().createDirectory();
        present.create();
        const auto stream = [this] (const juce::String& name, const juce::String& keys)
        {
            return "pcm." + name + " { type gravlok_vanishing presence \"" + present.getFullPathName() + "\" " + keys + " }\n";
        };

        folder.getFile().getChildFile (".asoundrc").replaceWithText (
            "pcm_type.gravlok_vanishing { lib \"" GRAVLOK_VANISHING_ALSA_DEVICE "\" }\n"
            + stream ("gravlok_in", inputKeys) + stream ("gravlok_out", outputKeys));
        ::setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
        snd_config_update_free_global();   // read again, with this HOME's .asoundrc
    }

    /** The device once its properties have come (they are not waited for as it is made). */
    void makeDevice (const char* inputId = "gravlok_in", const char* outputId = "gravlok_out", const char* name = "test")
    {
        device = std::make_unique<AlsaDevice> (name, "ALSA", inputId, outputId);
        ASSERT_TRUE (waitUntil ([&] { return ! AlsaDevice::isStillOpening (*device); })) << "its properties never came";
    }

    ~AlsaStreams() override
    {
        if (device != nullptr)
            device->close();
    }

    /** Whether the device calls back with more audio within the next half second. */
    bool moves()
    {
        const auto before = listener.samples.load();
        return waitUntil ([&] { return listener.samples.load() > before; }, 500);
    }

    void play (const juce::BigInteger& inputs, int bufferSize = 256)
    {
        ASSERT_EQ (device->open (inputs, bits ({ 0, 1 }), 48000.0, bufferSize), juce::String());
        device->start (&listener);
        ASSERT_TRUE (waitUntil ([&] { return listener.samples.load() >= 24000; })) << "never played";
    }

    juce::File file (const char* name) const { return folder.getFile().getChildFile (name); }

    /** The status key that has the playback side write its status into the test folder. */
    juce::String statusKey() const { return "status \"" + file ("status").getFullPathName() + "\""; }

    /** The playback side's delay, as its status tells it: the frames written less those played. */
    juce::int64 outputDelay() const
    {
        return juce::StringArray::fromTokens (file ("status").loadFileAsString(), " ", "")[2].getLargeIntValue();
    }

    juce::TemporaryFile folder;
    const juce::File present = file ("present");
    std::unique_ptr<AlsaDevice> device;
    Listener listener;
};

//==============================================================================
TEST_F (AlsaStreams, APairOffersOnlyTheRatesBothStreamsShare)
{
    define ("rates [ 44100 48000 ]", "rates [ 48000 ]");
    makeDevice();
    EXPECT_EQ (device->getAvailableSampleRates(), juce::Array<double> (48000.0)) << "a rate only the input runs at";

    play (bits ({ 0 }));
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
}

// A first start asks no rate: a device that offers 48 kHz (as a sound server's plug-in does,
// whose graph runs it) opens at it, and says so before it opens, as the device manager asks.
TEST_F (AlsaStreams, AFirstStartOpensAt48kHzWhereTheDeviceOffersIt)
{
    define ("rates [ 44100 48000 96000 ]", "rates [ 44100 48000 96000 ]");
    makeDevice();
    ASSERT_EQ (device->getAvailableSampleRates(), (juce::Array<double> { 44100.0, 48000.0, 96000.0 }));
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0) << "before it opens";

    ASSERT_EQ (device->open (bits ({ 0 }), bits ({ 0, 1 }), 0.0, 256), juce::String());
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
}

TEST_F (AlsaStreams, APairThatCannotAgreeIsRefusedNamingBoth)
{
    define ("rates [ 44100 ]", "rates [ 48000 ]");
    makeDevice();
    EXPECT_TRUE (device->getAvailableSampleRates().isEmpty());

    for (auto rate : { 0.0, 44100.0, 48000.0 })
    {
        const auto error = device->open (bits ({ 0 }), bits ({ 0, 1 }), rate, 256);
        EXPECT_TRUE (error.contains ("gravlok_in") && error.contains ("gravlok_out")) << rate << " Hz: " << error;
        EXPECT_FALSE (device->isOpen());
    }
}

TEST_F (AlsaStreams, AStreamThatSettlesOnAnotherRateSaysSo)
{
    define ("rates [ 48000 ]", "rates [ 48000 ]");
    AlsaPcm asked44 ("gravlok_in", true);
    EXPECT_FALSE (asked44.configure (44100, 1, 256)) << "a 48 kHz stream configured as 44.1 kHz";
    EXPECT_TRUE (asked44.getError().contains ("48000") && asked44.getError().contains ("44100")) << asked44.getError();

    AlsaPcm asked48 ("gravlok_in", true);
    ASSERT_TRUE (asked48.configure (48000, 1, 256)) << asked48.getError();
    EXPECT_EQ (asked48.getSampleRate(), 48000u);
}

//==============================================================================
TEST_F (AlsaStreams, TheCallbackGetsExactlyTheActiveChannelsAndTheChosenInputIsHeard)
{
    // The capture runs only two channels, the guitar on the second.
    define ("channels_min 2 channels_max 2 signal_channel 1", "");
    struct Case { juce::BigInteger asked; std::vector<float> peaks; };

    for (const auto& c : { Case { bits ({ 1 }), { 0.5f } }, Case { bits ({ 0 }), { 0.0f } }, Case { bits ({ 0, 1 }), { 0.0f, 0.5f } } })
    {
        makeDevice();
        listener.samples = 0;
        play (c.asked);
        EXPECT_EQ (device->getActiveInputChannels(), c.asked);
        EXPECT_EQ (listener.inputsHanded.load(), device->getActiveInputChannels().countNumberOfSetBits());
        EXPECT_EQ (listener.outputsHanded.load(), device->getActiveOutputChannels().countNumberOfSetBits());

        for (size_t slot = 0; slot < c.peaks.size(); ++slot)
            EXPECT_NEAR (listener.peaks[slot].load(), c.peaks[slot], 0.01f) << "slot " << slot << " of " << c.asked.toString (2);

        device->close();
    }
}

/** One ALSA device, the pair on the fixture, for a device manager. */
class FixtureAlsaType : public juce::AudioIODeviceType
{
public:
    FixtureAlsaType() : AudioIODeviceType ("ALSA")
    {
        waitUntil ([this] { return properties->read ("gravlok_in", "gravlok_out").answered; });
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "test" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        return new AlsaDevice ("test", "ALSA", "gravlok_in", "gravlok_out", properties);
    }

private:
    const std::shared_ptr<juce::gravlok_standalone::AlsaProperties> properties = std::make_shared<juce::gravlok_standalone::AlsaProperties>();
};

TEST_F (AlsaStreams, TheDeviceRulesLeaveAFixedChannelDeviceAsItIs)
{
    using namespace juce::gravlok_standalone;
    define ("channels_min 2 channels_max 2 signal_channel 1", "");
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<FixtureAlsaType>());
    manager.setCurrentAudioDeviceType ("ALSA", true);

    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = "test";
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
    setup.inputChannels = bits ({ 1 });
    setup.outputChannels = bits ({ 0, 1 });
    setup.sampleRate = 48000.0;
    setup.bufferSize = 256;
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), juce::String());

    juce::PropertySet settings;
    settings.setValue (preferredDriverKey, "ALSA");
    manager.addAudioCallback (&listener);
    juce::gravlok_standalone::DeviceOwner owner { manager };
    configureStandaloneAudioDevice (owner, &settings, 1, 2);
    const auto opens = listener.starts.load();

    // Settings open: the page applies the rules on each change the device manager reports.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (configureStandaloneAudioDevice (owner, &settings, 1, 2), juce::String());

    EXPECT_EQ (listener.starts.load(), opens) << "the rules reopened a device already as they want it";
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels(), bits ({ 1 }));
    EXPECT_EQ (getRememberedInputChannel (manager, &settings), "channel 2");
    manager.removeAudioCallback (&listener);
}

//==============================================================================
TEST_F (AlsaStreams, ACaptureStopsAtAWholeRingAndAnyStartFitsTheRing)
{
    define ("", "");
    const auto thresholds = [] (const AlsaPcm& pcm)
    {
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca (&sw);
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca (&hw);
        snd_pcm_uframes_t start = 0, stop = 0, ring = 0;
        snd_pcm_sw_params_current (pcm.getHandle(), sw);
        snd_pcm_hw_params_current (pcm.getHandle(), hw);
        snd_pcm_sw_params_get_start_threshold (sw, &start);
        snd_pcm_sw_params_get_stop_threshold (sw, &stop);
        snd_pcm_hw_params_get_buffer_size (hw, &ring);
        return std::array<snd_pcm_uframes_t, 3> { start, stop, ring };
    };

    AlsaPcm capture ("gravlok_in", true);
    ASSERT_TRUE (capture.configure (48000, 2, 256)) << capture.getError();
    const auto [captureStart, captureStop, captureRing] = thresholds (capture);
    EXPECT_EQ (captureStop, captureRing) << "a capture a ring behind must stop, not be read as stale audio";
    EXPECT_LE (captureStart, captureRing);

    // A block longer than the device's whole ring.
    AlsaPcm playback ("gravlok_out", false);
    ASSERT_TRUE (playback.configure (48000, 2, 40000)) << playback.getError();
    const auto [playbackStart, playbackStop, playbackRing] = thresholds (playback);
    ASSERT_LT (playbackRing, 40000u);
    EXPECT_LE (playbackStart, playbackRing) << "a start threshold the ring never reaches";

    juce::AudioBuffer<float> block (2, 40000);
    block.clear();
    std::atomic<bool> keepGoing { true }, written { false };
    std::thread writer ([&] { written = playback.write (block.getArrayOfReadPointers(), 40000, keepGoing) == AlsaPcm::Outcome::done; });
    EXPECT_TRUE (waitUntil ([&] { return written.load(); }, 10000)) << "the block never played";
    keepGoing = false;
    writer.join();
}

/** The candidate sizes from first to last. */
std::vector<int> candidatesBetween (int first, int last)
{
    std::vector<int> sizes;

    for (auto size : juce::gravlok_standalone::candidateAlsaBufferSizes())
        if (size >= first && size <= last)
            sizes.push_back (size);

    return sizes;
}

// Its fixed channels make the fixture's period lists exact in frames; each case's running
// period is what its constraint gives (a float frame is 4 bytes a channel).
TEST_F (AlsaStreams, OnlyPeriodsTheDeviceRunsExactlyAreOfferedAndTheOneRunningIsReported)
{
    struct Case { const char* inputKeys; const char* outputKeys; std::vector<int> listed; int asked, running; const char* what; };
    const auto two = "channels_min 2 ";

    const Case cases[] = {
        { "", "", candidatesBetween (64, 4096), 256, 256, "256 to 32768 bytes, at one channel or two" },
        { "channels_min 2 period_sizes [ 1024 2048 4096 ]", "channels_min 2 period_sizes [ 1024 2048 4096 ]",
          { 1024, 2048, 4096 }, 1152, 1024, "powers of two from 1024" },
        { "channels_min 2 period_bytes_min 4096", "channels_min 2 period_bytes_min 4096", candidatesBetween (512, 4096), 256, 512,
          "4096 bytes at least: 512 frames of two channels" },
        { "period_bytes_min 4096", "period_bytes_min 4096", candidatesBetween (1024, 4096), 1024, 1024,
          "a one-channel input's 4096 bytes are 1024 frames" },
        { "channels_min 2 period_sizes [ 512 1024 2048 ]", "channels_min 2 period_sizes [ 1024 2048 4096 ]", { 1024, 2048 }, 2048, 2048,
          "only the periods both streams run" },
    };

    for (const auto& c : cases)
    {
        define (c.inputKeys, c.outputKeys);
        makeDevice();
        const auto listed = device->getAvailableBufferSizes();
        EXPECT_EQ (std::vector<int> (listed.begin(), listed.end()), c.listed) << c.what;

        // Each one offered runs exactly, on the channels the device opens.
        for (auto size : listed)
            for (auto [id, forInput, channels] : { std::tuple ("gravlok_in", true, juce::String (c.inputKeys).contains (two) ? 2 : 1),
                                                    std::tuple ("gravlok_out", false, 2) })
            {
                AlsaPcm pcm (id, forInput);
                ASSERT_TRUE (pcm.configure (48000, channels, size)) << c.what << ": " << pcm.getError();
                EXPECT_EQ (pcm.getPeriodSize(), size) << c.what << ", " << id;
            }

        listener.blockSize = 0;
        ASSERT_EQ (device->open (bits ({ 0 }), bits ({ 0, 1 }), 48000.0, c.asked), juce::String()) << c.what;
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), c.running) << c.what;
        device->start (&listener);
        EXPECT_TRUE (waitUntil ([&] { return listener.blockSize.load() != 0; })) << c.what << ": never played";
        EXPECT_EQ (listener.blockSize.load(), c.running) << c.what << ": the blocks are not the period";
        device->close();
    }
}

// Asked a size one stream does not run, a pair is told the nearest both run, and runs it; streams
// that settle on different periods all the same are refused, naming both.
TEST_F (AlsaStreams, StreamsThatSettleOnDifferentPeriodsAreRefusedNamingBoth)
{
    define ("channels_min 2 period_sizes [ 512 1024 ]", "channels_min 2 period_sizes [ 1024 2048 ]");
    makeDevice();
    ASSERT_EQ (device->open (bits ({ 0 }), bits ({ 0, 1 }), 48000.0, 512), juce::String());
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 1024);
    device->start (&listener);
    EXPECT_TRUE (waitUntil ([&] { return listener.blockSize.load() != 0; })) << "never played";
    EXPECT_EQ (listener.blockSize.load(), 1024);
    device->close();

    const auto session = juce::gravlok_standalone::AlsaSession::start ({ "gravlok_in", "gravlok_out", bits ({ 0 }), bits ({ 0, 1 }),
                                                                          2, 2, 2, 2, 48000.0, 512 });
    ASSERT_TRUE (waitUntil ([&] { return session->hasOpened(); }));
    const auto error = session->getOpenError();

    for (const auto* part : { "gravlok_in", "gravlok_out", "512", "1024" })
        EXPECT_TRUE (error.contains (part)) << part << " missing from: " << error;

    session->finish();
}

TEST_F (AlsaStreams, ACaptureInAnXrunStormCountsItsXrunsAndGoesOnHeard)
{
    define ("xrun \"" + file ("xrun").getFullPathName() + "\"", "");
    makeDevice();
    play (bits ({ 0 }));

    ASSERT_TRUE (file ("xrun").create());
    EXPECT_TRUE (waitUntil ([&] { return device->getXRunCount() >= 3; })) << "xruns not counted";
    EXPECT_TRUE (moves()) << "stopped in the storm";

    ASSERT_TRUE (file ("xrun").deleteFile());
    listener.peaks[0] = 0.0f;
    EXPECT_TRUE (waitUntil ([&] { return listener.peaks[0].load() > 0.45f; })) << "the input not heard after the storm";
    EXPECT_TRUE (device->isPlaying());
}

// An output that runs dry only skips what is heard: beside a capture it loses nothing captured,
// and is not counted; an output alone counts its own.
TEST_F (AlsaStreams, OnlyXrunsThatLoseCapturedAudioAreCounted)
{
    struct Case { const char* inputId; bool counted; };

    for (const auto& c : { Case { "gravlok_in", false }, Case { "", true } })
    {
        define ("", "xrun \"" + file ("xrun").getFullPathName() + "\"");
        makeDevice (c.inputId);
        play (juce::String (c.inputId).isEmpty() ? juce::BigInteger() : bits ({ 0 }));

        ASSERT_TRUE (file ("xrun").create());
        const auto stormFrom = listener.samples.load();
        EXPECT_TRUE (waitUntil ([&] { return listener.samples.load() > stormFrom + 48000 && (! c.counted || device->getXRunCount() >= 3); }))
            << "the output's storm did not go on for a second" << c.inputId;
        EXPECT_EQ (device->getXRunCount() > 0, c.counted) << c.inputId;

        ASSERT_TRUE (file ("xrun").deleteFile());
        device->close();
        device = nullptr;
    }
}

TEST_F (AlsaStreams, APlugInThatWakesWithoutMovingNeverHoldsTheClose)
{
    define ("spin \"" + file ("spin").getFullPathName() + "\"", "spin \"" + file ("spin").getFullPathName() + "\"");
    makeDevice();
    play (bits ({ 0 }));

    ASSERT_TRUE (file ("spin").create());
    ASSERT_TRUE (waitUntil ([&] { return ! moves(); })) << "called back while nothing moves";

    std::atomic<bool> closed { false };
    std::thread closer ([&] { device->close(); closed = true; });
    const auto closedInTime = waitUntil ([&] { return closed.load(); }, 5000);
    file ("spin").deleteFile();   // lets a thread caught in the library's wait go
    closer.join();
    EXPECT_TRUE (closedInTime) << "the stop flag was not read while the plug-in woke without moving";
}

TEST_F (AlsaStreams, TheDeviceThreadRunsRealTimeWhereTheSystemAllowsIt)
{
    std::atomic<bool> allowed { false };
    std::thread probe ([&]
    {
        sched_param parameters {};
        parameters.sched_priority = 1;
        allowed = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
    });
    probe.join();

    if (! allowed)
        GTEST_SKIP() << "this process may not run a thread real-time";

    define ("", "");
    makeDevice();
    play (bits ({ 0 }));
    EXPECT_EQ (listener.threadPolicy.load(), SCHED_FIFO);
}

TEST_F (AlsaStreams, ACaptureThatAlwaysReportsAFullRingIsNoOverrun)
{
    // ALSA's null device has no clock: its capture always holds a whole ring.
    define ("", "");
    makeDevice ("null", "null", "null");
    play (bits ({ 0 }));
    EXPECT_TRUE (moves());
    EXPECT_EQ (device->getXRunCount(), 0);
}

//==============================================================================
// A program held up (a stall of its callback) longer than the capture's ring at the smallest
// buffers: one stall costs one recovery, the streams start again together, and the output is
// back at the distance it started at.
TEST_F (AlsaStreams, AStallCostsOneRecoveryAndTheOutputFindsItsDistanceAgain)
{
    struct Case { int bufferSize, stallMs; };

    for (const auto& c : { Case { 64, 30 }, Case { 256, 300 } })
    {
        define ("overruns 1", statusKey());
        makeDevice();
        listener.samples = 0;
        listener.stalls = 0;
        play (bits ({ 0 }), c.bufferSize);
        ASSERT_TRUE (waitUntil ([&] { return file ("status").existsAsFile(); }));
        const auto startDelay = outputDelay();
        const auto xrunsBefore = device->getXRunCount();

        listener.stallMs = c.stallMs;
        listener.stallEvery = 48000;
        ASSERT_TRUE (waitUntil ([&] { return listener.stalls.load() >= 4; }, 60000)) << c.bufferSize << " frames: stopped calling back";
        listener.stallEvery = 0;
        const auto xruns = device->getXRunCount() - xrunsBefore;

        EXPECT_GE (xruns, 1) << c.bufferSize << " frames: a stall longer than the ring overran nothing";
        // A loaded machine misses a 64-frame ring now and then by itself (up to 1.5 a second
        // here); a storm was 16 a stall and more.
        EXPECT_LE (xruns, 6 * listener.stalls.load() + 6) << c.bufferSize << " frames: a storm of xruns, not one recovery a stall";
        EXPECT_TRUE (device->isPlaying() && moves()) << c.bufferSize << " frames";
        // A loaded machine's own misses of a 64-frame ring may move it again before it settles.
        EXPECT_TRUE (waitUntil ([&] { return std::abs (outputDelay() - startDelay) <= c.bufferSize; }))
            << c.bufferSize << " frames: the output's delay went from " << startDelay << " to " << outputDelay() << " frames";
        device->close();
    }
}

// Who made an xrun: the program, when its thread left the capture alone for a ring (held up in
// its callback, as a stop or a thread not scheduled holds it) or never waited for the device (its
// callbacks slower than the periods, as a slow build or a loaded machine makes them), or the
// device, which fails a period the program took on time or wakes the waiting program late.
TEST_F (AlsaStreams, XrunsAreTheProgramsWhereItLeftTheCaptureAloneForARingOrFellBehind)
{
    struct Case { const char* what; int stallEvery, stallMs; const char* deviceFile; const char* contents; bool byProgram; };

    for (const auto& c : { Case { "the program held up 300 ms a second", 48000, 300, nullptr, nullptr, true },
                           Case { "the program's callbacks slower than the 5.3 ms periods", 256, 6, nullptr, nullptr, true },
                           Case { "the device's xrun storm", 0, 0, "xrun", "", false },
                           Case { "the device waking the program 30 ms late", 0, 0, "late", "30", false } })
    {
        // Without the kernel's run delay every wait counts as the program's, as before.
        if (c.deviceFile != nullptr && juce::String (c.deviceFile) == "late" && ! juce::gravlok_standalone::ThreadRunDelay().isKnown())
        {
            std::cout << "Not tried, the kernel keeps no run delay: " << c.what << std::endl;
            continue;
        }

        define ("overruns 1  xrun \"" + file ("xrun").getFullPathName() + "\"  late \"" + file ("late").getFullPathName() + "\"", "");
        makeDevice();
        play (bits ({ 0 }));
        const auto xrunsBefore = device->getXRunCount();
        const auto lateBefore = device->getLateXRunCount();

        if (c.byProgram)
        {
            listener.stallMs = c.stallMs;
            listener.stallEvery = c.stallEvery;
            ASSERT_TRUE (waitUntil ([&] { return device->getXRunCount() - xrunsBefore >= 3; }, 60000)) << c.what << ": no xruns";
            listener.stallEvery = 0;
        }
        else
        {
            ASSERT_TRUE (file (c.deviceFile).replaceWithText (c.contents));
            ASSERT_TRUE (waitUntil ([&] { return device->getXRunCount() - xrunsBefore >= 6; })) << c.what << ": xruns not counted";
            ASSERT_TRUE (file (c.deviceFile).deleteFile());
        }

        const auto xruns = device->getXRunCount() - xrunsBefore;
        const auto late = device->getLateXRunCount() - lateBefore;
        using Side = juce::gravlok_standalone::LossVerdict::Side;
        EXPECT_EQ (juce::gravlok_standalone::DeviceClock::whoLost (0.0, 0.0, xruns, late), c.byProgram ? Side::programLate : Side::device)
            << c.what << ": " << late << " of " << xruns << " xruns the program's";
        device->close();
        device = nullptr;
        listener.stalls = 0;
    }
}

// Not a test: the figure docs/MEASUREMENTS.md gives (run with --gtest_also_run_disabled_tests).
TEST_F (AlsaStreams, DISABLED_XRunsPerMinuteUnderAPeriodicStall)
{
    for (auto bufferSize : { 64, 128, 256 })
    {
        define ("overruns 1", statusKey());
        makeDevice();
        listener.samples = 0;
        listener.stalls = 0;
        play (bits ({ 0 }), bufferSize);
        const auto xrunsBefore = device->getXRunCount();
        listener.stallMs = 30;
        listener.stallEvery = 5 * 48000;
        const auto end = listener.samples.load() + 30 * 48000;
        waitUntil ([&] { return listener.samples.load() >= end; }, 120000);
        listener.stallEvery = 0;
        std::cout << bufferSize << " frames: " << 2 * (device->getXRunCount() - xrunsBefore) << " xruns a minute, "
                  << listener.stalls.load() << " stalls in 30 s of audio, " << (device->isPlaying() ? "playing" : "stopped")
                  << ", output delay " << outputDelay() << std::endl;
        device->close();
    }
}

// The machine's load alone, beside a plain ALSA reader and a JACK client at the same period
// (tools/sound/): no stall of the program's own. GRAVLOK_BENCH_PERIOD and GRAVLOK_BENCH_SECONDS
// (128 and 30 unless set); it prints "xruns frames seconds" as the reader does.
TEST_F (AlsaStreams, DISABLED_XRunsUnderTheMachinesLoad)
{
    const auto fromEnvironment = [] (const char* name, int otherwise)
    {
        const auto* value = std::getenv (name);
        return value != nullptr ? std::atoi (value) : otherwise;
    };
    const auto bufferSize = fromEnvironment ("GRAVLOK_BENCH_PERIOD", 128);
    const auto seconds = fromEnvironment ("GRAVLOK_BENCH_SECONDS", 30);

    define ("overruns 1", statusKey());
    makeDevice();
    play (bits ({ 0 }), bufferSize);
    const auto xrunsBefore = device->getXRunCount();
    const auto samplesBefore = listener.samples.load();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (waitUntil ([&] { return juce::Time::getMillisecondCounterHiRes() - wallBefore >= seconds * 1000.0; },
                            seconds * 1000 + 10000));
    std::cout << device->getXRunCount() - xrunsBefore << " " << listener.samples.load() - samplesBefore << " "
              << (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0 << std::endl;
}

// A USB guitar cable beside the laptop's card: input and output 2000 ppm apart, either way. The
// output's delay stays within a few periods, each correction counted; on one clock nothing is
// said. (A machine that holds the test up may cost a recovery: what is counted is the share of
// the run spent off the distance, which the old writer spent nearly all of.)
TEST_F (AlsaStreams, InputAndOutputOnSeparateClocksKeepTheirDistance)
{
    constexpr int bufferSize = 256;
    struct Case { const char* inputSpeed; bool separate; };

    for (const auto& c : { Case { "1.002", true }, Case { "0.998", true }, Case { "1.0", false } })
    {
        define (juce::String ("overruns 1 speed ") + c.inputSpeed, statusKey());
        makeDevice();
        listener.samples = 0;
        play (bits ({ 0 }), bufferSize);
        ASSERT_TRUE (waitUntil ([&] { return file ("status").existsAsFile(); }));
        const auto startDelay = outputDelay();
        int samples = 0, offTheDistance = 0;

        // 12 s of one clock, in which two clocks drift 4.5 periods apart; two on a loaded machine
        // until they are told apart (a capture that overran starts again at the distance).
        const auto end = listener.samples.load() + (c.separate ? 60 : 12) * 48000;

        for (; listener.samples.load() < end && ! (c.separate && device->runsOnSeparateClocks()); ++samples)
        {
            offTheDistance += std::abs (outputDelay() - startDelay) > 3 * bufferSize ? 1 : 0;
            ASSERT_TRUE (moves()) << c.inputSpeed;
        }

        // A capture the machine held up past its ring starts both streams again at the distance,
        // and the drift is measured anew from there: on a machine that busy, two clocks may not be
        // told apart within the run, but one clock is never taken for two.
        const auto heldUp = device->getXRunCount() > 0;
        EXPECT_LT (offTheDistance, samples / 3) << "input at " << c.inputSpeed << ": the output's delay wandered";

        if (! (c.separate && heldUp))
        {
            EXPECT_GE (device->getOutputDropoutCount(), c.separate ? 2 : 0) << "input at " << c.inputSpeed << ": corrections not counted";
            EXPECT_EQ (device->runsOnSeparateClocks(), c.separate) << "input at " << c.inputSpeed;
        }

        device->close();
    }
}

//==============================================================================
/** The CPU time the thread spent, in seconds (its schedstat). */
double threadSeconds (int threadId)
{
    const auto stat = juce::File ("/proc/self/task/" + juce::String (threadId) + "/schedstat").loadFileAsString();
    return (double) stat.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue() / 1e9;
}

TEST_F (AlsaStreams, ADeviceThatNeverWaitsIsPacedAndLeavesRealTime)
{
    // ALSA's null device has no clock: it takes and gives at once, faster than real time.
    define ("", "");
    makeDevice ("null", "null", "null");
    play (bits ({ 0 }));
    const auto thread = listener.threadId.load();
    const auto cpuBefore = threadSeconds (thread);
    const auto samplesBefore = listener.samples.load();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();

    ASSERT_TRUE (waitUntil ([&] { return juce::Time::getMillisecondCounterHiRes() - wallBefore > 2000.0; }));
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    const auto cpu = threadSeconds (thread) - cpuBefore;
    const auto audio = (double) (listener.samples.load() - samplesBefore) / 48000.0;

    EXPECT_LT (cpu / wall, 0.25) << "the device's thread spun: " << cpu << " s of CPU in " << wall << " s";
    EXPECT_LT (audio, 1.5 * wall) << "driven faster than real time";
    EXPECT_GT (audio, 0.5 * wall) << "paced below real time";
    EXPECT_EQ (listener.kernelPolicy.load(), SCHED_OTHER) << "still real-time on a device that never waits";
}

/** Drops a capability from the calling thread's effective set (capabilities are a thread's own). */
bool dropCapability (int capability)
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};

    if (::syscall (SYS_capget, &header, data) != 0)
        return false;

    data[capability / 32].effective &= ~(1u << (capability % 32));
    return ::syscall (SYS_capset, &header, data) == 0;
}

// RealtimeKit grants SCHED_RR with reset-on-fork, which a thread without the privilege may not
// clear: leaving real time must keep it, or the thread spins on at real time until the kernel
// kills the program.
TEST (RealtimeThread, LeavesRealTimeThatRealtimeKitGranted)
{
    std::atomic<bool> granted { false }, left { false };
    std::atomic<int> policy { -1 };

    std::thread ([&]
    {
        sched_param parameters {};
        parameters.sched_priority = 1;
        granted = ::sched_setscheduler (0, SCHED_RR | SCHED_RESET_ON_FORK, &parameters) == 0 && dropCapability (CAP_SYS_NICE);

        if (granted)
        {
            left = juce::gravlok_standalone::makeThisThreadOrdinary();
            policy = ::sched_getscheduler (0);
        }
    }).join();

    if (! granted)
        GTEST_SKIP() << "this process may not run a thread real-time";

    EXPECT_TRUE (left);
    EXPECT_EQ (policy.load() & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
}
} // namespace
