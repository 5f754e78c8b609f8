#include "standalone/audio/take/DeviceClock.h"
#include "standalone/audio/take/ProgramRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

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

/** Pins every thread of the process to one CPU for its scope, and gives them all back after. */
struct ScopedOneCpu
{
    explicit ScopedOneCpu (int cpu)
    {
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET (cpu, &one);
        sched_getaffinity (0, sizeof (all), &all);

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            sched_setaffinity ((pid_t) task.getFileName().getIntValue(), sizeof (one), &one);
    }

    ~ScopedOneCpu()
    {
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            sched_setaffinity ((pid_t) task.getFileName().getIntValue(), sizeof (all), &all);
    }

    cpu_set_t all;
};

// A beat woken and not run (a real-time thread taking its CPU, as a machine too busy for it) is
// no stop of the program: what it waited to run is not counted.
TEST (ProgramRun, ABeatWokenAndNotRunIsNoStop)
{
    const ProgramRun run;
    juce::Thread::sleep (5 * ProgramRun::beatMs);
    const ScopedOneCpu oneCpu (sched_getcpu());
    const auto before = ProgramRun::stoppedSeconds (DeviceClock::now());
    std::atomic<bool> spinning { false };

    std::thread hog ([&spinning]
    {
        const sched_param fifo { 1 };

        if (pthread_setschedparam (pthread_self(), SCHED_FIFO, &fifo) != 0)
            return;

        spinning = true;

        for (const auto end = DeviceClock::now() + 0.6; DeviceClock::now() < end;) {}
    });

    hog.join();

    if (! spinning)
        GTEST_SKIP() << "no real-time scheduling here";

    // A reader that runs before the beat sees the beat's gap still open; the beat, run, corrects it.
    auto stopped = 0.0;

    for (const auto deadline = DeviceClock::now() + 5.0; DeviceClock::now() < deadline; juce::Thread::sleep (ProgramRun::beatMs))
        if ((stopped = ProgramRun::stoppedSeconds (DeviceClock::now()) - before) < 0.25)
            break;

    EXPECT_LT (stopped, 0.25) << "the busy CPU was counted as a stop";
}
} // namespace
