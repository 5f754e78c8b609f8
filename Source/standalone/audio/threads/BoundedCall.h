#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace juce::gravlok_standalone
{
/** Runs a call that may never return (into a sound library whose server or device hangs) on a
    thread of its own, never waited for: it goes on, keeping whatever it captured, and ends
    whenever the library lets it; it is never killed. A quit leaves those still running behind. */
class BoundedCall
{
public:
    /** Runs job on a new thread without waiting for it. */
    static void inBackground (std::function<void()> job);

    /** Calls that have not finished yet (a quit leaves them behind). */
    static int getNumSetAside() noexcept;
};
} // namespace juce::gravlok_standalone
