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
    and may come from a signal handler. A quit ends with status 0 only once its save has landed:
    a save the deadline cut off is said (in the log, on stderr) and ends it with 1. One instance
    at a time.
*/
class QuitWatchdog
{
public:
    /** timeoutMs after the first arm(), lastSave runs on a thread of its own and says whether
        the quit's save is on the disk, given lastSaveMs to say so (none: nothing to save); then
        onEnd ends the process with the status, by default at once. */
    explicit QuitWatchdog (int timeoutMs, void (*onEnd) (int status) = &endProcess,
                           bool (*lastSave)() = nullptr, int lastSaveMs = 0);
    ~QuitWatchdog();

    /** Starts the countdown; later calls change nothing. Async-signal-safe. */
    void arm() noexcept;

    /** Arms the instance alive now, if any. Async-signal-safe. */
    static void armCurrent() noexcept;

    /** The default end: _exit (status). */
    static void endProcess (int status);

    /** What is said when the deadline ended the quit before its save landed. */
    static constexpr const char* unsavedWords = "GRAVLOK quit before its settings were saved: what changed since it last saved them is lost.";

private:
    void run();
    void end();

    const int timeoutMs, lastSaveMs;
    void (*const endAction) (int);
    bool (*const lastSave)();
    sem_t wakeUp;
    std::atomic<bool> armed { false }, ending { false };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitWatchdog)
};
} // namespace juce::gravlok_standalone
