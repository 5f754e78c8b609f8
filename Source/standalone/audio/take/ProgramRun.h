#pragma once

#include <juce_core/juce_core.h>

namespace juce::gravlok_standalone
{
/** The time in which the whole program did not run: stopped (SIGSTOP, a debugger), in a paused
    virtual machine, or swapping. A thread of its own wakes every beat; a wake-up later than a beat
    and the tolerance means that nothing of the program ran meanwhile, which no thread of the
    program can tell from the time its own wait took. The beat runs while any ProgramRun exists.
    The count is lock-free and allocates nothing: any thread reads it, the audio thread too. */
class ProgramRun
{
public:
    static constexpr int beatMs = 20;

    /** A beat may be this late on a loaded machine without the program having stopped. */
    static constexpr double toleranceSeconds = 0.05;

    /** Of a gap between two beats, the seconds the program did not run. */
    static double stoppedWithin (double gapSeconds) noexcept
    {
        return jmax (0.0, gapSeconds - beatMs * 0.001 - toleranceSeconds);
    }

    /** Seconds between two millisecond counts that wrap (the beat's, after 49.7 days): below
        zero where `to` was read before `from` was stored. */
    static double secondsBetween (uint32 fromMs, uint32 toMs) noexcept
    {
        return (double) (int32) (toMs - fromMs) * 0.001;
    }

    /** Seconds the program did not run since the beat first started, up to nowSeconds
        (DeviceClock::now): the beat's own gap so far counts while it is late, so a thread that
        runs again before the beat does already sees the stop. */
    static double stoppedSeconds (double nowSeconds) noexcept;

    ProgramRun();
    ~ProgramRun();

private:
    JUCE_DECLARE_NON_COPYABLE (ProgramRun)
};
} // namespace juce::gravlok_standalone
