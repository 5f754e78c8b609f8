#pragma once

#include "standalone/audio/jack/JackLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace juce::gravlok_standalone
{
/** A libjack client of the program's own that plays as the framework's JACK device does: a port
    "in_N" for each source of the client it reads, "out_N" for each sink of the one it plays into,
    the channels asked for connected as it opens, and as active channels those connected, whoever
    patched them. Unlike the framework's, it is made for a server that may not answer: it is made,
    opened, closed and deleted on a thread that may wait (each blocks for as long as the server
    does); started, stopped and read on the message thread, where it calls nothing of libjack's.
    What libjack tells it (ports patched, a new block size) reaches the message thread as a message,
    and its audio thread locks nothing. Once the server shut it down, libjack may still hold it as
    its client's argument: such a device is never deleted (hasLostServer()). */
class JackClientDevice : public AudioIODevice,
                         private AsyncUpdater
{
public:
    /** Channels a side has at most. */
    static constexpr int maxChannels = 64;

    static constexpr const char* noClientMessage = "No JACK client running";

    /** Opens a client named clientName (blocks); onChanged runs on the message thread whenever its
        active channels or block size changed. */
    JackClientDevice (const String& clientName, const String& inputClient, const String& outputClient,
                      std::function<void()> onChanged);

    /** Closes its client (blocks), unless its server went away. */
    ~JackClientDevice() override;

    /** The JACK clients it reads and plays into. */
    const String inputName, outputName;

    /** Whether the server shut it down (any thread). */
    bool hasLostServer() const noexcept { return serverGone.load(); }

    /** The name the server gave its client (as asked, or with a number when that was taken);
        empty when it has none. */
    const String& getClientName() const noexcept { return givenName; }

    /** Inside a callback of a JackClientDevice, on its audio thread: the frames of the server's
        cycles that no callback was given since the block before (cycles the client missed, late
        or stopped, and those it ran while its callback started again), less the frames it was
        given twice (below zero then); 0 on any other thread. */
    static int64 getFramesLeftOutBeforeBlock() noexcept;

    /** Inside a callback of a JackClientDevice, on its audio thread: the seconds the callbacks of
        the block before took beyond its length (all of them, not only the one asking); 0 on any
        other thread. */
    static double getSecondsOverranBeforeBlock() noexcept;

    StringArray getOutputChannelNames() override     { return outputChannels; }
    StringArray getInputChannelNames() override      { return inputChannels; }
    Array<double> getAvailableSampleRates() override;
    Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override              { return getCurrentBufferSizeSamples(); }

    /** Blocks for as long as the server does. */
    String open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                 double sampleRate, int bufferSizeSamples) override;

    /** Blocks for as long as the server does. */
    void close() override;

    bool isOpen() override                            { return opened.load(); }
    void start (AudioIODeviceCallback* callback) override;
    void stop() override                              { start (nullptr); }
    bool isPlaying() override                         { return callback.load() != nullptr; }
    String getLastError() override                    { return lastError; }
    int getCurrentBufferSizeSamples() override        { return (int) bufferSize.load(); }
    double getCurrentSampleRate() override            { return (double) sampleRate.load(); }
    int getCurrentBitDepth() override                 { return 32; }
    BigInteger getActiveOutputChannels() const override { return toBits (activeOutputs.load()); }
    BigInteger getActiveInputChannels() const override  { return toBits (activeInputs.load()); }
    int getOutputLatencyInSamples() override          { return outputLatency.load(); }
    int getInputLatencyInSamples() override           { return inputLatency.load(); }
    int getXRunCount() const noexcept override        { return xruns.load (std::memory_order_relaxed); }

private:
    using Mask = uint64_t;

    static BigInteger toBits (Mask mask);
    static int process (jack_nframes_t numFrames, void* arg);
    static void portsConnected (jack_port_id_t, jack_port_id_t, int, void* arg);
    static int graphChanged (void* arg);
    static int xrun (void* arg);
    static int blockSizeChanged (jack_nframes_t numFrames, void* arg);
    static void shutDown (jack_status_t, const char*, void* arg);

    void registerPorts (StringArray& channels, std::vector<jack_port_t*>& ports, const char* prefix, unsigned long flags);
    void processBlock (int numFrames);
    void countLeftOut (int numFrames, bool delivered);
    void readConnections();
    void readLatencies();
    void setCallbacks (bool on);
    AudioIODeviceCallback* swapCallback (AudioIODeviceCallback* next);
    void handleAsyncUpdate() override;

    const JackLibrary& jack;
    jack_client_t* client = nullptr;
    StringArray inputChannels, outputChannels;
    std::vector<jack_port_t*> inputPorts, outputPorts;
    std::vector<float*> inputBuffers, outputBuffers;
    std::function<void()> changed;
    String lastError, givenName;
    std::mutex connectionsLock;

    std::atomic<AudioIODeviceCallback*> callback { nullptr };
    std::atomic<uint64_t> cyclesEntered { 0 }, cyclesLeft { 0 };
    std::atomic<Mask> activeInputs { 0 }, activeOutputs { 0 }, connectedInputs { 0 }, connectedOutputs { 0 };
    std::atomic<jack_nframes_t> bufferSize { 0 }, sampleRate { 0 };
    std::atomic<int> inputLatency { 0 }, outputLatency { 0 }, xruns { 0 };
    std::atomic<bool> opened { false }, serverGone { false };

    /** Audio thread (atomic, as libjack may run a client activated again on another thread):
        where the server's frame time stood at the end of the last cycle, and the frames since
        left out of the callbacks. */
    std::atomic<jack_nframes_t> cycleEnd { 0 };
    std::atomic<int64> leftOut { -1 };   // -1 before the first cycle
    std::atomic<double> overran { 0.0 };   // how long the last block's callbacks overran it

    /** The block size the callback was last started for (message thread). */
    jack_nframes_t startedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackClientDevice)
};
} // namespace juce::gravlok_standalone
