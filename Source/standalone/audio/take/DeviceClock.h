#pragma once

#include "standalone/audio/take/LossVerdict.h"

#include <juce_core/juce_core.h>

namespace juce::gravlok_standalone
{
/** Whether an open device keeps real time, judged from the samples its callbacks delivered over
    a span of wall-clock time, and how much audio it lost. A working device runs ahead of the wall
    clock by at most its buffer; one whose sound server paused falls behind and then catches up,
    which is neither running ahead nor losing audio; one that cannot keep up (a buffer too small
    for its sound server) falls behind for good; one that no longer works may run free (a driver
    whose wait fails at once) or stop calling back while it says it plays. Fed from one thread
    only: the audio thread for a take, the message thread for the device watch. Allocates
    nothing, locks nothing. */
class DeviceClock
{
public:
    enum class Verdict { keepsTime, runsAhead, runsBehind, stopped };

    /** A span starts again after this long, so that a device clock slightly faster than the
        wall clock never adds up to the slack. */
    static constexpr double spanSeconds = 10.0;

    /** No callback for this long while the device plays: it stopped. */
    static constexpr double stoppedSeconds = 3.0;

    /** No first callback for this long since the restart: it stopped. */
    static constexpr double firstCallbackSeconds = 10.0;

    /** Kept time for this long since the restart: the device worked (ALSA's null device never
        does, it has no clock). */
    static constexpr double provenSeconds = 2.0;

    /** How far ahead of the wall clock a device may be: a quarter of a second, or eight of its
        buffers when that is more. */
    static double slackSeconds (double sampleRate, int bufferSize) noexcept;

    /** How far behind the wall clock a device may be and still deliver it later: a stall just
        short of stoppedSeconds, and the slack. Audio it is further behind is lost. */
    static double owedSeconds (double sampleRate, int bufferSize) noexcept;

    /** The verdict over a span of elapsedSeconds, at whose start the device was behindSeconds
        behind the wall clock, in which the callbacks delivered samples, the last of them
        secondsSinceLastCallback ago. */
    static Verdict judge (double elapsedSeconds, double behindSeconds, int64 samples, double secondsSinceLastCallback,
                          double sampleRate, int bufferSize) noexcept;

    /** Who lost the audio, named only where the evidence points one way: the program, when its
        own lateness (callbacks over their time, time in which it did not run at all) covers
        LossVerdict::sideShare of the seconds lost, or that share of the dropouts came after it had
        left the device alone for most of a ring (a device on time overruns a program that does
        not read it); the device, when the program's share of each is a third or less; else none. */
    static LossVerdict::Side whoLost (double lostSeconds, double programSeconds, int dropouts, int programDropouts) noexcept;

    /** Starts a span now; totalSamples is the running count of delivered samples. */
    void restart (double nowSeconds, int64 totalSamples) noexcept;

    /** The verdict so far, the last callback at lastCallbackSeconds as its own thread saw it.
        Audio further behind than owedSeconds is lost at once, and so is what the device was
        behind at a span's start and did not catch up within it; up to owedSeconds of what was
        lost that comes within a span after all was owed, not ahead (a sound server delivering all
        it owes after a pause), and is no longer lost. A device that loses more than the slack
        beyond owedSeconds while it calls back within a span, or loses audio at two span ends in
        a row while it falls further behind, runs behind until a span ends in which it fell
        behind no more (stalls that lose audio are no slow device). A span that did not stop or
        run ahead starts again after spanSeconds, keeping what the device may still catch up. */
    Verdict update (double nowSeconds, int64 totalSamples, double lastCallbackSeconds,
                    double sampleRate, int bufferSize) noexcept;

    /** Whether the device kept time (or fell behind without running ahead) for provenSeconds
        since the restart. */
    bool hasKeptTime() const noexcept { return keptTime; }

    /** Seconds of audio the device lost for good since the restart. */
    double getLostSeconds() const noexcept { return lost; }

    /** Seconds on a monotonic clock, safe on the audio thread. */
    static double now() noexcept { return Time::getMillisecondCounterHiRes() * 0.001; }

private:
    /** Counts audio as lost; up to owedSeconds of it may still come within a span (see update). */
    void writeOff (double seconds, double nowSeconds, double sampleRate, int bufferSize) noexcept;

    double restartedAt = 0.0, spanStart = 0.0, behind = 0.0, lost = 0.0, leastLag = 0.0;
    double fellWhileCalling = 0.0;   // lost beyond owedSeconds in this span while it called back
    double reclaimable = 0.0, writtenOffAt = 0.0;   // of what was lost, what the device may still deliver, and since when
    int64 spanStartSamples = 0;
    int lossesInARow = 0;
    bool keptTime = false, calledBack = false, runningBehind = false, fellBehindInSpan = false;
};
} // namespace juce::gravlok_standalone
