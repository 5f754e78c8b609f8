/*
 * Checks that a thread's run delay grows while it is ready but kept off the processor, and hardly
 * moves while it sleeps, by measuring one pinned thread first asleep and then against a spinning
 * rival.
 */
#include "standalone/audio/threads/ThreadRunDelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace
{
using juce::gravlok_standalone::ThreadRunDelay;

bool pinToFirstProcessor()
{
    cpu_set_t one;
    CPU_ZERO (&one);
    CPU_SET (0, &one);
    return pthread_setaffinity_np (pthread_self(), sizeof (one), &one) == 0;
}

void spinFor (std::chrono::milliseconds time)
{
    for (const auto end = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < end;) {}
}

// Two threads that want one processor each wait about half the time for it: that is counted,
// a sleep is not.
TEST (ThreadRunDelay, CountsTheTimeAReadyThreadWaitsForAProcessorAndNotASleep)
{
    double asleep = 0.0, sharing = 0.0;
    bool known = false;

    // A thread of its own takes the pinning, so the test's thread keeps its affinity. The results
    // can be plain variables because they are read only after the join.
    std::thread measured ([&]
    {
        ASSERT_TRUE (pinToFirstProcessor());
        const ThreadRunDelay runDelay;
        known = runDelay.isKnown();

        if (! known)
            return;

        auto before = runDelay.seconds();
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        asleep = runDelay.seconds() - before;

        std::atomic<bool> spinning { true };
        std::thread rival ([&] { pinToFirstProcessor(); while (spinning.load()) {} });
        before = runDelay.seconds();
        // Wall time, so waiting counts towards the 400 ms: shared evenly with the rival, about 200
        // ms of it is waiting, twice the 0.1 s asked for below.
        spinFor (std::chrono::milliseconds (400));
        sharing = runDelay.seconds() - before;
        spinning = false;
        rival.join();
    });
    measured.join();

    if (! known)
        GTEST_SKIP() << "the kernel keeps no run delay";

    EXPECT_LT (asleep, 0.1) << "a sleep counted as waiting for a processor";
    EXPECT_GT (sharing, 0.1) << "400 ms of a processor shared with a spinning thread counted " << sharing << " s";
}
} // namespace
