#include "standalone/audio/take/DeviceClock.h"
#include "standalone/audio/take/TakeClock.h"
#include "standalone/audio/take/TakeRecorder.h"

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
        { "behind by a stall just short of the stopped limit", 5.0, 0.0, 2.0, 0.01, 128, Verdict::keepsTime },
        { "behind by more than a stall under the stopped limit", 5.0, 0.0, 1.7, 0.01, 128, Verdict::runsBehind },
        { "half real time", 10.0, 0.0, 5.0, 0.01, 128, Verdict::runsBehind },
        { "behind by more, owing less with large buffers", 5.0, 0.0, 1.7, 0.01, 4096, Verdict::keepsTime },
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

/** How a run went: the verdict that ends the watch's patience (stopped, runsAhead) or keepsTime,
    when it came, whether the device had kept time, when it was first seen running behind (-1:
    never), whether it still ran behind at the end, and the audio lost by then. */
struct Followed { Verdict verdict; double at; bool keptTime; double behindFrom; bool behindAtEnd; double lost; };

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
    Followed followed { Verdict::keepsTime, run.seconds, false, -1.0, false, 0.0 };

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

        const auto verdict = clock.update (now, delivered, lastCallback, rate, block);
        followed.keptTime = clock.hasKeptTime();
        followed.lost = clock.getLostSeconds();
        followed.behindAtEnd = verdict == Verdict::runsBehind;

        if (verdict == Verdict::runsBehind && followed.behindFrom < 0.0)
            followed.behindFrom = t;

        if (verdict == Verdict::stopped || verdict == Verdict::runsAhead)
        {
            followed.verdict = verdict;
            followed.at = t;
            return followed;
        }
    }

    return followed;
}

TEST (DeviceClock, FollowsALongRunThroughStallsCatchUpsAndLostAudio)
{
    const auto realTime = [] (double t) { return t; };
    const auto stalls = [] (std::vector<Stall> list) { return [list] (double t) { return withStalls (list, t); }; };
    const auto atSpeed = [] (double speed, double from, double until)
    {
        return [=] (double t) { return t + (speed - 1.0) * juce::jlimit (0.0, until - from, t - from); };
    };
    std::vector<Stall> everyEightSeconds;

    for (int i = 0; i < 6; ++i)
        everyEightSeconds.push_back ({ 3.0 + 8.0 * i, 2.5, 4.0 });

    constexpr double never = -1.0, endless = 1.0e9;

    struct Case
    {
        const char* what;
        DeviceRun run;
        Verdict watched;
        double from, to;
        bool keptTime;
        Verdict taken;        // by a take's clock, at each callback
        double behindFrom, behindTo;   // when the watch first says it runs behind (never: -1)
        bool behindAtEnd;
        double lostFrom, lostTo;       // the audio lost by the end (or the verdict)
    };

    const Case cases[] = {
        { "steady", { realTime, 60.0 }, Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, never, never, false, 0.0, 0.0 },
        // A card's clock a little off the wall clock would add up to the slack in an hour.
        { "a slightly fast card for two hours", { [] (double t) { return t * 1.0001; }, 7200.0 },
          Verdict::keepsTime, 7200.0, 7200.0, true, Verdict::keepsTime, never, never, false, 0.0, 0.0 },
        { "a slightly slow card for two hours", { [] (double t) { return t * 0.9999; }, 7200.0 },
          Verdict::keepsTime, 7200.0, 7200.0, true, Verdict::keepsTime, never, never, false, 0.0, 0.0 },
        { "a stall of 2.5 s across a span's end, then its catch-up", { stalls ({ { 9.2, 2.5, 4.0 } }), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, never, never, false, 0.0, 0.0 },
        { "six stalls of 2.5 s, one every 8 s, each caught up", { stalls (everyEightSeconds), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, never, never, false, 0.0, 0.0 },
        { "a stall just under the stopped limit, across a span's end", { stalls ({ { 9.3, 2.9, 4.0 } }), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, never, never, false, 0.0, 0.0 },
        { "a stall of half a second whose audio is lost for good", { stalls ({ { 5.0, 0.5, 0.0 } }), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, never, never, false, 0.45, 0.55 },
        { "stalls of 1 s and 2 s in spans in a row, lost for good", { stalls ({ { 5.0, 1.0, 0.0 }, { 15.0, 2.0, 0.0 } }), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, never, never, false, 2.9, 3.1 },
        { "stalls of 2 s, 4 s apart, lost for good", { stalls ({ { 2.0, 2.0, 0.0 }, { 6.0, 2.0, 0.0 } }), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, never, never, false, 3.9, 4.1 },
        // The tick that saw the last callback before the stall came half a second late.
        { "a stall just over the stopped limit, the message thread busy as it began",
          { stalls ({ { 20.45, 3.1, 4.0 } }), 60.0, 20.5, 21.0 }, Verdict::stopped, 23.5, 23.5, true, Verdict::keepsTime,
          never, never, false, 0.0, 0.0 },
        { "stopped after twenty seconds", { [] (double t) { return juce::jmin (t, 20.0); }, 60.0 },
          Verdict::stopped, 23.0, 23.5, true, Verdict::keepsTime, never, never, false, 0.0, 0.0 },
        // A buffer too small for its sound server: it loses about half of each second.
        { "half real time", { atSpeed (0.5, 0.0, endless), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, 6.5, 8.0, true, 26.0, 27.0 },
        { "nine tenths of real time", { atSpeed (0.9, 0.0, endless), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, 29.9, 31.0, true, 3.9, 5.2 },
        { "half real time for twenty seconds, then real time", { atSpeed (0.5, 10.0, 30.0), 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, 16.5, 17.5, false, 9.9, 10.1 },
        { "twice real time after five seconds", { atSpeed (2.0, 5.0, endless), 60.0 },
          Verdict::runsAhead, 5.5, 5.5, true, Verdict::runsAhead, never, never, false, 0.0, 0.0 },
        { "spins after stalls whose audio was lost for good",
          { [] (double t) { return withStalls ({ { 5.0, 2.5, 0.0 }, { 15.0, 2.5, 0.0 }, { 25.0, 2.5, 0.0 } }, t)
                                   + juce::jmax (0.0, t - 40.0) * 1000.0; }, 60.0 },
          Verdict::runsAhead, 40.5, 40.5, true, Verdict::runsAhead, 30.0, 31.0, false, 2.4, 7.6 },
        // A stream just opened waits for its sound server to link it, longer on a loaded machine.
        { "its first callback after six seconds", { [] (double t) { return juce::jmax (0.0, t - 6.0); }, 60.0 },
          Verdict::keepsTime, 60.0, 60.0, true, Verdict::keepsTime, never, never, false, 0.0, 0.0 },
        { "never a callback", { [] (double) { return 0.0; }, 60.0 },
          Verdict::stopped, DeviceClock::firstCallbackSeconds, DeviceClock::firstCallbackSeconds + 0.5, false, Verdict::keepsTime,
          never, never, false, 0.0, 0.0 },
        // ALSA's null device has no clock.
        { "never kept time", { [] (double t) { return t * 1.2; }, 60.0 }, Verdict::runsAhead, 0.5, 2.0, false, Verdict::runsAhead,
          never, never, false, 0.0, 0.0 },
        { "twice real time from the start", { [] (double t) { return t * 2.0; }, 60.0 }, Verdict::runsAhead, 0.5, 1.0, false,
          Verdict::runsAhead, never, never, false, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        for (const auto atEachCallback : { false, true })
        {
            const auto followed = follow (c.run, atEachCallback);
            const auto expected = atEachCallback ? c.taken : c.watched;
            const auto what = std::string (c.what) + (atEachCallback ? ", at each callback" : ", at the watch's ticks");

            EXPECT_EQ (followed.verdict, expected) << what;

            // Only the watch says that a device runs behind: a take's clock, which hears of no
            // stall before it ends, counts what is lost.
            if (! atEachCallback)
            {
                EXPECT_GE (followed.at, c.from) << what;
                EXPECT_EQ (followed.keptTime, c.keptTime) << what;
                EXPECT_GE (followed.behindFrom, c.behindFrom) << what;
                EXPECT_LE (followed.behindFrom, c.behindTo) << what;
                EXPECT_EQ (followed.behindAtEnd, c.behindAtEnd) << what;
            }

            EXPECT_LE (followed.at, expected == Verdict::keepsTime ? c.run.seconds : c.to) << what;
            EXPECT_GE (followed.lost, c.lostFrom) << what;
            EXPECT_LE (followed.lost, c.lostTo) << what;
        }
    }
}
} // namespace

namespace
{
// A sound server paused for 2.5 s, then delivering all it owes within half a second, again and
// again, wherever the pauses fall against the clock's spans: it caught up, never ran ahead.
TEST (DeviceClock, ACatchUpOfWhatWasOwedIsNeverRunningAhead)
{
    constexpr double stallSeconds = 2.5, catchUpWithin = 0.5, catchUp = 1.0 + stallSeconds / catchUpWithin;

    for (const auto every : { 3.5, 5.0, 8.0, 11.0 })
    {
        for (auto first = 0.5; first < DeviceClock::spanSeconds + 0.5; first += 0.25)
        {
            std::vector<Stall> list;

            for (auto at = first; at < 55.0; at += every)
                list.push_back ({ at, stallSeconds, catchUp });

            const DeviceRun run { [list] (double t) { return withStalls (list, t); }, 60.0 };

            for (const auto atEachCallback : { false, true })
            {
                const auto followed = follow (run, atEachCallback);
                const auto what = "every " + std::to_string (every) + " s from " + std::to_string (first) + " s"
                                + (atEachCallback ? ", at each callback" : ", at the watch's ticks");
                EXPECT_EQ (followed.verdict, Verdict::keepsTime) << what << " at " << followed.at;
                EXPECT_LT (followed.lost, 0.1) << what;
            }
        }
    }

    // Behind by 0.6 s across a span's end (written off there as lost), then paused for 2.9 s,
    // then all it owes at once.
    const auto behindThenPaused = [] (double t)
    {
        return t < 5.0 ? t : t < 5.6 ? 5.0 : t < 20.0 ? t - 0.6 : t < 22.9 ? 19.4 : juce::jmin (t, 19.4 + (t - 22.9) * 8.0);
    };

    for (const auto atEachCallback : { false, true })
    {
        const auto followed = follow ({ behindThenPaused, 40.0 }, atEachCallback);
        EXPECT_EQ (followed.verdict, Verdict::keepsTime) << atEachCallback << " at " << followed.at;
        EXPECT_LT (followed.lost, 0.1) << atEachCallback;
    }
}
} // namespace

//==============================================================================
// What a take lacks of the time it ran, told as it ends and, once it stayed missing, while it runs.
namespace
{
using juce::gravlok_standalone::TakeClock;

using juce::gravlok_standalone::LossVerdict;
using Side = LossVerdict::Side;

/** How the program was late once: its callback overran, its thread was woken and not run, or the
    whole program stopped. */
enum class ProgramStall { overran, woken, stopped };

/** A take from recAt to the run's end on a device delivering audioAt (seconds of audio by each
    moment, in blocks); before the first block after programStallAt the program was late by
    programStallSeconds, as programStall says; its thread is woken wokenEachBlock late for every
    block (a loaded machine). */
struct TakeRun
{
    std::function<double (double)> audioAt;
    double seconds, recAt = 0.0, programStallAt = -1.0, programStallSeconds = 0.0;
    ProgramStall programStall = ProgramStall::overran;
    double wokenEachBlock = 0.0;
};

struct Taken { double missing; Side side; double settledAtEnd, settledMost; };

Taken take (const TakeRun& run)
{
    constexpr double start = 100.0;
    TakeClock clock;
    juce::int64 delivered = 0;
    auto recording = false, stallTold = false;
    auto settledMost = 0.0;

    for (juce::int64 ms = 1; ms <= juce::roundToInt (run.seconds * 1000); ++ms)
    {
        const auto t = (double) ms * 0.001;

        if (! std::exchange (recording, recording || t >= run.recAt) && recording)
            clock.start (start + t, false);

        for (const auto due = (juce::int64) (run.audioAt (t) * rate) / block * block; delivered < due; delivered += block)
        {
            if (! recording)
                continue;

            const auto late = run.programStallAt >= 0.0 && t >= run.programStallAt && ! std::exchange (stallTold, true)
                            ? run.programStallSeconds : 0.0;
            const auto as = [&] (ProgramStall kind) { return run.programStall == kind ? late : 0.0; };
            clock.add (start + t, block, rate,
                       { as (ProgramStall::woken) + run.wokenEachBlock, as (ProgramStall::stopped), as (ProgramStall::overran), true });
            settledMost = juce::jmax (settledMost, clock.getSettledSeconds());
        }
    }

    return { clock.missingAt (start + run.seconds), LossVerdict::judge (clock.getEvidence()), clock.getSettledSeconds(), settledMost };
}

TEST (TakeClock, TellsWhatTheTakeLacksWithinATenth)
{
    const auto realTime = [] (double t) { return t; };
    const auto stalls = [] (std::vector<Stall> list) { return [list] (double t) { return withStalls (list, t); }; };
    constexpr double none = 0.0;

    struct Case
    {
        const char* what;
        TakeRun run;
        double lost;            // what the take lacks; under 0.1 s: nothing to tell
        double settledAtEnd;    // what the strip says by the end
        Side side;              // who the evidence names, where anything is lost
    };

    const Case cases[] = {
        { "steady", { realTime, 60.0 }, none, none, Side::none },
        { "a stall of 1.42 s whose audio is lost", { stalls ({ { 20.0, 1.42, 0.0 } }), 60.0 }, 1.42, 1.42, Side::device },
        { "stalls of 0.5, 1 and 3 s, lost", { stalls ({ { 5.0, 0.5, 0.0 }, { 20.0, 1.0, 0.0 }, { 40.0, 3.0, 0.0 } }), 60.0 },
          4.5, 4.5, Side::device },
        { "a stall of 2.5 s whose audio all comes within half a second", { stalls ({ { 20.0, 2.5, 6.0 } }), 60.0 },
          none, none, Side::none },
        { "a stall of 2 s lost 1.7 s before REC", { stalls ({ { 6.3, 2.0, 0.0 } }), 30.0, 10.0 }, none, none, Side::none },
        { "REC half a second into a stall whose audio comes after", { stalls ({ { 9.5, 1.0, 4.0 } }), 30.0, 10.0 },
          none, none, Side::none },
        { "REC half a second into a stall whose audio is lost", { stalls ({ { 9.5, 1.0, 0.0 } }), 30.0, 10.0 },
          0.5, 0.5, Side::device },
        { "half real time for twenty seconds", { [] (double t) { return t - 0.5 * juce::jlimit (0.0, 20.0, t - 10.0); }, 40.0 },
          10.0, 10.0, Side::device },
        { "a card 100 ppm slow for two hours", { [] (double t) { return t * 0.9999; }, 7200.0 }, none, none, Side::none },
        { "a card 300 ppm fast for an hour", { [] (double t) { return t * 1.0003; }, 3600.0 }, none, none, Side::none },
        { "STOP a second into a stall", { [] (double t) { return juce::jmin (t, 59.0); }, 60.0 }, 1.0, none, Side::none },
        { "four blocks at once", { [] (double t) { return std::floor (t * rate / (4 * block)) * 4 * block / rate; }, 60.0 },
          none, none, Side::none },
        { "the program's own callback 3 s late, the device's audio lost meanwhile",
          { stalls ({ { 20.0, 3.0, 0.0 } }), 60.0, 0.0, 23.0, 3.0 }, 3.0, 3.0, Side::programLate },
        { "the program's thread woken and not run for 3 s",
          { stalls ({ { 20.0, 3.0, 0.0 } }), 60.0, 0.0, 23.0, 3.0, ProgramStall::woken }, 3.0, 3.0, Side::programLate },
        { "the whole program stopped for 3 s",
          { stalls ({ { 20.0, 3.0, 0.0 } }), 60.0, 0.0, 23.0, 3.0, ProgramStall::stopped }, 3.0, 3.0, Side::programStopped },
        { "the program stopped for 1 s within a device stall of 3 s",
          { stalls ({ { 20.0, 3.0, 0.0 } }), 60.0, 0.0, 23.0, 1.0, ProgramStall::stopped }, 3.0, 3.0, Side::none },
        { "a device stall of 3 s, its audio lost, the program woken 1 ms late for every block",
          { stalls ({ { 20.0, 3.0, 0.0 } }), 60.0, 0.0, -1.0, 0.0, ProgramStall::overran, 0.001 }, 3.0, 3.0, Side::device },
    };

    for (const auto& c : cases)
    {
        const auto taken = take (c.run);

        if (c.lost == none)
        {
            EXPECT_LT (taken.missing, juce::gravlok_standalone::TakeRecorder::DeviceLoss::toldSeconds) << c.what;
        }
        else
        {
            EXPECT_NEAR (taken.missing, c.lost, 0.1 * c.lost) << c.what;
        }

        if (c.settledAtEnd == none)
            EXPECT_LT (taken.settledMost, juce::gravlok_standalone::TakeRecorder::DeviceLoss::toldSeconds) << c.what;
        else
            EXPECT_NEAR (taken.settledAtEnd, c.settledAtEnd, 0.1 * c.settledAtEnd) << c.what;

        if (c.lost != none && c.settledAtEnd != none)
        {
            EXPECT_EQ (taken.side, c.side) << c.what;
        }
    }
}
} // namespace

namespace
{
// Who lost the audio, the program or the device, by what each did meanwhile: a table of the
// program's stops, late callbacks and xruns against the device's own stalls and failures; mixed
// evidence names nobody.
TEST (DeviceClock, NamesWhoLostTheAudio)
{
    using Side = LossVerdict::Side;
    struct Case { const char* what; double lost, program; int dropouts, programDropouts; Side side; };

    const Case cases[] = {
        { "the device stood for 1.5 s, the program ran", 1.5, 0.0, 0, 0, Side::device },
        { "the whole program stopped for 1.5 s, the device on time", 1.5, 1.45, 0, 0, Side::programLate },
        { "the program stopped for 3 s, its capture overran", 3.0, 2.9, 1, 1, Side::programLate },
        { "callbacks late for a third of what was lost", 1.0, 0.3, 0, 0, Side::device },
        { "callbacks late for half of what was lost", 1.0, 0.5, 0, 0, Side::none },
        { "callbacks late for two thirds of what was lost", 1.0, 0.7, 0, 0, Side::programLate },
        { "xruns after the program left the device alone, at ordinary priority under load", 0.8, 0.0, 60, 55, Side::programLate },
        { "xruns the device made while the program read on time", 0.8, 0.0, 60, 5, Side::device },
        { "half the xruns the program's", 0.8, 0.0, 60, 30, Side::none },
        { "one dropout, the program's, no seconds told", 0.0, 0.0, 1, 1, Side::programLate },
        { "one dropout, the device's, no seconds told", 0.0, 0.0, 1, 0, Side::device },
        { "nothing lost", 0.0, 0.0, 0, 0, Side::none },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DeviceClock::whoLost (c.lost, c.program, c.dropouts, c.programDropouts), c.side) << c.what;
}

// What the end of a take says: what the take lacks, and the side only where the evidence names one.
// A JACK device tells of the frames a block left out at the block after: a stop that comes after
// one block read the server's frame time and before it read the program's beat is seen by a block
// that left nothing out, and weighs the gap the next block tells of, beside the overrun it made.
TEST (TakeClock, AStopSeenByTheBlockBeforeItsGapWeighsTheGap)
{
    using Program = juce::gravlok_standalone::LossVerdict::Program;
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const Program onTime { 0.0001, 0.0, 0.0, true };

    // A stop of 0.74 s seen by one block, the frames it cost told with the next one's: the block
    // that saw it left nothing out, or only a little (the server tells a stop's frames over two
    // blocks), and the next gap comes with the overrun of the block the stop interrupted.
    struct Case { double firstGap; Program first; double secondGap; Program second; };
    const Case cases[] = {
        { 0.0, { 0.0001, 0.74, 0.0, true }, 0.84, { 0.016, 0.0, 0.84, true } },
        { 0.059, { 0.021, 0.746, 0.0, true }, 0.837, { 0.017, 0.0, 0.83, true } },
    };

    for (const auto& c : cases)
    {
        TakeClock clock;
        clock.start (0.0, true);
        auto t = 0.0;

        for (int i = 0; i < 100; ++i, t += block / rate)
        {
            clock.addLeftOut (0, rate, onTime);
            clock.add (t, block, rate, onTime);
        }

        t += c.firstGap;
        clock.addLeftOut ((juce::int64) (c.firstGap * rate), rate, c.first);
        clock.add (t, block, rate, c.first);
        t += c.secondGap;
        clock.addLeftOut ((juce::int64) (c.secondGap * rate), rate, c.second);
        clock.add (t, block, rate, c.second);

        const auto total = c.firstGap + c.secondGap;
        EXPECT_NEAR (clock.getEvidence().total(), total, 0.001) << c.firstGap;
        EXPECT_NEAR (clock.getEvidence().stopped, c.first.stopped, 0.001) << c.firstGap;
        EXPECT_EQ (juce::gravlok_standalone::LossVerdict::judge (clock.getEvidence()), Side::programStopped) << c.firstGap;

        // What a block saw is weighed once: a later gap with no evidence of its own is the device's.
        for (int i = 0; i < 10; ++i, t += block / rate)
        {
            clock.addLeftOut (0, rate, onTime);
            clock.add (t, block, rate, onTime);
        }

        clock.addLeftOut ((juce::int64) (2.0 * rate), rate, onTime);
        EXPECT_NEAR (clock.getEvidence().device, 2.0, 0.001) << c.firstGap;
        EXPECT_NEAR (clock.getEvidence().stopped, c.first.stopped, 0.001) << c.firstGap;
    }
}

TEST (DeviceClock, TheTakesEndNamesASideOnlyOnEvidence)
{
    using Loss = juce::gravlok_standalone::TakeRecorder::DeviceLoss;
    struct Case { Loss loss; const char* told; };

    const Case cases[] = {
        { { 2.4, Side::programLate },
          "The program could not keep up, so the take lacks about 2.4 s of audio, left out of its files. "
          "Real-time scheduling (through RealtimeKit), a larger buffer size in SETTINGS or less load on the computer helps." },
        { { 0.93, Side::programStopped, 0.9 },
          "The program was stopped for about 0.90 s, so the take lacks about 0.93 s of audio, left out of its files." },
        { { 1.5, Side::device },
          "The audio device or its sound server did not deliver in time, so the take lacks about 1.5 s of audio, "
          "left out of its files. A larger buffer size in SETTINGS may help." },
        { { 6.84, Side::none }, "The take lacks about 6.8 s of audio, left out of its files." },
        { { 0.053, Side::none, 0.0, true }, "The take lacks about 0.053 s of audio, left out of its files." },
        { { 0.05, Side::programLate }, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.loss.tell(), juce::String (c.told));
}
} // namespace
