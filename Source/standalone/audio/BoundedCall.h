#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace juce::gravlok_standalone
{
/** Runs a call that may never return (into a sound library whose server or device hangs) on a
    thread of its own, and waits for it only so long. A call still running then is set aside: it
    goes on, keeping whatever it captured, and ends whenever the library lets it; it is never
    killed. */
class BoundedCall
{
public:
    /** Runs job on a new thread and waits up to timeoutMs for it: true when it finished, false when
        it was set aside. */
    static bool run (std::function<void()> job, int timeoutMs);

    /** What call returns when it returns within timeoutMs; nothing when it is late. A result that
        comes later is handed to onLate on the call's own thread, or dropped there. */
    template <typename Result>
    static std::optional<Result> returning (std::function<Result()> call, int timeoutMs,
                                            std::function<void (Result)> onLate = {});

    /** Runs job on a new thread without waiting for it: set aside from the start. */
    static void inBackground (std::function<void()> job);

    /** Calls set aside that have not finished yet (a quit leaves them behind). */
    static int getNumSetAside() noexcept;

    /** From a quit on: a wait that is running or comes later lasts at most quitWaitMs more, so
        the quit gets to its work. Async-signal-safe. */
    static void stopWaiting() noexcept;

    static constexpr int quitWaitMs = 250;
};

template <typename Result>
std::optional<Result> BoundedCall::returning (std::function<Result()> call, int timeoutMs,
                                              std::function<void (Result)> onLate)
{
    struct Handoff
    {
        std::mutex mutex;
        std::optional<Result> result;
        bool late = false;
    };

    auto handoff = std::make_shared<Handoff>();

    run ([handoff, call = std::move (call), onLate = std::move (onLate)]
    {
        auto result = call();

        {
            const std::lock_guard lock (handoff->mutex);

            if (! handoff->late)
            {
                handoff->result = std::move (result);
                return;
            }
        }

        if (onLate)
            onLate (std::move (result));
    }, timeoutMs);

    // A result that came just after the wait ended is still taken.
    const std::lock_guard lock (handoff->mutex);
    handoff->late = true;
    return std::move (handoff->result);
}
} // namespace juce::gravlok_standalone
