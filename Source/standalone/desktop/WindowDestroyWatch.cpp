#include "standalone/desktop/WindowDestroyWatch.h"

// Last: Xlib's macros would break the framework's headers.
#include <X11/Xlib.h>

namespace juce::gravlok_standalone
{
namespace
{
bool isPeerWindow (::Window window)
{
    for (int i = ComponentPeer::getNumPeers(); --i >= 0;)
        if ((::Window) (pointer_sized_uint) ComponentPeer::getPeer (i)->getNativeHandle() == window)
            return true;

    return false;
}
} // namespace

WindowDestroyWatch::WindowDestroyWatch (ComponentPeer& peer, std::function<void()> onDestroyed)
    : display (XOpenDisplay (nullptr)),
      window ((::Window) (pointer_sized_uint) peer.getNativeHandle()),
      destroyed (std::move (onDestroyed))
{
    if (display == nullptr)
        return;

    auto* d = static_cast<::Display*> (display);
    XSelectInput (d, window, StructureNotifyMask);
    XFlush (d);
    // The event loop may still call back in the round it drops the callback in.
    LinuxEventLoop::registerFdCallback (ConnectionNumber (d), [this, alive = alive] (int)
    {
        if (*alive)
            handleEvents();
    });
}

WindowDestroyWatch::~WindowDestroyWatch()
{
    if (display == nullptr)
        return;

    *alive = false;
    auto* d = static_cast<::Display*> (display);
    LinuxEventLoop::unregisterFdCallback (ConnectionNumber (d));
    XCloseDisplay (d);
}

void WindowDestroyWatch::handleEvents()
{
    auto* d = static_cast<::Display*> (display);
    auto gone = false;

    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
        gone = gone || (event.type == DestroyNotify && event.xdestroywindow.window == window);
    }

    // The framework destroys a peer's window only once the peer is gone.
    if (gone && isPeerWindow (window) && destroyed)
        std::exchange (destroyed, nullptr)();
}
} // namespace juce::gravlok_standalone
