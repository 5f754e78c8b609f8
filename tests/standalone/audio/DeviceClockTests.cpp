#include "standalone/audio/DeviceClock.h"

#include <gtest/gtest.h>

#include <functional>

// When a device's callbacks keep real time, run ahead of it or stopped: the verdict over one span,
// and spans over a long run.
namespace
{
using juce::gravlok_standalone::DeviceClock;
using Verdict = DeviceClock::Verdict;

constexpr double rate = 48000.0;

TEST (DeviceClock, JudgesASpanByTheAudioItDeliveredInItsTime)
{
    struct Case { const char* what; double elapsed, seconds, sinceLast; int buffer; Verdict expected; };

    const Case cases[] = {
        { "real time", 2.0, 2.0, 0.01, 128, Verdict::keepsTime },
        { "the buffer filled at the start", 0.0, 4 * 128 / rate, 0.0, 128, Verdict::keepsTime },
        { "slower than real time (xruns)", 2.0, 1.0, 0.01, 128, Verdict::keepsTime },
        { "ahead by just under a quarter second", 1.0, 1.24, 0.0, 128, Verdict::keepsTime },
        { "ahead by more than a quarter second", 1.0, 1.26, 0.0, 128, Verdict::runsAhead },
        { "twice real time", 2.0, 4.0, 0.0, 128, Verdict::runsAhead },
        { "ahead by less than eight large buffers", 1.0, 1.3, 0.0, 2048, Verdict::keepsTime },
        { "ahead by more than eight large buffers", 1.0, 1.35, 0.0, 2048, Verdict::runsAhead },
        { "a short pause", 3.0, 0.5, 2.9, 128, Verdict::keepsTime },
        { "no callback for three seconds", 5.0, 2.0, 3.0, 128, Verdict::stopped },
        { "never a callback", 3.0, 0.0, 3.0, 128, Verdict::stopped },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceClock::judge (c.elapsed, (juce::int64) (c.seconds * rate), c.sinceLast, rate, c.buffer), c.expected) << c.what;

    EXPECT_EQ (DeviceClock::judge (1.0, 1000000, 0.0, 0.0, 128), Verdict::keepsTime) << "no rate known: nothing to judge";
}

/** A device followed every half second for the given seconds, delivering samplesAt (t) samples
    by time t: the first verdict that is not keepsTime, when it came, and whether the device had
    kept time by then. */
struct Followed { Verdict verdict; double at; bool keptTime; };

template <typename Delivered>
Followed follow (double seconds, Delivered samplesAt)
{
    DeviceClock clock;
    clock.restart (100.0, 0);

    for (double t = 0.5; t <= seconds; t += 0.5)
        if (const auto verdict = clock.update (100.0 + t, samplesAt (t), rate, 128); verdict != Verdict::keepsTime)
            return { verdict, t, clock.hasKeptTime() };

    return { Verdict::keepsTime, seconds, clock.hasKeptTime() };
}

TEST (DeviceClock, SpansFollowALongRun)
{
    const auto realTime = [] (double t) { return (juce::int64) (t * rate); };

    struct Case { const char* what; std::function<juce::int64 (double)> samplesAt; Verdict verdict; double from, to; bool keptTime; };

    const Case cases[] = {
        // A card's clock a little faster than the wall clock would add up to the slack in an hour.
        { "a slightly fast card for two hours", [] (double t) { return (juce::int64) (t * rate * 1.0001); },
          Verdict::keepsTime, 7200.0, 7200.0, true },
        { "free from the start", [] (double t) { return (juce::int64) (t * rate * 1.2); },
          Verdict::runsAhead, 0.5, 1.5, false },
        { "free after five seconds", [=] (double t) { return realTime (t) + (juce::int64) (juce::jmax (0.0, t - 5.0) * rate * 4.0); },
          Verdict::runsAhead, 5.5, 5.5, true },
        { "stopped after twenty seconds", [=] (double t) { return realTime (juce::jmin (t, 20.0)); },
          Verdict::stopped, 23.0, 23.5, true },
    };

    for (const auto& c : cases)
    {
        const auto followed = follow (c.verdict == Verdict::keepsTime ? c.to : 60.0, c.samplesAt);
        EXPECT_EQ (followed.verdict, c.verdict) << c.what;
        EXPECT_GE (followed.at, c.from) << c.what;
        EXPECT_LE (followed.at, c.to) << c.what;
        EXPECT_EQ (followed.keptTime, c.keptTime) << c.what;
    }
}
} // namespace
