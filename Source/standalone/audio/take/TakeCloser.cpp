/*
 * Runs queued jobs one at a time on a background thread, oldest first. One mutex guards the queue
 * and both flags; one condition variable wakes both the worker and whoever waits for it.
 */
#include "standalone/audio/take/TakeCloser.h"

namespace juce::gravlok_standalone
{
TakeCloser::TakeCloser() : Thread ("GRAVLOK Recorder Closer") {}

TakeCloser::~TakeCloser()
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        ending = true;
    }

    changed.notify_all();
    stopThread (-1);
}

void TakeCloser::add (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        jobs.push_back (std::move (job));

        // Checked under the lock, so two threads adding at once cannot both start it.
        if (! isThreadRunning())
            startThread();
    }

    changed.notify_all();
}

bool TakeCloser::waitUntilDone (int timeoutMs)
{
    std::unique_lock<std::mutex> sl (lock);
    const auto done = [this] { return jobs.empty() && ! busy; };

    if (timeoutMs < 0)
    {
        changed.wait (sl, done);
        return true;
    }

    return changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), done);
}

void TakeCloser::run()
{
    std::unique_lock<std::mutex> sl (lock);

    for (;;)
    {
        changed.wait (sl, [this] { return ending || ! jobs.empty(); });

        // Only ending wakes it with an empty queue, so jobs left at destruction still run first.
        if (jobs.empty())
            return;

        auto job = std::move (jobs.front());
        jobs.pop_front();
        // Set before unlocking: with the last job taken the queue is empty, and waitUntilDone
        // would otherwise report done while it runs.
        busy = true;
        sl.unlock();
        job();
        job = nullptr;   // what it captured goes here, not under the lock
        sl.lock();
        busy = false;
        changed.notify_all();
    }
}
} // namespace juce::gravlok_standalone
