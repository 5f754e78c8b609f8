#include "standalone/audio/jack/JackCalls.h"

#include "standalone/audio/threads/BoundedCall.h"

#include <deque>
#include <mutex>

namespace juce::gravlok_standalone
{
/** The queue the thread runs, and whom to answer (message thread; none once gone). */
struct JackCalls::Shared
{
    std::mutex mutex;
    std::deque<std::function<void()>> queued;
    bool running = false;
    JackCalls* owner = nullptr;
};

JackCalls::JackCalls() : shared (std::make_shared<Shared>())
{
    shared->owner = this;
}

JackCalls::~JackCalls()
{
    shared->owner = nullptr;
}

void JackCalls::ask (std::function<void()> call, std::function<void()> answer)
{
    ++numOut;

    auto job = [weak = std::weak_ptr<Shared> (shared), call = std::move (call), answer = std::move (answer)]
    {
        call();

        MessageManager::callAsync ([weak, answer]
        {
            if (auto alive = weak.lock(); alive != nullptr && alive->owner != nullptr)
            {
                --alive->owner->numOut;

                if (answer)
                    answer();
            }
        });
    };

    const std::lock_guard lock (shared->mutex);
    shared->queued.push_back (std::move (job));

    // One thread at a time: a call inside a hung server holds it, and the rest wait behind it.
    if (! std::exchange (shared->running, true))
        BoundedCall::inBackground ([running = shared] { runQueued (running); });
}

void JackCalls::runQueued (std::shared_ptr<Shared> shared)
{
    for (;;)
    {
        std::function<void()> job;

        {
            const std::lock_guard lock (shared->mutex);

            if (shared->queued.empty())
            {
                shared->running = false;
                return;
            }

            job = std::move (shared->queued.front());
            shared->queued.pop_front();
        }

        job();
    }
}
} // namespace juce::gravlok_standalone
