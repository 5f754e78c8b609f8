/*
 * Runs jobs on detached threads and lets a caller stop waiting without stopping the job. Waiter
 * and job settle under the Progress mutex which came first, done or abandoned, so a job that was
 * waited for enters setAside only once its waiter has left. A quit flag that the waits poll cuts
 * them short.
 */
#include "standalone/audio/BoundedCall.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace juce::gravlok_standalone
{
namespace
{
std::atomic<int> setAside { 0 };
std::atomic<bool> quitting { false };
// stopWaiting may run in a signal handler, where a lock-free store is allowed but notifying a
// condition variable is not; hence the polling.
static_assert (std::atomic<bool>::is_always_lock_free);

/** How often a wait looks whether a quit came. */
constexpr auto quitCheckInterval = std::chrono::milliseconds (20);

struct Progress
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false, abandoned = false;
};
} // namespace

bool BoundedCall::run (std::function<void()> job, int timeoutMs)
{
    // Shared, because the job's thread may still use it after run has returned.
    auto progress = std::make_shared<Progress>();

    std::thread ([progress, job = std::move (job)]
    {
        // The job must not throw: an exception leaving a thread's function ends the program.
        job();

        const std::lock_guard lock (progress->mutex);
        progress->done = true;
        progress->finished.notify_all();

        if (progress->abandoned)
            --setAside;
    }).detach();

    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    auto cutShort = false;
    std::unique_lock lock (progress->mutex);

    while (! progress->finished.wait_until (lock, std::min (deadline, Clock::now() + quitCheckInterval), [&] { return progress->done; }))
    {
        const auto now = Clock::now();

        if (! cutShort && quitting.load())
        {
            cutShort = true;
            // The nearer deadline wins: 100 ms left stay 100 ms, while 4000 ms become 250.
            deadline = std::min (deadline, now + std::chrono::milliseconds (quitWaitMs));
        }

        if (now >= deadline)
            break;
    }

    if (progress->done)
        return true;

    progress->abandoned = true;
    ++setAside;
    return false;
}

void BoundedCall::inBackground (std::function<void()> job)
{
    // Counted before the thread starts, so its decrement cannot come first.
    ++setAside;

    std::thread ([job = std::move (job)]
    {
        job();
        --setAside;
    }).detach();
}

int BoundedCall::getNumSetAside() noexcept
{
    return setAside.load();
}

void BoundedCall::stopWaiting() noexcept
{
    quitting.store (true);
}
} // namespace juce::gravlok_standalone
