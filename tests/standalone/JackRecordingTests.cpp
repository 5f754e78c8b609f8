#include "HolderTestSupport.h"
#include "standalone/StandaloneDeviceRules.h"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using namespace standalonetest;

constexpr int sequenceLength = 1 << 20;
constexpr int sequenceStep = 7919;   // odd, so every position in a million samples has its own value

/** The known signal: exact 24-bit values in (0, 0.25], a different one for each position. */
float sequenceValue (juce::int64 position)
{
    return (float) ((position * sequenceStep) % sequenceLength + 1) / (float) (1 << 22);
}

int sequenceCode (float sample)
{
    return (int) std::lround ((double) sample * (1 << 22)) - 1;
}

juce::File findJackd()
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (auto candidate = juce::File (folder).getChildFile ("jackd"); candidate.existsAsFile())
            return candidate;

    return {};
}

/** A dummy-driver JACK server of this test's own, stopped at the end of the scope. */
class ScopedJackServer
{
public:
    ScopedJackServer (const juce::File& jackd, const juce::String& name)
    {
        const std::vector<std::string> args { jackd.getFullPathName().toStdString(), "-n", name.toStdString(), "-r", "-S",
                                              "-d", "dummy", "-r", "48000", "-p", "256", "-C", "1", "-P", "2" };
        std::vector<char*> argv;

        for (const auto& arg : args)
            argv.push_back (const_cast<char*> (arg.c_str()));

        argv.push_back (nullptr);

        if (::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid = -1;
    }

    ~ScopedJackServer()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGTERM);

        for (int i = 0; i < 100; ++i)
        {
            if (::waitpid (pid, nullptr, WNOHANG) == pid)
                return;

            juce::Thread::sleep (20);
        }

        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }

    bool started() const noexcept { return pid > 0; }

private:
    pid_t pid = -1;
};

/** A client of the test's own that plays the known signal from its output port "out". */
class SignalSource
{
public:
    SignalSource()
    {
        // The server takes a moment to come up.
        for (int attempt = 0; attempt < 100 && client == nullptr; ++attempt)
        {
            client = jack_client_open ("gravlok-test-source", JackNoStartServer, nullptr);

            if (client == nullptr)
                juce::Thread::sleep (50);
        }

        if (client == nullptr)
            return;

        port = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, process, this);
        jack_activate (client);
    }

    ~SignalSource()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    /** Runs the message loop until the source has played at least numFrames more, or 20 s passed. */
    void waitFor (juce::int64 numFrames) const
    {
        const auto target = position.load() + numFrames;

        for (int i = 0; i < 400 && position.load() < target; ++i)
            pumpMessages (50);
    }

    jack_client_t* client = nullptr;

private:
    static int process (jack_nframes_t numFrames, void* arg)
    {
        auto& self = *static_cast<SignalSource*> (arg);
        auto* out = static_cast<float*> (jack_port_get_buffer (self.port, numFrames));

        for (jack_nframes_t i = 0; i < numFrames; ++i)
            out[i] = sequenceValue (self.position.fetch_add (1, std::memory_order_relaxed));

        return 0;
    }

    jack_port_t* port = nullptr;
    std::atomic<juce::int64> position { 0 };
};

struct ScopedServerName
{
    explicit ScopedServerName (const juce::String& name) { ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1); }
    ~ScopedServerName() { ::unsetenv ("JACK_DEFAULT_SERVER"); }
};

/** A client of the test's own that listens to the program's two outputs and keeps their peak. */
class OutputListener
{
public:
    OutputListener()
    {
        client = jack_client_open ("gravlok-test-listener", JackNoStartServer, nullptr);

        if (client == nullptr)
            return;

        for (auto i : { 0, 1 })
            ports[(size_t) i] = jack_port_register (client, i == 0 ? "in_1" : "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

        jack_set_process_callback (client, process, this);
        jack_activate (client);
    }

    ~OutputListener()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool connect()
    {
        return jack_connect (client, "GRAVLOK:out_1", "gravlok-test-listener:in_1") == 0
            && jack_connect (client, "GRAVLOK:out_2", "gravlok-test-listener:in_2") == 0;
    }

    /** The loudest output sample in the next numFrames heard (message loop running meanwhile). */
    float peakOver (juce::int64 numFrames)
    {
        pumpMessages (50);   // what was queued before the call is heard first
        peak = 0.0f;
        const auto target = heard.load() + numFrames;

        for (int i = 0; i < 400 && heard.load() < target; ++i)
            pumpMessages (50);

        return peak.load();
    }

    jack_client_t* client = nullptr;

private:
    static int process (jack_nframes_t numFrames, void* arg)
    {
        auto& self = *static_cast<OutputListener*> (arg);
        auto loudest = self.peak.load (std::memory_order_relaxed);

        for (auto* port : self.ports)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (port, numFrames));

            for (jack_nframes_t i = 0; i < numFrames; ++i)
                loudest = juce::jmax (loudest, std::abs (in[i]));
        }

        self.peak.store (loudest, std::memory_order_relaxed);
        self.heard.fetch_add ((juce::int64) numFrames, std::memory_order_relaxed);
        return 0;
    }

    std::array<jack_port_t*, 2> ports {};
    std::atomic<float> peak { 0.0f };
    std::atomic<juce::int64> heard { 0 };
};

/** The holder on the JACK server as the program opens it (one input, two outputs). */
std::unique_ptr<OrvStandalonePluginHolder> makeJackHolder (juce::PropertySet& settings)
{
    settings.setValue (juce::gravlok_standalone::preferredDriverKey, "JACK");
    auto setup = preferredSetup();
    setup.inputDeviceName = setup.outputDeviceName = "system";
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.emplace_back (juce::AudioIODeviceType::createAudioIODeviceType_JACK());

    auto holder = std::make_unique<OrvStandalonePluginHolder> (&settings, false, juce::String(), &setup,
                                                               juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                                               std::move (types));
    EXPECT_TRUE (juce::gravlok_standalone::configureStandaloneAudioDevice (holder->deviceManager, &settings, 1, 2).isEmpty());
    EXPECT_NE (holder->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (holder->deviceManager.getCurrentAudioDeviceType(), "JACK");
    return holder;
}

/** Plays the source into the program's input instead of the server's capture port. */
bool connectSource (const SignalSource& source)
{
    const auto connected = jack_connect (source.client, "gravlok-test-source:out", "GRAVLOK:in_1") == 0;
    jack_disconnect (source.client, "system:capture_1", "GRAVLOK:in_1");
    pumpMessages (200);
    return connected;
}

/** A JACK dummy server of the test's own, named for it, with the signal source on it. */
struct JackRig
{
    explicit JackRig (const juce::String& name) : useServer (name), server (findJackd(), name) {}

    const ScopedServerName useServer;
    const ScopedJackServer server;
    const SignalSource source;
};

TEST (JackDevice, RecordsASignalConnectedToTheInputPortSampleAligned)
{
    if (! findJackd().existsAsFile())
    {
        GTEST_SKIP() << "jackd is not installed";
    }

    const JackRig rig ("gravlok-test-" + juce::String (::getpid()));
    ASSERT_TRUE (rig.server.started());
    const auto& source = rig.source;
    ASSERT_NE (source.client, nullptr) << "the JACK server did not come up";

    ScopedFolder takes;
    juce::PropertySet settings;
    auto holder = makeJackHolder (settings);
    ASSERT_NE (holder->deviceManager.getCurrentAudioDevice(), nullptr);

    for (const auto* portName : { "GRAVLOK:in_1", "GRAVLOK:out_1", "GRAVLOK:out_2" })
        EXPECT_NE (jack_port_by_name (source.client, portName), nullptr) << portName;

    ASSERT_TRUE (connectSource (source));

    juce::Array<int> saved;
    holder->onRecordingSaved = [&saved] (int n) { saved.add (n); };
    holder->shouldMuteInput = false;
    pumpMessages (50);
    ASSERT_EQ (holder->startRecording (takes.folder), juce::String());
    source.waitFor (48000);
    holder->stopRecording (true, {});
    pumpMessages (50);
    holder.reset();

    EXPECT_EQ (saved, juce::Array<int> { 1 });
    const auto di = readWav (takes.folder.getChildFile ("GRAVLOK Rec 1 DI.wav"));
    ASSERT_EQ (di.samples.getNumChannels(), 1);
    EXPECT_EQ (di.sampleRate, 48000.0);

    const auto* samples = di.samples.getReadPointer (0);
    const auto length = di.samples.getNumSamples();
    int first = 0;

    while (first < length && samples[first] == 0.0f)
        ++first;

    ASSERT_GT (length - first, 24000) << "less than half a second of the signal was recorded";

    for (int i = first; i < length; ++i)
    {
        const auto code = sequenceCode (samples[i]);
        ASSERT_EQ (samples[i], (float) (code + 1) / (float) (1 << 22)) << "sample " << i << " is not the signal";

        const auto expected = i > first ? (sequenceCode (samples[i - 1]) + sequenceStep) % sequenceLength : code;
        ASSERT_EQ (code, expected) << "gap or shift at sample " << i;
    }
}

// The tuner open with MUTE on while the device restarts (a new input channel, rate or buffer in
// the settings): once the source is connected again the outputs stay silent and the tuner reads
// the new input; closing the tuner brings the sound back.
TEST (JackDevice, TunerKeepsMutingThroughADeviceRestart)
{
    if (! findJackd().existsAsFile())
    {
        GTEST_SKIP() << "jackd is not installed";
    }

    const JackRig rig ("gravlok-tuner-" + juce::String (::getpid()));
    ASSERT_TRUE (rig.server.started());
    const auto& source = rig.source;
    ASSERT_NE (source.client, nullptr) << "the JACK server did not come up";

    juce::PropertySet settings;
    auto holder = makeJackHolder (settings);
    auto* device = holder->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    auto& processor = dynamic_cast<GravlokAudioProcessor&> (*holder->processor);
    holder->shouldMuteInput = false;
    ASSERT_TRUE (connectSource (source));

    OutputListener listener;
    ASSERT_NE (listener.client, nullptr);
    ASSERT_TRUE (listener.connect());
    ASSERT_GT (listener.peakOver (24000), 0.01f) << "no sound before the tuner opened";

    // What the editor does when the tuner opens with MUTE on.
    processor.tunerOutputMute = true;
    processor.startTuner();
    EXPECT_EQ (listener.peakOver (12000), 0.0f);

    // The settings page applies a new setup: the device stops and starts again, with new ports.
    auto setup = holder->deviceManager.getAudioDeviceSetup();
    holder->deviceManager.closeAudioDevice();
    EXPECT_EQ (holder->deviceManager.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_NE (holder->deviceManager.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (connectSource (source));
    ASSERT_TRUE (listener.connect());

    const auto before = processor.getTunerReading().timestamp;
    EXPECT_TRUE (processor.isTunerRunning());
    EXPECT_EQ (listener.peakOver (48000), 0.0f) << "the restart unmuted the outputs";
    EXPECT_GT (processor.getTunerReading().timestamp, before) << "the tuner stopped reading";
    EXPECT_GT (processor.getTunerReading().signalLevel, 0.0f);

    // What the editor does when the tuner closes.
    processor.stopTuner();
    processor.tunerOutputMute = false;
    EXPECT_GT (listener.peakOver (24000), 0.01f) << "no sound after the tuner closed";
    holder.reset();
}
} // namespace
