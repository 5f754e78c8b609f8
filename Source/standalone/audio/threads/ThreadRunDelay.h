#pragma once

#include <juce_core/juce_core.h>

namespace juce::gravlok_standalone
{
/** How long the thread that made it has been ready to run without running (the kernel's run
    delay): a wait that ended late because the thread was not scheduled, rather than because
    what it waited for came late. Reading it allocates and locks nothing. Where the kernel keeps
    no such count, isKnown() is false and seconds() stays 0. */
class ThreadRunDelay
{
public:
    /** Call it on the thread to measure. */
    ThreadRunDelay();
    ~ThreadRunDelay();

    bool isKnown() const noexcept { return known; }
    double seconds() const noexcept;

private:
    int file = -1;
    bool known = false;

    JUCE_DECLARE_NON_COPYABLE (ThreadRunDelay)
};
} // namespace juce::gravlok_standalone
