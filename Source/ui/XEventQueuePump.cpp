// First: the framework declares its X window system only with Xlib's headers asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/XEventQueuePump.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
::Display* getFrameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
} // namespace
#endif

XEventQueuePump::XEventQueuePump()
{
   #if JUCE_LINUX || JUCE_BSD
    // A click waits at most this long.
    startTimer (10);
   #endif
}

XEventQueuePump::~XEventQueuePump()
{
    stopTimer();
}

int XEventQueuePump::getNumQueuedEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* display = getFrameworkDisplay();

    if (display == nullptr)
        return 0;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
   #else
    return 0;
   #endif
}

void XEventQueuePump::timerCallback()
{
   #if JUCE_LINUX || JUCE_BSD
    // The loop's own X callback, as if the connection had data: it takes every queued event.
    if (getNumQueuedEvents() > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (getFrameworkDisplay()));
   #endif
}
