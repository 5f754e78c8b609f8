/*
 * Each job gets a detached thread, and one shared atomic counter tracks those unfinished.
 */
#include "standalone/audio/threads/BoundedCall.h"

#include <atomic>
#include <thread>

namespace juce::gravlok_standalone
{
namespace
{
std::atomic<int> setAside { 0 };
} // namespace

void BoundedCall::inBackground (std::function<void()> job)
{
    // Raised before the thread starts, so getNumSetAside never misses a new job.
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
