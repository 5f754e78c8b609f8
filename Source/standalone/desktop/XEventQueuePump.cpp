// First: the framework declares its X window system only with Xlib's headers asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "standalone/desktop/XEventQueuePump.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace juce::gravlok_standalone
{
namespace
{
::Display* getFrameworkDisplay()
{
    auto* windowSystem = XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
} // namespace

XEventQueuePump::XEventQueuePump()
{
    // A click waits at most this long.
    startTimer (10);
}

XEventQueuePump::~XEventQueuePump()
{
    stopTimer();
}

int XEventQueuePump::getNumQueuedEvents()
{
    auto* display = getFrameworkDisplay();

    if (display == nullptr)
        return 0;

    XWindowSystemUtilities::ScopedXLock lock;
    return X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
}

void XEventQueuePump::timerCallback()
{
    // The loop's own X callback, as if the connection had data: it takes every queued event.
    if (getNumQueuedEvents() > 0)
        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (X11Symbols::getInstance()->xConnectionNumber (getFrameworkDisplay()));
}
} // namespace juce::gravlok_standalone
