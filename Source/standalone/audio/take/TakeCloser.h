#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace juce::gravlok_standalone
{
/** The "GRAVLOK Recorder Closer" thread: ends takes (their writers released, every buffered
    sample written, the files closed) one after another in the order handed over, so that no
    other thread waits on the disk for them. The thread starts with the first job, on the thread
    that hands it over: a test's disk is mounted in a namespace of that thread's own.
*/
class TakeCloser : private Thread
{
public:
    TakeCloser();

    /** Finishes every job handed over, however long the disk holds it: they own the files. */
    ~TakeCloser() override;

    /** Any thread. */
    void add (std::function<void()> job);

    /** Waits at most timeoutMs (-1: however long) for every job handed over to be done: whether
        they are. */
    bool waitUntilDone (int timeoutMs);

private:
    void run() override;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool busy = false, ending = false;

    JUCE_DECLARE_NON_COPYABLE (TakeCloser)
};
} // namespace juce::gravlok_standalone
