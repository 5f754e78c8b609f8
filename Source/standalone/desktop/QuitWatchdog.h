#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <semaphore.h>
#include <thread>

namespace juce::gravlok_standalone
{
/** The last resort of a quit: once armed, ends the process if it is still running after a
    while, whatever holds it (a thread stuck in a sound library, a message thread that never
    reads the quit request). Its thread waits from the start, so arming only posts a semaphore
    and may come from a signal handler. One instance at a time.
*/
class QuitWatchdog
{
public:
    /** onLate runs on the watchdog's thread timeoutMs after the first arm(); by default it ends
        the process with status 0 at once. */
    explicit QuitWatchdog (int timeoutMs, void (*onLate)() = &endProcess);
    ~QuitWatchdog();

    /** Starts the countdown; later calls change nothing. Async-signal-safe. */
    void arm() noexcept;

    /** Arms the instance alive now, if any. Async-signal-safe. */
    static void armCurrent() noexcept;

    /** The default action: _exit (0). */
    static void endProcess();

private:
    void run();

    const int timeoutMs;
    void (*const lateAction)();
    sem_t wakeUp;
    std::atomic<bool> armed { false }, ending { false };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitWatchdog)
};
} // namespace juce::gravlok_standalone
