#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <thread>

namespace juce::gravlok_standalone
{
/** Starts the quit's deadline (QuitWatchdog) when the window manager is asked to close the window
    (_NET_CLOSE_WINDOW, as a taskbar, a pager or wmctrl asks), from a connection and a thread of
    its own: the close itself reaches the program through the message thread, which may be busy
    (a long paint), and the deadline runs from the close, not from when that thread gets to it.
    Does nothing without an X display. */
class CloseRequestWatch
{
public:
    explicit CloseRequestWatch (ComponentPeer& peer);
    ~CloseRequestWatch();

private:
    void run();

    void* display = nullptr;   // an Xlib connection, kept out of this header
    unsigned long window = 0, closeAtom = 0;
    int stopPipe[2] = { -1, -1 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseRequestWatch)
};
} // namespace juce::gravlok_standalone
