#pragma once

#include "standalone/audio/alsa/AlsaStreamPlan.h"
#include "standalone/audio/threads/ThreadRunDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <memory>

namespace juce::gravlok_standalone
{
/** One ALSA stream, opened non-blocking: its reads and writes wait for the device in short
    slices of their own (poll on the stream's descriptors, never a wait inside the library), so a
    device whose server stalls, is gone or wakes without moving never holds the thread that
    drives it, and what ALSA reports is told rather than waited out. An xrun (a capture that fell a
    whole ring behind is one, never read as stale audio) is counted and handed back, for whoever
    drives the streams to start them again together. Opening, configuring and closing on any one
    thread at a time; reading, writing and starting on the device's thread only, allocating
    nothing. */
class AlsaPcm
{
public:
    /** How long one wait for the device lasts before the stop flag is looked at again. */
    static constexpr int waitSliceMs = 50;

    AlsaPcm (const String& id, bool forInput);
    ~AlsaPcm();

    bool isOpen() const noexcept          { return handle != nullptr; }
    const String& getId() const noexcept  { return id; }
    const String& getError() const noexcept { return error; }
    snd_pcm_t* getHandle() const noexcept { return handle; }
    int getLatency() const noexcept       { return latency; }
    int getBitDepth() const noexcept      { return bitDepth; }
    int getXRunCount() const noexcept     { return xruns.load(); }

    /** Counts a dropout its driver caused (a correction of what is heard) as an xrun. */
    void countDropout() noexcept          { ++xruns; }

    /** The frames of a period and of the whole ring, as configured (0 before). */
    int getRingFrames() const noexcept    { return (int) ringFrames; }

    /** The rate the stream runs at, as the device settled on it (0 before configure). */
    unsigned int getSampleRate() const noexcept { return rate; }

    /** The period the stream runs, in frames, as the device settled on it: bufferSize when the
        device runs it exactly (0 before configure). */
    int getPeriodSize() const noexcept { return periodSize; }

    /** Sets the format, rate, channels and period, and sizes the scratch buffer for blocks of up
        to bufferSize or the period, whichever is longer. Fails, saying so, when the device
        settles on another rate than sampleRate; another period is the caller's to judge. */
    bool configure (unsigned int sampleRate, int numChannels, int bufferSize);

    /** stopped: keepGoing went false; xrun: the stream must be started again (prepare()); failed:
        getError says why. */
    enum class Outcome { done, stopped, xrun, failed };

    /** Reads numSamples frames into channels (numChannels of them, as configured), waiting for
        them while keepGoing holds. */
    Outcome read (float* const* channels, int numSamples, const std::atomic<bool>& keepGoing);

    /** Writes numSamples frames from channels, likewise. */
    Outcome write (const float* const* channels, int numSamples, const std::atomic<bool>& keepGoing);

    /** Writes numSamples frames of silence (up to the ring), likewise. */
    Outcome writeSilence (int numSamples, const std::atomic<bool>& keepGoing);

    /** Stops the stream, whatever its state, and prepares it to start again: done, xrun (to be
        tried again) or failed (gone, getError says why). */
    Outcome prepare();

    /** Starts a prepared stream (one already running, started by a linked partner, is left),
        likewise. */
    Outcome start();

    /** The frames between the application and what is heard (snd_pcm_delay: a capture's not yet
        read, a playback's not yet played, below 0 when it played what was never written), or
        false when the stream cannot tell. */
    bool readDelay (int64& frames);

    /** Rests a fraction of a period: between tries that moved nothing, never long enough for the
        device to run over. */
    void restBriefly() const;

    /** When a wait for the device last ended. A thread that never waited over a whole ring was
        behind the device all that time. */
    std::chrono::steady_clock::time_point getLastWait() const noexcept { return lastWait; }

    /** The thread that drives the stream, measured on it: from now on its waits are timed. */
    void timeWaitsWith (const ThreadRunDelay& runDelay) noexcept { waitRunDelay = &runDelay; }

    /** Seconds in all, since timeWaitsWith, that the thread waited for the device, less the time
        it was woken but not yet run (that wake-up was late for the scheduler, not the device). */
    double getWaitedSeconds() const noexcept { return waitedSeconds; }

    /** What an error code from a read, a write or a wait means for the stream. */
    enum class ErrorKind { tryAgain, recoverable, fatal };
    static ErrorKind classify (int errorCode) noexcept;

    /** The channel counts, rates and periods a device offers, read by opening it briefly (0
        channels and nothing listed when it does not open). */
    struct Properties
    {
        unsigned int minChannels = 0, maxChannels = 0;
        Array<double> sampleRates;

        /** The candidate periods it runs exactly, as configure asks them (the first format it
            takes, its fewest and its most channels, the rate a device opens at by default). */
        Array<int> bufferSizes;

        /** Its configuration names a sound server's plug-in (PulseAudio's or PipeWire's, by name
            or as the configured default), which keeps up only with larger buffers. */
        bool throughSoundServer = false;
    };

    static Properties readProperties (const String& id, bool forInput);

private:
    Outcome transfer (bool reading, void* const* areas, int numSamples, const std::atomic<bool>& keepGoing);
    int waitForDevice();
    int errorOfState();
    bool hasOverrun();
    Outcome recover (int errorCode);
    bool failed (int errorCode);

    snd_pcm_t* handle = nullptr;
    const String id;
    const bool isInput;
    String error;
    int bitDepth = 0, latency = 0, numChannelsRunning = 0, sampleBytes = 0, maxSamples = 0, periodSize = 0;
    unsigned int rate = 0;
    snd_pcm_uframes_t ringFrames = 0;
    bool interleaved = true;
    HeapBlock<char> scratch;
    HeapBlock<void*> areas, offsetAreas;
    HeapBlock<pollfd> descriptors;
    int numDescriptors = 0;
    std::unique_ptr<AudioData::Converter> converter;
    std::atomic<int> xruns { 0 };
    std::chrono::steady_clock::time_point lastWait;
    const ThreadRunDelay* waitRunDelay = nullptr;
    double waitedSeconds = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaPcm)
};
} // namespace juce::gravlok_standalone
