#include "standalone/audio/take/DeviceClock.h"
#include "standalone/audio/take/ProgramRun.h"

#include <gtest/gtest.h>

// The time in which the whole program did not run: what a late beat counts, and what a thread
// that runs again before the beat does already sees.
namespace
{
using juce::gravlok_standalone::DeviceClock;
using juce::gravlok_standalone::ProgramRun;

TEST (ProgramRun, CountsOnlyWhatABeatWasLateBeyondTheTolerance)
{
    struct Case { const char* what; double gap, stopped; };

    const Case cases[] = {
        { "on time", 0.02, 0.0 },
        { "late within the tolerance, as on a loaded machine", 0.06, 0.0 },
        { "stopped for 0.1 s", 0.17, 0.1 },
        { "stopped for 3 s", 3.07, 3.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ProgramRun::stoppedWithin (c.gap), c.stopped, 1.0e-9) << c.what;
}

TEST (ProgramRun, TheBeatsMillisecondsAreReadAcrossTheirWrap)
{
    struct Case { const char* what; juce::uint32 from, to; double seconds; };

    const Case cases[] = {
        { "a beat 20 ms ago", 1000, 1020, 0.02 },
        { "across the wrap after 49.7 days", 0xfffffff0u, 0x10u, 0.032 },
        { "read before the beat was stored", 1020, 1000, -0.02 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (ProgramRun::secondsBetween (c.from, c.to), c.seconds, 1.0e-9) << c.what;
}

TEST (ProgramRun, AStopIsSeenBeforeTheBeatRunsAgain)
{
    const ProgramRun run;
    juce::Thread::sleep (5 * ProgramRun::beatMs);
    const auto before = ProgramRun::stoppedSeconds (DeviceClock::now());
    juce::Thread::sleep (10 * ProgramRun::beatMs);
    const auto now = DeviceClock::now();

    EXPECT_LT (ProgramRun::stoppedSeconds (now) - before, 0.25) << "the program ran all along, however loaded the machine";

    // A reader 3 s on, the beat not yet run again: as a thread that ran first after a stop sees it.
    EXPECT_NEAR (ProgramRun::stoppedSeconds (now + 3.0) - before, 3.0, 0.1);
}
} // namespace
