#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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

    /** Runs job on a new thread without waiting for it: set aside from the start. */
    static void inBackground (std::function<void()> job);

    /** Calls set aside that have not finished yet (a quit leaves them behind). */
    static int getNumSetAside() noexcept;
};
} // namespace juce::gravlok_standalone
