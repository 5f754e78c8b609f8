#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace juce::gravlok_standalone
{
/** Turns SIGTERM, SIGHUP, SIGINT and SIGQUIT into a quit request on the message thread, so a
    program stopped by the session, a service manager, Ctrl+C or Ctrl+\ in its terminal quits the
    normal way: settings saved, takes finalised.
    The signals are taken by a thread of their own (blocked in the constructing thread and in
    every thread it starts from then on), so the quit's deadline starts when the signal comes,
    whatever the message thread is doing: a thread busy painting may run a handler only once it is
    done (a sanitizer's runtime defers it so). That thread, or the handler in a thread started
    before, only arms the quit watchdog alive, if any, and writes a byte into a pipe; the message
    loop reads it and runs the request. One instance at a time; the previous handlers and mask come
    back when it is destroyed.
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> quitRequest);
    ~QuitSignals();

    /** The usual request: the running application's own quit path. */
    static void requestApplicationQuit();

private:
    void readPipe();
    void takeSignals();

    std::function<void()> onQuitRequested;
    int pipeEnds[2] = { -1, -1 };
    sigset_t previousMask {};
    std::atomic<bool> ending { false };
    std::thread taker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignals)
};
} // namespace juce::gravlok_standalone
