#include "standalone/audio/CountingCallback.h"
#include "standalone/audio/jack/JackClientType.h"
#include "standalone/audio/devices/JackDeviceType.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"
#include "standalone/shell/HolderTestSupport.h"
#include "support/AllocationCounter.h"

#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifdef __SANITIZE_THREAD__
extern "C" void AnnotateIgnoreReadsBegin (const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd (const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin (const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd (const char* file, int line);
#endif

namespace
{
/** Around the test's own clients' reads and writes of JACK port buffers. libjack hands a buffer
    from client to client in the graph's order, each client waiting on a futex in shared memory
    that the one before raises with atomics of libjack's own, which is not instrumented: TSan sees
    no order between those accesses and the program's client, and reports races the graph rules
    out. Only the test's side is kept out of its view; the program's accesses are still seen. */
struct ScopedPortBufferAccess
{
#ifdef __SANITIZE_THREAD__
    ScopedPortBufferAccess()
    {
        AnnotateIgnoreReadsBegin (__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin (__FILE__, __LINE__);
    }

    ~ScopedPortBufferAccess()
    {
        AnnotateIgnoreWritesEnd (__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd (__FILE__, __LINE__);
    }
#endif
};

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

/** The JACK program of that name beside the others on the PATH, or none. */
juce::File findJackProgram (const char* name)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (auto candidate = juce::File (folder).getChildFile (name); candidate.existsAsFile())
            return candidate;

    return {};
}

/** The arguments as execve takes them: pointers into args, ending in null. */
std::vector<char*> argvOf (const std::vector<std::string>& args)
{
    std::vector<char*> argv;

    for (const auto& arg : args)
        argv.push_back (const_cast<char*> (arg.c_str()));

    argv.push_back (nullptr);
    return argv;
}

/** Waits for a child to end within the deadline, else kills it; its exit status, or -1 when it
    did not exit by itself in time. */
int reap (pid_t pid, int deadlineMs)
{
    int status = 0;

    for (const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;
         juce::Time::getMillisecondCounter() < deadline;)
    {
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;

        juce::Thread::sleep (20);
    }

    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    return -1;
}

/** Runs a program to its end within the deadline; its exit status, or -1. */
int runProgram (const std::vector<std::string>& args, int deadlineMs)
{
    auto argv = argvOf (args);
    pid_t pid = -1;
    return ::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? reap (pid, deadlineMs) : -1;
}

/** A dummy-driver JACK server of this test's own, ready once constructed, stopped at the end of
    the scope. It is also killed outright with the test: a crashed test leaves no server behind
    to delete the files every JACK client of the user shares when it exits later (a server told
    to stop may hang on its dead clients). */
class ScopedJackServer
{
public:
    /** A synchronous server waits for a late client (up to 10 s); one that is not runs on
        without it, as jackd does by default, and the client misses those cycles. */
    ScopedJackServer (const juce::String& name, int capturePorts, bool synchronous = true)
    {
        // A registry full of servers that died under other names would refuse this one.
        runProgram ({ "/usr/bin/env", "python3", GRAVLOK_TESTS_SOURCE_DIR "/support/jack_registry.py" }, 20000);

        // A long client timeout, so a loaded machine slows the clients down but never drops one.
        std::vector<std::string> args { findJackProgram ("jackd").getFullPathName().toStdString(), "-n", name.toStdString(), "-r",
                                        "-t", "10000", "-d", "dummy", "-r", "48000", "-p", std::to_string (period), "-C",
                                        std::to_string (capturePorts), "-P", "2" };

        if (synchronous)
            args.insert (args.begin() + 4, "-S");

        auto argv = argvOf (args);
        const auto parent = ::getpid();
        pid = ::fork();

        if (pid == 0)
        {
            // Only async-signal-safe calls between fork and exec.
            if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
                ::_exit (127);

            ::execve (argv[0], argv.data(), environ);
            ::_exit (127);
        }

        // Clients open only once the server answers; jack_wait gives up after its deadline.
        ready = pid > 0
             && runProgram ({ findJackProgram ("jack_wait").getFullPathName().toStdString(), "-w", "-s", name.toStdString(), "-t", "30" }, 40000) == 0;
    }

    ~ScopedJackServer()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGTERM);
        reap (pid, 20000);
    }

    bool isReady() const noexcept { return ready; }

    /** Stops or continues the server, as kill -STOP and -CONT do. */
    void pause (bool paused) const { ::kill (pid, paused ? SIGSTOP : SIGCONT); }

    static constexpr int period = 256;

private:
    pid_t pid = -1;
    bool ready = false;
};

/** A client of the test's own that plays the known signal from its output port "out", each sample
    the one of its place in the server's frame time. */
class SignalSource
{
public:
    /** Opens on a server that is ready, or not at all. */
    explicit SignalSource (bool serverReady)
    {
        if (serverReady)
            client = jack_client_open ("gravlok-test-source", JackNoStartServer, nullptr);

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
        // Each sample carries the server's frame time: a cycle this source missed itself leaves
        // no gap in the signal that a take would show as its own.
        const auto start = (juce::int64) jack_last_frame_time (self.client);
        self.position.fetch_add (numFrames, std::memory_order_relaxed);
        [[maybe_unused]] const ScopedPortBufferAccess access;

        for (jack_nframes_t i = 0; i < numFrames; ++i)
            out[i] = sequenceValue (start + (juce::int64) i);

        return 0;
    }

    jack_port_t* port = nullptr;
    std::atomic<juce::int64> position { 0 };
};

/** A JACK server name of the test's own for its scope, set as the default server. JACK keeps a
    machine's server names in a registry of eight, and frees a dead server's entry only when a
    server of the same name registers again: a test server killed with its hung clients would hold
    its entry for good, so names come from a small pool, each held under a file lock while in use
    and reclaimed by the next server of that name. The end-to-end scripts share the pool. */
class ScopedServerName
{
public:
    ScopedServerName()
    {
        // Every name busy: waits for the first.
        for (int slot = 0; slot < slots && lock < 0; ++slot)
            take (slot, LOCK_NB);

        if (lock < 0)
            take (0, 0);

        ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    }

    ~ScopedServerName()
    {
        ::unsetenv ("JACK_DEFAULT_SERVER");

        if (lock >= 0)
            ::close (lock);
    }

    static constexpr int slots = 4;
    juce::String name;

private:
    void take (int slot, int flags)
    {
        const auto* tmp = std::getenv ("TMPDIR");
        const auto folder = juce::File (tmp != nullptr && *tmp != 0 ? tmp : "/tmp").getChildFile ("gravlok-jack-names-" + juce::String ((int) ::getuid()));
        folder.createDirectory();
        const auto fd = ::open (folder.getChildFile (juce::String (slot)).getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

        if (fd >= 0 && ::flock (fd, LOCK_EX | flags) == 0)
        {
            lock = fd;
            name = "gravlok-" + juce::String (slot);
        }
        else if (fd >= 0)
        {
            ::close (fd);
        }
    }

    int lock = -1;
};

/** Opens a client of the test's own with two input ports, prefix1 and prefix2, and starts its
    process function; null when the server is not there. */
jack_client_t* openTwoInputClient (const char* name, const std::string& prefix, std::array<jack_port_t*, 2>& ports,
                                   JackProcessCallback process, void* arg)
{
    auto* client = jack_client_open (name, JackNoStartServer, nullptr);

    if (client == nullptr)
        return nullptr;

    for (size_t i = 0; i < ports.size(); ++i)
        ports[i] = jack_port_register (client, (prefix + std::to_string (i + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);

    jack_set_process_callback (client, process, arg);
    jack_activate (client);
    return client;
}

/** A client of the test's own that listens to the program's two outputs and keeps their peak. */
class OutputListener
{
public:
    OutputListener() { client = openTwoInputClient ("gravlok-test-listener", "in_", ports, process, this); }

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

    /** The loudest output sample in the next numFrames heard (message loop running meanwhile),
        after letting a settling stretch go by unheard: what was asked for before the call (a
        30 ms mute ramp, a period or two in the graph) plays out in it, however slow the machine. */
    float peakOver (juce::int64 numFrames)
    {
        constexpr juce::int64 settlingFrames = 4096;
        hear (settlingFrames);
        resetPending = true;
        hear (numFrames);
        return peak.load();
    }

    jack_client_t* client = nullptr;

private:
    void hear (juce::int64 numFrames)
    {
        const auto target = heard.load() + numFrames;

        for (int i = 0; i < 400 && heard.load() < target; ++i)
            pumpMessages (50);

        // Short of its frames, a settling stretch could end before a change reached the outputs,
        // and a peak taken after it would hear what came before the change.
        EXPECT_GE (heard.load(), target) << "the graph ran " << heard.load() - target + numFrames << " of "
                                         << numFrames << " frames in 20 s";
    }

    static int process (jack_nframes_t numFrames, void* arg)
    {
        auto& self = *static_cast<OutputListener*> (arg);
        // Reset here, not from the test's thread: a reset there between this load and the store
        // below would be lost, and the peak of the settling stretch would count.
        auto loudest = self.resetPending.exchange (false) ? 0.0f : self.peak.load (std::memory_order_relaxed);

        for (auto* port : self.ports)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (port, numFrames));
            [[maybe_unused]] const ScopedPortBufferAccess access;

            for (jack_nframes_t i = 0; i < numFrames; ++i)
                loudest = juce::jmax (loudest, std::abs (in[i]));
        }

        self.peak.store (loudest, std::memory_order_relaxed);
        self.heard.fetch_add ((juce::int64) numFrames, std::memory_order_relaxed);
        return 0;
    }

    std::array<jack_port_t*, 2> ports {};
    std::atomic<float> peak { 0.0f };
    std::atomic<bool> resetPending { false };
    std::atomic<juce::int64> heard { 0 };
};

/** Runs the message loop until the program's JACK device answered its open and plays. */
bool playsOnServer (juce::AudioDeviceManager& devices)
{
    return pumpMessagesUntil ([&devices]
    {
        auto* device = devices.getCurrentAudioDevice();
        return device != nullptr && device->isPlaying() && ! juce::gravlok_standalone::JackDeviceType::isStillOpening (*device);
    });
}

/** The holder on the JACK server as the program opens it (one input, two outputs), playing. */
std::unique_ptr<OrvStandalonePluginHolder> makeJackHolder (juce::PropertySet& settings)
{
    settings.setValue (juce::gravlok_standalone::preferredDriverKey, "JACK");
    auto setup = preferredSetup();
    setup.inputDeviceName = setup.outputDeviceName = "system";
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.emplace_back (std::make_unique<juce::gravlok_standalone::JackDeviceType> (
        std::make_unique<juce::gravlok_standalone::JackClientType> (juce::gravlok_standalone::ownJackClient)));

    auto holder = std::make_unique<OrvStandalonePluginHolder> (&settings, false, juce::String(), &setup,
                                                               juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                                               std::move (types));

    // The program's JACK type lists the server's clients once the server answered its scan.
    auto* jack = holder->deviceManager.getAvailableDeviceTypes().getFirst();
    jack->scanForDevices();
    EXPECT_TRUE (pumpMessagesUntil ([jack] { return jack->getDeviceNames (false).contains ("system"); }));
    EXPECT_TRUE (juce::gravlok_standalone::configureStandaloneAudioDevice (holder->getDeviceOwner(), &settings, 1, 2).isEmpty());
    EXPECT_NE (holder->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (holder->deviceManager.getCurrentAudioDeviceType(), "JACK");
    EXPECT_TRUE (playsOnServer (holder->deviceManager));
    return holder;
}

/** Connects or disconnects a pair, then runs the message loop until the program's device took
    the change (the JACK device restarts on the message thread); asks again while the server has
    not made it (a loaded server may drop a request). False when the device never took the change. */
bool toggleAndWait (jack_client_t* client, const char* from, const char* to, bool connect,
                    const std::function<bool()>& deviceTookIt)
{
    for (const auto deadline = juce::Time::getMillisecondCounter() + 20000; juce::Time::getMillisecondCounter() < deadline;)
    {
        if ((jack_port_connected_to (jack_port_by_name (client, from), to) != 0) != connect)
            connect ? jack_connect (client, from, to) : jack_disconnect (client, from, to);
        else if (deviceTookIt())
        {
            return true;
        }

        pumpMessages (5);
    }

    return false;
}

/** Plays the source into the program's input instead of the server's capture port, waiting
    until the program's device took each change. */
bool connectSource (const SignalSource& source, juce::AudioDeviceManager& devices)
{
    const auto inputActive = [&devices]
    {
        auto* device = devices.getCurrentAudioDevice();
        return device != nullptr && device->getActiveInputChannels()[0];
    };

    return toggleAndWait (source.client, "system:capture_1", "GRAVLOK:in_1", false, [&] { return ! inputActive(); })
        && toggleAndWait (source.client, "gravlok-test-source:out", "GRAVLOK:in_1", true, inputActive);
}

/** Waits until the program's device took both its outputs' connections. */
bool bothOutputsTaken (jack_client_t* client, juce::AudioDeviceManager& devices)
{
    return toggleAndWait (client, "GRAVLOK:out_2", "gravlok-test-listener:in_2", true, [&devices]
    {
        auto* device = devices.getCurrentAudioDevice();
        return device != nullptr && device->getActiveOutputChannels().countNumberOfSetBits() == 2;
    });
}

/** Every case on a JACK dummy server of its own (two capture ports), named for the test's
    process, with the signal source on it; skipped where JACK is not installed. */
class JackDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! findJackProgram ("jackd").existsAsFile() || ! findJackProgram ("jack_wait").existsAsFile())
            GTEST_SKIP() << "jackd or jack_wait is not installed";

        rig = std::make_unique<Rig> (serverWaitsForClients());
        ASSERT_TRUE (rig->server.isReady()) << "the JACK server did not come up";
        ASSERT_NE (rig->source.client, nullptr);
    }

    // The program's client closes on a call of its own after the holder went; a server stopped
    // before that waits on the client.
    void TearDown() override
    {
        if (rig != nullptr && rig->source.client != nullptr)
        {
            EXPECT_TRUE (pumpMessagesUntil ([this] { return jack_port_by_name (rig->source.client, "GRAVLOK:out_1") == nullptr; }));
        }
    }

    const SignalSource& source() const { return rig->source; }
    const ScopedJackServer& server() const { return rig->server; }

    virtual bool serverWaitsForClients() const { return true; }

private:
    struct Rig
    {
        explicit Rig (bool synchronous) : server (useServer.name, 2, synchronous), source (server.isReady()) {}

        const ScopedServerName useServer;
        const ScopedJackServer server;
        const SignalSource source;
    };

    std::unique_ptr<Rig> rig;
};

TEST_F (JackDevice, RecordsASignalConnectedToTheInputPortSampleAligned)
{
    ScopedFolder takes;
    juce::PropertySet settings;
    auto holder = makeJackHolder (settings);
    ASSERT_NE (holder->deviceManager.getCurrentAudioDevice(), nullptr);

    for (const auto* portName : { "GRAVLOK:in_1", "GRAVLOK:out_1", "GRAVLOK:out_2" })
        EXPECT_NE (jack_port_by_name (source().client, portName), nullptr) << portName;

    ASSERT_TRUE (connectSource (source(), holder->deviceManager));

    juce::Array<int> saved;
    holder->onRecordingSaved = [&saved] (int n) { saved.add (n); };
    holder->shouldMuteInput = false;
    pumpMessages (50);
    ASSERT_EQ (holder->startRecording (takes.folder), juce::String());
    source().waitFor (48000);
    ASSERT_TRUE (stopTake (*holder));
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
TEST_F (JackDevice, TunerKeepsMutingThroughADeviceRestart)
{
    juce::PropertySet settings;
    auto holder = makeJackHolder (settings);
    auto* device = holder->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    auto& processor = dynamic_cast<GravlokAudioProcessor&> (*holder->processor);
    holder->shouldMuteInput = false;
    ASSERT_TRUE (connectSource (source(), holder->deviceManager));

    OutputListener listener;
    ASSERT_NE (listener.client, nullptr);
    ASSERT_TRUE (listener.connect());
    ASSERT_TRUE (bothOutputsTaken (listener.client, holder->deviceManager));
    ASSERT_GT (listener.peakOver (24000), 0.01f) << "no sound before the tuner opened";

    // What the editor does when the tuner opens with MUTE on.
    processor.tunerOutputMute = true;
    processor.startTuner();
    EXPECT_EQ (listener.peakOver (12000), 0.0f);

    // The settings page applies a new setup: the device stops and starts again, with new ports.
    auto setup = holder->deviceManager.getAudioDeviceSetup();
    holder->deviceManager.closeAudioDevice();
    EXPECT_EQ (holder->deviceManager.setAudioDeviceSetup (setup, true), juce::String());
    ASSERT_TRUE (playsOnServer (holder->deviceManager));
    ASSERT_TRUE (connectSource (source(), holder->deviceManager));
    ASSERT_TRUE (listener.connect());
    ASSERT_TRUE (bothOutputsTaken (listener.client, holder->deviceManager));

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

// The settings page restarts the device (a close, a making and an open of a client) on a paused
// server, again and again: each returns at once with no error and the lot holds one more thread;
// once the server goes on, the device plays, prepared for the server's block. The server is
// continued only after the last request returned.
TEST_F (JackDevice, RestartsOnAPausedServerReturnAtOnceAndPlayOnceItGoesOn)
{
    juce::PropertySet settings;
    auto holder = makeJackHolder (settings);
    auto& devices = holder->deviceManager;
    CountingCallback counter;
    devices.addAudioCallback (&counter);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.blocks.load() > 0; }));

    const auto threadsBefore = countThreads();
    server().pause (true);

    juce::uint32 slowestMs = 0;

    for (int i = 0; i < 10; ++i)
    {
        const auto setup = devices.getAudioDeviceSetup();
        const auto start = juce::Time::getMillisecondCounter();
        devices.closeAudioDevice();
        EXPECT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String()) << "request " << i;
        slowestMs = std::max (slowestMs, juce::Time::getMillisecondCounter() - start);
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << "request " << i;
        EXPECT_TRUE (juce::gravlok_standalone::JackDeviceType::isStillOpening (*devices.getCurrentAudioDevice())) << "request " << i;
        pumpMessages (20);
    }

    EXPECT_LE (countThreads(), threadsBefore + 1);
    std::cout << "slowest restart on the paused server: " << slowestMs << " ms, threads "
              << threadsBefore << " -> " << countThreads() << std::endl;
    const auto startsBefore = counter.starts.load();
    server().pause (false);

    ASSERT_TRUE (playsOnServer (devices));
    const auto blocksAtStart = counter.blocks.load();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.starts.load() > startsBefore && counter.blocks.load() > blocksAtStart + 10; }));
    EXPECT_EQ (counter.preparedFor.load(), ScopedJackServer::period);
    EXPECT_EQ (counter.mismatched.load(), 0);

    // Each client was closed before the next was made: the one that plays keeps the program's name.
    EXPECT_NE (jack_port_by_name (source().client, "GRAVLOK:out_1"), nullptr);
    EXPECT_EQ (jack_port_by_name (source().client, "GRAVLOK-01:out_1"), nullptr);
    devices.removeAudioCallback (&counter);
}

//==============================================================================
/** A client of the test's own that records what it hears on its two inputs, rec_1 and rec_2. */
class OutputRecorder
{
public:
    OutputRecorder()
    {
        for (auto& channel : recorded)
            channel.resize (capacity);

        client = openTwoInputClient ("gravlok-test-recorder", "rec_", ports, process, this);
    }

    ~OutputRecorder()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    void start() { recording = true; }
    void stop() { recording = false; }

    /** Records afresh from the start of its buffers. */
    void restart()
    {
        restartPending = true;
        start();
    }

    /** What channel 0 or 1 recorded, up to the last whole period. */
    std::vector<float> take (size_t channel) const
    {
        return { recorded[channel].begin(), recorded[channel].begin() + (std::ptrdiff_t) length.load() };
    }

    jack_client_t* client = nullptr;

private:
    static int process (jack_nframes_t numFrames, void* arg)
    {
        auto& self = *static_cast<OutputRecorder*> (arg);

        if (self.restartPending.exchange (false))
            self.length = 0;

        const auto at = self.length.load (std::memory_order_relaxed);

        if (! self.recording.load() || at + numFrames > capacity)
            return 0;

        for (size_t i = 0; i < self.ports.size(); ++i)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (self.ports[i], numFrames));
            [[maybe_unused]] const ScopedPortBufferAccess access;
            std::copy (in, in + numFrames, self.recorded[i].begin() + (std::ptrdiff_t) at);
        }

        self.length.store (at + numFrames);
        return 0;
    }

    static constexpr size_t capacity = 48000 * 120;
    std::array<jack_port_t*, 2> ports {};
    std::array<std::vector<float>, 2> recorded;
    std::atomic<bool> recording { false }, restartPending { false };
    std::atomic<size_t> length { 0 };
};

/** The longest run of samples no louder than the noise floor of a processed signal's gaps. */
int longestSilence (const std::vector<float>& samples)
{
    int longest = 0, run = 0;

    for (auto s : samples)
    {
        run = std::abs (s) <= 1.0e-6f ? run + 1 : 0;
        longest = std::max (longest, run);
    }

    return longest;
}

/** Where in the known signal a sample of it lies, modulo its length. */
juce::uint64 sequencePosition (float sample)
{
    // The inverse of the step modulo the sequence length (Newton's iteration, the step being odd).
    juce::uint64 inverse = 1;

    for (int i = 0; i < 5; ++i)
        inverse = inverse * (2 - (juce::uint64) sequenceStep * inverse);

    return ((juce::uint64) sequenceCode (sample) * inverse) & ((juce::uint64) sequenceLength - 1);
}

/** The most positions of the known signal missing between two neighbouring samples of a take. */
int longestSequenceGap (const float* samples, int length)
{
    const auto mask = (juce::uint64) sequenceLength - 1;
    int longest = 0;

    for (int i = 1; i < length; ++i)
        if (samples[i - 1] != 0.0f && samples[i] != 0.0f)
            longest = std::max (longest, (int) ((sequencePosition (samples[i]) - sequencePosition (samples[i - 1]) - 1) & mask));

    return longest;
}

/** The positions of the known signal a take lacks between its first and its last sample of it:
    the frames of the server's clock it spans, less those it holds. */
int missingPositions (const float* samples, int length)
{
    int first = 0, last = length - 1;

    while (first < length && samples[first] == 0.0f)
        ++first;

    while (last > first && samples[last] == 0.0f)
        --last;

    const auto span = (int) ((sequencePosition (samples[last]) - sequencePosition (samples[first])) & ((juce::uint64) sequenceLength - 1)) + 1;
    return first < length ? span - (last - first + 1) : 0;
}

/** Beside the program on its device: notes the longest stretch of JACK cycles the device itself
    left out between two callbacks (its own stop and start), and plays nothing. */
class DeviceWindowMeter : public juce::AudioIODeviceCallback
{
public:
    explicit DeviceWindowMeter (jack_client_t* clientToAsk) : client (clientToAsk) {}

    int longestMissedFrames() const noexcept { return longest.load(); }

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);

        const auto now = (juce::int64) jack_last_frame_time (client);

        if (last >= 0)
            longest = std::max (longest.load(), (int) (now - last - numSamples));

        last = now;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    jack_client_t* client;
    juce::int64 last = -1;
    std::atomic<int> longest { 0 };
};

/** Counts the heap allocations of the thread that calls it back, from its 20th block to its 220th. */
struct AllocationWatch : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        thread_local std::optional<testsupport::ScopedAllocationCount> count;

        if (! count.has_value())
            count.emplace();

        const auto block = ++blocks;

        if (block == 20)
            first = count->allocations();
        else if (block == 220)
            last = count->allocations();
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> blocks { 0 };
    std::atomic<std::int64_t> first { -1 }, last { -1 };
};

// The program's JACK device on its audio thread: libjack's cycle, the device's block and the
// program's callbacks allocate nothing once they run.
TEST_F (JackDevice, ItsAudioThreadAllocatesNothingOnceItRuns)
{
    juce::PropertySet settings;
    auto holder = makeJackHolder (settings);
    AllocationWatch watch;
    holder->deviceManager.addAudioCallback (&watch);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return watch.last.load() >= 0; }));
    EXPECT_EQ (watch.last.load(), watch.first.load());
    holder->deviceManager.removeAudioCallback (&watch);
}

/** Counts the changes a driver tells its listeners of, and those told off the message thread. */
struct ListChanges : public juce::AudioIODeviceType::Listener
{
    void audioDeviceListChanged() override
    {
        ++changes;

        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }

    std::atomic<int> changes { 0 }, offMessageThread { 0 };
};

// libjack tells the program's client of patched ports and of a new block size on threads of its
// own: the device takes each on the message thread, where its driver tells its listeners and the
// program's callback starts again, prepared for the channels and the block it is given now.
TEST_F (JackDevice, WhatTheServerTellsReachesTheProgramOnTheMessageThread)
{
    juce::PropertySet settings;
    auto holder = makeJackHolder (settings);
    auto& devices = holder->deviceManager;
    auto* device = devices.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);

    ListChanges told;
    auto* jack = devices.getAvailableDeviceTypes().getFirst();
    jack->addListener (&told);
    CountingCallback counter;
    devices.addAudioCallback (&counter);
    const auto startsBefore = counter.starts.load();

    ASSERT_TRUE (connectSource (source(), devices));
    EXPECT_TRUE (toggleAndWait (source().client, "system:capture_2", "GRAVLOK:in_2", true,
                                [device] { return device->getActiveInputChannels()[1]; }));
    EXPECT_GT (told.changes.load(), 0);
    EXPECT_GT (counter.starts.load(), startsBefore);

    ASSERT_EQ (jack_set_buffer_size (source().client, 2 * ScopedJackServer::period), 0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return device->getCurrentBufferSizeSamples() == 2 * ScopedJackServer::period
                                                 && counter.preparedFor.load() == 2 * ScopedJackServer::period; }));
    const auto blocksAtNewSize = counter.blocks.load();
    const auto mismatchedAtNewSize = counter.mismatched.load();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.blocks.load() > blocksAtNewSize + 10; }));
    EXPECT_EQ (counter.mismatched.load(), mismatchedAtNewSize);

    EXPECT_EQ (told.offMessageThread.load(), 0);
    EXPECT_EQ (counter.offMessageThread.load(), 0);
    devices.removeAudioCallback (&counter);
    jack->removeListener (&told);
}


// A connection or disconnection on in_2 or on out_1 costs no more than the device's own stop and
// start: during a take, the connected outputs and both take files go on with no gap longer than
// two periods.
TEST_F (JackDevice, ConnectionsDuringATakeLeaveNoGapLongerThanTwoPeriods)
{
    ScopedFolder takes;
    juce::PropertySet settings;
    auto holder = makeJackHolder (settings);
    auto* device = holder->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (connectSource (source(), holder->deviceManager));

    DeviceWindowMeter deviceWindow (source().client);
    holder->deviceManager.addAudioCallback (&deviceWindow);
    OutputRecorder recorder;
    ASSERT_NE (recorder.client, nullptr);
    ASSERT_EQ (jack_connect (recorder.client, "GRAVLOK:out_1", "gravlok-test-recorder:rec_1"), 0);
    ASSERT_EQ (jack_connect (recorder.client, "GRAVLOK:out_2", "gravlok-test-recorder:rec_2"), 0);

    holder->shouldMuteInput = false;
    pumpMessages (50);
    source().waitFor (24000);   // past the fade-in of the first prepare
    ASSERT_EQ (holder->startRecording (takes.folder), juce::String());
    recorder.start();
    source().waitFor (4800);

    const auto toggle = [&] (const char* from, const char* to, bool connect, int channel, bool isInput)
    {
        const auto took = [device, channel, connect, isInput]
        {
            return (isInput ? device->getActiveInputChannels() : device->getActiveOutputChannels())[channel] == connect;
        };

        EXPECT_TRUE (toggleAndWait (source().client, from, to, connect, took)) << from << " -> " << to << (connect ? " connected" : " disconnected");
        source().waitFor (4800);
    };

    // in_2: ten connections and disconnections of the second capture port, which is not heard.
    for (int i = 0; i < 10; ++i)
    {
        toggle ("system:capture_2", "GRAVLOK:in_2", true, 1, true);
        toggle ("system:capture_2", "GRAVLOK:in_2", false, 1, true);
    }

    recorder.stop();
    const auto inputPhase = std::array<std::vector<float>, 2> { recorder.take (0), recorder.take (1) };

    // out_1: connected to nothing else, so each connection switches the port on and off.
    ASSERT_TRUE (toggleAndWait (source().client, "GRAVLOK:out_1", "system:playback_1", false, [] { return true; }))
        << "GRAVLOK:out_1 -> system:playback_1 disconnected";
    ASSERT_TRUE (toggleAndWait (source().client, "GRAVLOK:out_1", "gravlok-test-recorder:rec_1", false,
                                [device] { return ! device->getActiveOutputChannels()[0]; }));
    source().waitFor (4800);
    recorder.restart();

    for (int i = 0; i < 10; ++i)
    {
        toggle ("GRAVLOK:out_1", "system:playback_1", true, 0, false);
        toggle ("GRAVLOK:out_1", "system:playback_1", false, 0, false);
    }

    recorder.stop();
    holder->stopRecording (true, {});
    pumpMessages (50);
    const auto xruns = device->getXRunCount();
    holder->deviceManager.removeAudioCallback (&deviceWindow);
    holder.reset();

    // The device's own stop and start take a period or two; on a loaded machine the thread doing
    // them may be held up longer, and that much more is no cost of ours.
    const auto deviceOwn = deviceWindow.longestMissedFrames();
    const auto twoPeriods = 2 * ScopedJackServer::period;
    const auto allowed = std::max (twoPeriods, deviceOwn + ScopedJackServer::period);
    const auto where = "xruns: " + juce::String (xruns) + ", the device's own restart left out " + juce::String (deviceOwn) + " frames";
    const auto di = readWav (juce::gravlok_standalone::TakeRecorder::diFileFor (takes.folder, 1));
    const auto amp = readWav (juce::gravlok_standalone::TakeRecorder::ampFileFor (takes.folder, 1));
    const auto out2 = recorder.take (1);
    const auto ampSilence = [&amp] (int channel)
    {
        if (channel >= amp.samples.getNumChannels())
            return -1;

        const auto* samples = amp.samples.getReadPointer (channel);
        return longestSilence ({ samples, samples + amp.samples.getNumSamples() });
    };

    // The figures, for the measurements' account of what a connection costs.
    std::cout << "longest gaps in samples: out_1 " << longestSilence (inputPhase[0]) << ", out_2 " << longestSilence (inputPhase[1])
              << " (in_2 changing); out_2 " << longestSilence (out2) << " (out_1 changing); DI take "
              << longestSequenceGap (di.samples.getReadPointer (0), di.samples.getNumSamples()) << "; Amp take "
              << ampSilence (0) << ", " << ampSilence (1) << "; " << where << std::endl;

    for (size_t channel = 0; channel < 2; ++channel)
    {
        ASSERT_GT (inputPhase[channel].size(), (size_t) 48000) << "the outputs were hardly heard, " << where;
        EXPECT_LE (longestSilence (inputPhase[channel]), allowed) << "out_" << channel + 1 << " while in_2 changed, " << where;
    }

    ASSERT_GT (out2.size(), (size_t) 48000) << where;
    EXPECT_LE (longestSilence (out2), allowed) << "out_2 while out_1 changed, " << where;

    ASSERT_EQ (di.samples.getNumChannels(), 1);
    ASSERT_GT (di.samples.getNumSamples(), 96000) << where;
    ASSERT_EQ (amp.samples.getNumSamples(), di.samples.getNumSamples()) << where;
    EXPECT_LE (longestSequenceGap (di.samples.getReadPointer (0), di.samples.getNumSamples()), allowed)
        << "samples of the source missing from the DI take, " << where;

    ASSERT_EQ (amp.samples.getNumChannels(), 2) << where;

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_LE (ampSilence (channel), twoPeriods) << "Amp take, channel " << channel + 1 << ", " << where;
}

//==============================================================================
/** Every case on a JACK dummy server that does not wait for a late client, as jackd runs unless
    told to (-S). */
class JackDeviceAsync : public JackDevice
{
protected:
    bool serverWaitsForClients() const override { return false; }

    /** The holder on the server, the source in its input, which it plays unmuted. */
    std::unique_ptr<OrvStandalonePluginHolder> makeSourcedHolder (juce::PropertySet& settings)
    {
        auto holder = makeJackHolder (settings);
        EXPECT_TRUE (connectSource (source(), holder->deviceManager));
        holder->shouldMuteInput = false;
        pumpMessages (50);
        return holder;
    }
};

/** Beside the program on its device: holds the device's thread once, for as long as asked, as a
    stop of the whole program does. */
struct CallbackHold : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);

        if (const auto ms = holdMs.exchange (0); ms > 0)
        {
            holding = true;
            juce::Thread::sleep (ms);
            held = true;
        }
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> holdMs { 0 };
    std::atomic<bool> holding { false }, held { false };
};

// A synchronous server makes a patch its own at its next cycle, which waits for a late program,
// and tells the program of the patch before: the device takes the patch once the server made it,
// with nothing else changing.
TEST_F (JackDevice, APatchMadeWhileTheProgramIsLateIsTakenOnceTheServerMadeIt)
{
    juce::PropertySet settings;
    auto holder = makeJackHolder (settings);
    auto* device = holder->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_FALSE (device->getActiveInputChannels()[1]);

    CallbackHold hold;
    holder->deviceManager.addAudioCallback (&hold);
    hold.holdMs = 1500;
    ASSERT_TRUE (pumpMessagesUntil ([&hold] { return hold.holding.load(); }));
    ASSERT_EQ (jack_connect (source().client, "system:capture_2", "GRAVLOK:in_2"), 0);
    EXPECT_TRUE (pumpMessagesUntil ([&hold] { return hold.held.load(); }));
    EXPECT_TRUE (pumpMessagesUntil ([device] { return device->getActiveInputChannels()[1]; }));
    holder->deviceManager.removeAudioCallback (&hold);
}

/** The seconds a message tells the take lacks ("... the take lacks about 0.5 s of audio ..."), or -1. */
double toldSeconds (const juce::String& message)
{
    const auto about = message.fromFirstOccurrenceOf ("lacks about ", false, false);
    return about.isEmpty() ? -1.0 : about.upToFirstOccurrenceOf (" s", false, false).getDoubleValue();
}

// The program's audio thread held during a take (the whole program stopped, a machine's hiccup)
// misses the server's cycles: the take leaves them out, and the strip while it runs and the
// message at its end say about as much as the DI file lacks, as the program's.
TEST_F (JackDeviceAsync, CyclesTheProgramMissedAreToldAsWhatTheTakeLacks)
{
    ScopedFolder takes;
    juce::PropertySet settings;
    auto holder = makeJackHolder (settings);
    ASSERT_TRUE (connectSource (source(), holder->deviceManager));

    CallbackHold hold;
    holder->deviceManager.addAudioCallback (&hold);
    juce::StringArray errors;
    holder->onRecordingError = [&errors] (const juce::String& message, int) { errors.add (message); };
    juce::gravlok_standalone::TakeRecorder::DeviceLoss told;
    holder->onTakeLossChanged = [&told] (const juce::gravlok_standalone::TakeRecorder::DeviceLoss& loss) { told = loss; };

    holder->shouldMuteInput = false;
    pumpMessages (50);

    // As long as the stops of 0.3, 0.5 and 1.5 s seen from outside.
    for (const auto [take, holdMs] : { std::pair { 1, 300 }, { 2, 500 }, { 3, 1500 } })
    {
        errors.clear();
        told = {};
        ASSERT_EQ (holder->startRecording (takes.folder), juce::String());
        source().waitFor (24000);
        hold.held = false;
        hold.holdMs = holdMs;
        ASSERT_TRUE (pumpMessagesUntil ([&hold] { return hold.held.load(); }));
        source().waitFor (24000);
        ASSERT_TRUE (pumpMessagesUntil ([&told] { return told.isTold(); })) << "the strip was told of no loss, hold " << holdMs;
        const auto toldWhileRunning = told;

        holder->stopRecording (true, {});
        ASSERT_TRUE (pumpMessagesUntil ([&errors] { return ! errors.isEmpty(); })) << "the take ended with no message, hold " << holdMs;

        const auto di = readWav (juce::gravlok_standalone::TakeRecorder::diFileFor (takes.folder, take));
        ASSERT_EQ (di.samples.getNumChannels(), 1);
        const auto lacks = missingPositions (di.samples.getReadPointer (0), di.samples.getNumSamples()) / 48000.0;
        std::cout << "held " << holdMs << " ms: the DI take lacks " << lacks << " s; the strip told "
                  << toldWhileRunning.seconds << " s; at the end: " << errors[0] << std::endl;

        ASSERT_GE (lacks, 0.9 * holdMs / 1000.0) << "the server waited for the program";
        EXPECT_NEAR (toldWhileRunning.seconds, lacks, 0.1 * lacks) << "hold " << holdMs;
        EXPECT_EQ (toldWhileRunning.side, juce::gravlok_standalone::LossVerdict::Side::programLate) << "hold " << holdMs;
        const auto expectedStart = "Take " + juce::String (take) + " was saved. The program could not keep up, so the take lacks about ";
        EXPECT_TRUE (errors[0].startsWith (expectedStart)) << errors[0];
        EXPECT_NEAR (toldSeconds (errors[0]), lacks, 0.1 * lacks + 0.05) << errors[0];
    }

    holder->deviceManager.removeAudioCallback (&hold);
}

/** A take on the program's JACK device with the source in its input: what its strip told last,
    its end's message (empty when it was saved with nothing to tell) and what its DI file lacks. */
struct JackTake
{
    juce::gravlok_standalone::TakeRecorder::DeviceLoss toldWhileRunning;
    juce::String toldAtEnd;
    double lacks = 0.0;
    double overran = 0.0;   // seconds the program's callbacks took beyond their blocks during the take
};

/** Records take number with the source playing, doing `during` once half a second of it ran and
    going on for half a second after. */
JackTake recordJackTake (OrvStandalonePluginHolder& holder, const SignalSource& source, const juce::File& folder, int number,
                         const std::function<void()>& during)
{
    JackTake result;
    juce::StringArray ends;
    holder.onRecordingError = [&ends] (const juce::String& message, int) { ends.add (message); };
    holder.onRecordingSaved = [&ends] (int) { ends.add ({}); };
    holder.onTakeLossChanged = [&result] (const juce::gravlok_standalone::TakeRecorder::DeviceLoss& loss) { result.toldWhileRunning = loss; };

    const auto& activity = holder.getDeviceWatch().getActivity();
    const auto overranBefore = activity.programLate.load();
    EXPECT_EQ (holder.startRecording (folder), juce::String());
    source.waitFor (24000);
    during();
    source.waitFor (24000);
    pumpMessages (300);   // the strip follows the take every 100 ms
    holder.stopRecording (true, {});
    result.overran = activity.programLate.load() - overranBefore;
    EXPECT_TRUE (pumpMessagesUntil ([&ends] { return ! ends.isEmpty(); })) << "take " << number << " ended with no word";
    result.toldAtEnd = ends[0];

    const auto di = readWav (juce::gravlok_standalone::TakeRecorder::diFileFor (folder, number));
    EXPECT_EQ (di.samples.getNumChannels(), 1);

    if (di.samples.getNumChannels() == 1)
        result.lacks = missingPositions (di.samples.getReadPointer (0), di.samples.getNumSamples()) / 48000.0;

    std::cout << "take " << number << " lacks " << result.lacks << " s; the strip told " << result.toldWhileRunning.seconds
              << " s; the program's callbacks overran " << result.overran << " s; at the end: " << result.toldAtEnd << std::endl;
    return result;
}

/** The take's end tells within a tenth what its DI file lacks (a loss too small to tell: nothing). */
void expectToldAsLacked (const JackTake& take)
{
    if (take.lacks < 0.005)
    {
        EXPECT_FALSE (take.toldAtEnd.contains (" lacks ")) << take.toldAtEnd;
        return;
    }

    EXPECT_NEAR (toldSeconds (take.toldAtEnd), take.lacks, 0.1 * take.lacks + 0.005) << take.toldAtEnd;
    EXPECT_NEAR (take.toldWhileRunning.seconds, take.lacks, 0.1 * take.lacks + 0.005);
}

// A long-ish take whose program stops for 0.2 s again and again: cycles it was run for late at
// the frame time it was given already fill the take as much, so the strip and the end tell what
// the DI file lacks within a tenth, never the cycles or dropouts.
TEST_F (JackDeviceAsync, RepeatedStopsAreToldAsWhatTheTakeLacks)
{
    ScopedFolder takes;
    juce::PropertySet settings;
    auto holder = makeSourcedHolder (settings);
    CallbackHold hold;
    holder->deviceManager.addAudioCallback (&hold);

    const auto take = recordJackTake (*holder, source(), takes.folder, 1, [&]
    {
        for (int i = 0; i < 8; ++i)
        {
            hold.held = false;
            hold.holdMs = 200;
            EXPECT_TRUE (pumpMessagesUntil ([&hold] { return hold.held.load(); }));
            source().waitFor (48000);
        }
    });

    holder->deviceManager.removeAudioCallback (&hold);
    EXPECT_GE (take.lacks, 8 * 0.2 * 0.9) << "the server waited for the program";
    EXPECT_TRUE (take.toldAtEnd.startsWith ("Take 1 was saved. The program could not keep up, so the take lacks about ")) << take.toldAtEnd;
    expectToldAsLacked (take);
}

// The server paused (kill -STOP) while the program waits for it: what the take lacks is told, as
// the server's or with no side, never the pause as the program's.
TEST_F (JackDeviceAsync, APausedServerIsNeverToldAsTheProgramsFault)
{
    ScopedFolder takes;
    juce::PropertySet settings;
    auto holder = makeSourcedHolder (settings);

    for (const auto& [number, pauseMs] : { std::pair { 1, 1000 }, { 2, 3000 } })
    {
        const auto take = recordJackTake (*holder, source(), takes.folder, number, [&, pauseMs = pauseMs]
        {
            server().pause (true);
            pumpMessages (pauseMs);
            server().pause (false);
        });

        // A loaded machine may make the program miss a cycle or two of its own, told as its own; an
        // instrumented build's callbacks may overrun for as long as the take lacks: its own too.
        const auto programsOwn = take.toldWhileRunning.seconds < 0.1 * pauseMs / 1000.0
                              || take.overran >= juce::gravlok_standalone::LossVerdict::sideShare * take.lacks;
        EXPECT_TRUE (! take.toldAtEnd.contains ("The program") || programsOwn) << take.toldAtEnd;
        EXPECT_TRUE (take.toldWhileRunning.side == juce::gravlok_standalone::LossVerdict::Side::none
                     || take.toldWhileRunning.side == juce::gravlok_standalone::LossVerdict::Side::device || programsOwn);
        expectToldAsLacked (take);
    }
}

// The whole program stopped (SIGSTOP, then SIGCONT from a child of its own) during a take: told as
// stopped, with what the take lacks, and no advice on real time.
TEST_F (JackDeviceAsync, AStopOfTheWholeProgramIsToldAsStopped)
{
    ScopedFolder takes;
    juce::PropertySet settings;
    auto holder = makeSourcedHolder (settings);

    const auto take = recordJackTake (*holder, source(), takes.folder, 1, []
    {
        const auto parent = ::getpid();

        if (const auto child = ::fork(); child == 0)
        {
            // Only async-signal-safe calls between fork and _exit.
            ::kill (parent, SIGSTOP);
            const timespec stop { 0, 800 * 1000 * 1000 };
            ::nanosleep (&stop, nullptr);
            ::kill (parent, SIGCONT);
            ::_exit (0);
        }
        else if (child > 0)
        {
            reap (child, 20000);
        }
    });

    // A loaded machine (a sanitizer build's) may lose more beside the stop: where the stop no
    // longer covers the share that names a side, the amount alone is told, never another side.
    const auto stopNamed = take.toldAtEnd.startsWith ("Take 1 was saved. The program was stopped for about ");
    const auto stopCovers = 0.7 >= juce::gravlok_standalone::LossVerdict::sideShare * take.lacks;
    EXPECT_TRUE (stopNamed || (! stopCovers && take.toldAtEnd.startsWith ("Take 1 was saved. The take lacks about ")))
        << take.toldAtEnd << " (the take lacks " << take.lacks << " s)";
    EXPECT_FALSE (take.toldAtEnd.contains ("Real-time")) << take.toldAtEnd;
    EXPECT_GE (take.lacks, 0.7);
    expectToldAsLacked (take);
}
} // namespace
