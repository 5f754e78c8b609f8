#include "standalone/audio/DeviceClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// When a device's callbacks keep real time, run ahead of it or stopped: the verdict over one span,
// and spans over a long run as the device watch and a take's clock follow it.
namespace
{
using juce::gravlok_standalone::DeviceClock;
using Verdict = DeviceClock::Verdict;

constexpr double rate = 48000.0;
constexpr int block = 128;

TEST (DeviceClock, JudgesASpanByTheAudioItDeliveredInItsTime)
{
    struct Case { const char* what; double elapsed, behind, seconds, sinceLast; int buffer; Verdict expected; };

    const Case cases[] = {
        { "real time", 2.0, 0.0, 2.0, 0.01, 128, Verdict::keepsTime },
        { "the buffer filled at the start", 0.0, 0.0, 4 * 128 / rate, 0.0, 128, Verdict::keepsTime },
        { "slower than real time (xruns)", 2.0, 0.0, 1.0, 0.01, 128, Verdict::keepsTime },
        { "ahead by just under a quarter second", 1.0, 0.0, 1.24, 0.0, 128, Verdict::keepsTime },
        { "ahead by more than a quarter second", 1.0, 0.0, 1.26, 0.0, 128, Verdict::runsAhead },
        { "twice real time", 2.0, 0.0, 4.0, 0.0, 128, Verdict::runsAhead },
        { "ahead by less than eight large buffers", 1.0, 0.0, 1.3, 0.0, 2048, Verdict::keepsTime },
        { "ahead by more than eight large buffers", 1.0, 0.0, 1.35, 0.0, 2048, Verdict::runsAhead },
        { "catching up what it was behind at the start", 1.0, 2.5, 3.5, 0.0, 128, Verdict::keepsTime },
        { "ahead beyond what it was behind at the start", 1.0, 2.5, 3.8, 0.0, 128, Verdict::runsAhead },
        { "a short pause", 3.0, 0.0, 0.5, 2.9, 128, Verdict::keepsTime },
        { "no callback for three seconds", 5.0, 0.0, 2.0, 3.0, 128, Verdict::stopped },
        { "never a callback", 3.0, 0.0, 0.0, 3.0, 128, Verdict::stopped },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceClock::judge (c.elapsed, c.behind, (juce::int64) (c.seconds * rate), c.sinceLast, rate, c.buffer),
                   c.expected) << c.what;

    EXPECT_EQ (DeviceClock::judge (1.0, 0.0, 1000000, 0.0, 0.0, 128), Verdict::keepsTime) << "no rate known: nothing to judge";
}

//==============================================================================
/** A pause of the device's sound server: no audio from at for seconds, then it catches up at
    catchUp times real time, or never when that is 0 (the audio is lost for good). */
struct Stall { double at, seconds, catchUp; };

/** Seconds of audio by time t of a device that keeps time but for its stalls. */
double withStalls (const std::vector<Stall>& stalls, double t)
{
    auto behind = 0.0;

    for (const auto& s : stalls)
    {
        const auto end = s.at + s.seconds;
        behind += t < s.at  ? 0.0
                : t < end   ? t - s.at
                : s.catchUp <= 0.0 ? s.seconds
                : juce::jmax (0.0, s.seconds - (s.catchUp - 1.0) * (t - end));
    }

    return t - behind;
}

/** How a device delivers (seconds of audio by time t, in blocks), and the message thread busy
    from busyFrom to busyUntil: the watch's ticks due then come once, at its end. */
struct DeviceRun
{
    std::function<double (double)> audioAt;
    double seconds, busyFrom = 0.0, busyUntil = 0.0;
};

/** The first verdict that is not keepsTime, when it came, and whether the device had kept time. */
struct Followed { Verdict verdict; double at; bool keptTime; };

/** Follows a run millisecond by millisecond: the watch's clock at its half-second ticks, or a
    take's at each callback. */
Followed follow (const DeviceRun& run, bool atEachCallback)
{
    constexpr double start = 100.0;
    DeviceClock clock;
    clock.restart (start, 0);
    juce::int64 delivered = 0;
    auto lastCallback = 0.0;   // none yet
    const auto busyFrom = juce::roundToInt (run.busyFrom * 1000), busyUntil = juce::roundToInt (run.busyUntil * 1000);
    auto tickMissed = false;

    for (int ms = 1; ms <= juce::roundToInt (run.seconds * 1000); ++ms)
    {
        const auto t = ms * 0.001;
        const auto now = start + t;
        const auto due = (juce::int64) (run.audioAt (t) * rate) / block * block;
        auto judged = false;

        if (due > delivered)
        {
            delivered = due;
            lastCallback = now;
            judged = atEachCallback;
        }

        if (! atEachCallback && ms % 500 == 0)
            tickMissed = ms >= busyFrom && ms < busyUntil;

        if (! atEachCallback)
            judged = (ms % 500 == 0 && ! tickMissed) || (ms == busyUntil && std::exchange (tickMissed, false));

        if (! judged)
            continue;

        if (const auto verdict = clock.update (now, delivered, lastCallback, rate, block); verdict != Verdict::keepsTime)
            return { verdict, t, clock.hasKeptTime() };
    }

    return { Verdict::keepsTime, run.seconds, clock.hasKeptTime() };
}

TEST (DeviceClock, FollowsALongRunThroughStallsAndCatchUps)
{
    const auto realTime = [] (double t) { return t; };
    const auto stalls = [] (std::vector<Stall> list) { return [list] (double t) { return withStalls (list, t); }; };
    std::vector<Stall> everyEightSeconds;

    for (int i = 0; i < 6; ++i)
        everyEightSeconds.push_back ({ 3.0 + 8.0 * i, 2.5, 4.0 });

    struct Case
    {
        const char* what;
        DeviceRun run;
        Verdict watched;
        double from, to;
        bool keptTime;
        Verdict taken;   // by a take's clock, at each callback
    };

    const Case cases[] = {
        { "steady", { realTime, 60.0 }, Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime },
        // A card's clock a little faster than the wall clock would add up to the slack in an hour.
        { "a slightly fast card for two hours", { [] (double t) { return t * 1.0001; }, 7200.0 },
          Verdict::keepsTime, 7200.0, 7200.0, true, Verdict::keepsTime },
        { "a stall of 2.5 s across a span's end, then its catch-up", { stalls ({ { 9.2, 2.5, 4.0 } }), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime },
        { "six stalls of 2.5 s, one every 8 s, each caught up", { stalls (everyEightSeconds), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime },
        { "a stall just under the stopped limit, across a span's end", { stalls ({ { 9.3, 2.9, 4.0 } }), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime },
        // The tick that saw the last callback before the stall came half a second late.
        { "a stall just over the stopped limit, the message thread busy as it began",
          { stalls ({ { 20.45, 3.1, 4.0 } }), 60.0, 20.5, 21.0 }, Verdict::stopped, 23.5, 23.5, true, Verdict::keepsTime },
        { "stopped after twenty seconds", { [] (double t) { return juce::jmin (t, 20.0); }, 60.0 },
          Verdict::stopped, 23.0, 23.5, true, Verdict::keepsTime },
        { "spins after five seconds", { [] (double t) { return t + juce::jmax (0.0, t - 5.0) * 4.0; }, 60.0 },
          Verdict::runsAhead, 5.5, 5.5, true, Verdict::runsAhead },
        { "spins after stalls whose audio was lost for good",
          { [] (double t) { return withStalls ({ { 5.0, 2.5, 0.0 }, { 15.0, 2.5, 0.0 }, { 25.0, 2.5, 0.0 } }, t)
                                   + juce::jmax (0.0, t - 40.0) * 1000.0; }, 60.0 },
          Verdict::runsAhead, 40.5, 40.5, true, Verdict::runsAhead },
        // A stream just opened waits for its sound server to link it, longer on a loaded machine.
        { "its first callback after six seconds", { [] (double t) { return juce::jmax (0.0, t - 6.0); }, 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime },
        { "never a callback", { [] (double) { return 0.0; }, 60.0 },
          Verdict::stopped, DeviceClock::firstCallbackSeconds, DeviceClock::firstCallbackSeconds + 0.5, false, Verdict::keepsTime },
        // ALSA's null device has no clock.
        { "never kept time", { [] (double t) { return t * 1.2; }, 60.0 }, Verdict::runsAhead, 0.5, 1.5, false, Verdict::runsAhead },
    };

    for (const auto& c : cases)
    {
        const auto watched = follow (c.run, false);
        EXPECT_EQ (watched.verdict, c.watched) << c.what;
        EXPECT_GE (watched.at, c.from) << c.what;
        EXPECT_LE (watched.at, c.to) << c.what;
        EXPECT_EQ (watched.keptTime, c.keptTime) << c.what;

        const auto taken = follow (c.run, true);
        EXPECT_EQ (taken.verdict, c.taken) << c.what << ", at each callback";
        EXPECT_LE (taken.at, c.taken == Verdict::keepsTime ? c.run.seconds : c.to) << c.what << ", at each callback";
    }
}
} // namespace
