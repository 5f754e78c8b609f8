#include "standalone/audio/BoundedCall.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace juce::gravlok_standalone
{
namespace
{
std::atomic<int> setAside { 0 };

struct Progress
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false, abandoned = false;
};
} // namespace

bool BoundedCall::run (std::function<void()> job, int timeoutMs)
{
    auto progress = std::make_shared<Progress>();

    std::thread ([progress, job = std::move (job)]
    {
        job();

        const std::lock_guard lock (progress->mutex);
        progress->done = true;
        progress->finished.notify_all();

        if (progress->abandoned)
            --setAside;
    }).detach();

    std::unique_lock lock (progress->mutex);

    if (progress->finished.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return progress->done; }))
        return true;

    progress->abandoned = true;
    ++setAside;
    return false;
}

void BoundedCall::inBackground (std::function<void()> job)
{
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
} // namespace juce::gravlok_standalone
