#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce::gravlok_standalone
{
/** Turns SIGTERM, SIGHUP, SIGINT and SIGQUIT into a quit request on the message thread, so a
    program stopped by the session, a service manager, Ctrl+C or Ctrl+\ in its terminal quits the
    normal way: settings saved, takes finalised.
    The handler only arms the quit watchdog alive, if any, and writes a byte into a pipe; the
    message loop reads it and runs the request. One instance at a time; the previous handlers come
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

    std::function<void()> onQuitRequested;
    int pipeEnds[2] = { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignals)
};
} // namespace juce::gravlok_standalone
