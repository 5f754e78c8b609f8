#pragma once

#include "standalone/audio/alsa/AlsaDistanceKeeper.h"
#include "standalone/audio/alsa/AlsaPcm.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace juce::gravlok_standalone
{
/** One opening of an ALSA device: its streams opened, configured, played and closed by a thread of
    its own, which holds the session for as long as it runs. Nobody waits for it: a session whose
    device never answers (a sound server paused, a plug-in stuck in its own lock) is left to its
    thread and ends whenever the library lets it. A session opens its streams only once every
    earlier session of the same ALSA ids that is closing them has (the hardware is free then; one
    that plays on, asked by nobody to end, is not waited for: the card says whether both open),
    waiting for that on its own thread (or, where one earlier session has been stuck in its open
    or close for stuckCloseMs, beside that one alone: a plug-in deadlocked on a server that died
    holds nothing the next needs); finished before that, it ends without touching the device, so a
    device stuck in its library holds two sessions at most, however often it is asked for.

    The streams start together, the output filled with silence to its latency; a capture's xrun
    starts both again at once, so that one dropout costs one recovery. The output is kept at that
    distance (AlsaDistanceKeeper): started again when it played what it was never given, a period
    dropped or inserted when its clock drifts from the input's. A device that delivers faster than
    real time is paced and leaves real-time scheduling; no path of the thread runs long without a
    wait. */
class AlsaSession : public std::enable_shared_from_this<AlsaSession>
{
public:
    struct Request
    {
        String inputId, outputId;
        BigInteger inputs, outputs;
        unsigned int minInputs = 0, maxInputs = 0, minOutputs = 0, maxOutputs = 0;
        double sampleRate = 0.0;
        int bufferSize = 0;

        bool operator== (const Request& other) const
        {
            return inputId == other.inputId && outputId == other.outputId
                && inputs == other.inputs && outputs == other.outputs
                && minInputs == other.minInputs && maxInputs == other.maxInputs
                && minOutputs == other.minOutputs && maxOutputs == other.maxOutputs
                && sampleRate == other.sampleRate && bufferSize == other.bufferSize;
        }
    };

    /** Starts the session's thread, which opens the streams first. */
    static std::shared_ptr<AlsaSession> start (const Request& request);

    /** The name of each session's thread. */
    static constexpr const char* threadName = "ALSA session";

    /** How long an earlier session's open or close is waited for before a new one opens beside it. */
    static constexpr int stuckCloseMs = 2000;

    /** Whether the streams have opened or failed to, without waiting. */
    bool hasOpened() const noexcept { return opened.load(); }

    /** Why the streams failed to open, once they did; empty while they open or after they did. */
    String getOpenError() const;

    /** The block size the session runs, from now on told to its callback: the period the streams
        settled on once opened; the asked one while they open, and then streams that settle on
        another fail to open, saying so (a callback prepared for one size never gets another). */
    int settleBufferSize();

    /** The channels the device plays, as asked within what it offers. Set by start(). */
    const BigInteger& getActiveInputs() const noexcept  { return inputPlan.active; }
    const BigInteger& getActiveOutputs() const noexcept { return outputPlan.active; }

    /** The streams' figures once opened (0 before). */
    int getInputLatency() const noexcept  { return inputLatency.load(); }
    int getOutputLatency() const noexcept { return outputLatency.load(); }
    int getBitDepth() const noexcept      { return bitDepth.load(); }

    /** The xruns that lost captured audio: the capture's (the output's only skip what is heard);
        an output alone, its own. */
    int getXRunCount() const noexcept     { return xruns.load(); }

    /** Of those, the ones the program made: found after its thread had left the stream alone for
        most of a ring (it was stopped, or not scheduled), or had not waited for the device over a
        whole ring (its passes slower than the device: it was behind all along). One found sooner
        is the device's own (it delivered in a burst after a stall, or failed). */
    int getLateXRunCount() const noexcept { return lateXRuns.load(); }

    /** The output's dropouts: its own xruns and each correction of its distance. */
    int getOutputDropoutCount() const noexcept { return outputDropouts.load(); }

    /** Whether the output's distance drifted one way, correction after correction: the input and
        the output run on separate clocks. */
    bool runsOnSeparateClocks() const noexcept { return separateClocks.load(); }

    /** The listener of the audio, null for none; a failure from before is told to a new one. */
    void setCallback (AudioIODeviceCallback* newCallback);

    /** The last failure of the running streams (empty while they play). */
    String getFailure() const;
    bool hasFailed() const noexcept { return failed.load(); }

    /** Tells the thread to close the streams and end, without waiting: from now on the next
        session of the same ids waits for that close. */
    void requestFinish() noexcept;

    /** requestFinish(), then waits for the end without a bound (call it on a thread that may be
        left behind). */
    void finish();

private:
    explicit AlsaSession (const Request& request);
    /** What a pass left to do. */
    enum class Step { played, restartAll, restartOutput, ended };

    void run();
    /** Asked to end, or closing its streams after they failed: the device is free once it has. */
    bool isLettingGo() const noexcept;
    /** When it went into a call of the library that may not return (its open, its close); 0 outside. */
    uint32 stuckInTheLibrarySinceMs() const noexcept;
    bool waitForTheDevice();
    String openStreams();
    String settlePeriod (const AlsaPcm& pcm);
    void play (bool realtime);
    AlsaPcm::Outcome startStreams (bool withInput);
    Step pass();
    Step keepDistance();
    Step stepAfter (const AlsaPcm& pcm, AlsaPcm::Outcome outcome, Step onXRun);
    void countIfLate (const AlsaPcm& pcm, AlsaPcm::Outcome outcome) noexcept;
    double waitedSeconds() const noexcept;
    void fail (const String& message);

    Request request;   // its buffer size, once the streams open: their period
    const AlsaChannelPlan inputPlan, outputPlan;
    std::unique_ptr<AlsaPcm> input, output;
    AudioBuffer<float> inputBuffer, outputBuffer;
    Array<const float*> inputsForCallback;
    Array<float*> outputsForCallback;

    AlsaDistanceKeeper distance;
    bool linked = false, skipNextWrite = false;
    std::chrono::steady_clock::time_point lastTransfer;   // when the thread last took (or, alone, gave) a period
    std::chrono::steady_clock::time_point lastStart;      // when the streams last started
    double waitedAtTransfer = 0.0;                        // the streams' waited seconds at lastTransfer

    std::atomic<bool> keepGoing { true }, failed { false }, separateClocks { false }, opened { false }, closed { false };
    std::atomic<uint32> closingSinceMs { 0 };   // when the thread began closing the streams
    std::atomic<uint32> openingSinceMs { 0 };   // while it opens them, when it began
    std::atomic<int> inputLatency { 0 }, outputLatency { 0 }, bitDepth { 0 }, xruns { 0 }, lateXRuns { 0 }, outputDropouts { 0 };
    WaitableEvent ended { true };

    CriticalSection lock;
    AudioIODeviceCallback* callback = nullptr;
    String failure, openError;
    bool bufferSizeTold = false;

    JUCE_DECLARE_NON_COPYABLE (AlsaSession)
};
} // namespace juce::gravlok_standalone
