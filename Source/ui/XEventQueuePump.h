#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Hands X events left in Xlib's queue to the framework's event loop. That loop wakes only when
    the X connection has data to read, but the framework's repaints read the connection too, while
    they look for their shared-memory completions; an input event read with them waits in the
    queue, unseen, until more data arrives, and with a steady repaint that data is read the same
    way. A click could wait for good, in a host's window as in the standalone program's. Does
    nothing where the desktop is not X11. */
class XEventQueuePump : private juce::Timer
{
public:
    XEventQueuePump();
    ~XEventQueuePump() override;

    /** Events read from the framework's X connection and not yet handled. */
    static int getNumQueuedEvents();

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XEventQueuePump)
};
