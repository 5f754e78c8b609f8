#include "standalone/desktop/FixedSizeHints.h"

// Last: Xlib's macros would break the framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace juce::gravlok_standalone
{
namespace
{
::Window windowOf (const ComponentPeer& peer)
{
    return (::Window) (pointer_sized_uint) peer.getNativeHandle();
}
} // namespace

FixedSizeHints::FixedSizeHints (ComponentPeer& peer, int w, int h)
    : display (XOpenDisplay (nullptr)),
      window (windowOf (peer)),
      scale (peer.getPlatformScaleFactor())
{
    if (display == nullptr)
        return;

    auto* d = static_cast<::Display*> (display);
    XSelectInput (d, window, PropertyChangeMask);
    // The event loop may still call back in the round it drops the callback in.
    LinuxEventLoop::registerFdCallback (ConnectionNumber (d), [this, alive = alive] (int)
    {
        if (*alive)
            handleEvents();
    });
    setSize (w, h);
}

FixedSizeHints::~FixedSizeHints()
{
    if (display == nullptr)
        return;

    *alive = false;
    auto* d = static_cast<::Display*> (display);
    LinuxEventLoop::unregisterFdCallback (ConnectionNumber (d));
    XCloseDisplay (d);
}

bool FixedSizeHints::isFor (const ComponentPeer& peer) const noexcept
{
    return windowOf (peer) == window;
}

void FixedSizeHints::setSize (int w, int h)
{
    physicalWidth = roundToInt (w * scale);
    physicalHeight = roundToInt (h * scale);
    apply();
    handleEvents();
}

void FixedSizeHints::apply()
{
    auto* d = static_cast<::Display*> (display);

    if (d == nullptr)
        return;

    auto* hints = XAllocSizeHints();

    if (hints == nullptr)
        return;

    // Keeps the framework's own position and size hints.
    long supplied = 0;

    if (XGetWMNormalHints (d, window, hints, &supplied) == 0)
        hints->flags = 0;

    // The place is always the program's own (stored or centred), as the framework says in its own
    // writes: a write of ours that overtook one of the framework's would otherwise drop that, and
    // a window manager that read it then would choose a place of its own.
    const long flags = PMinSize | PMaxSize | USPosition;
    const auto alreadyFixed = (hints->flags & flags) == flags
                               && hints->min_width == physicalWidth && hints->max_width == physicalWidth
                               && hints->min_height == physicalHeight && hints->max_height == physicalHeight;

    if (! alreadyFixed)
    {
        hints->flags |= flags;
        hints->min_width = hints->max_width = physicalWidth;
        hints->min_height = hints->max_height = physicalHeight;
        XSetWMNormalHints (d, window, hints);
        XFlush (d);
    }

    XFree (hints);
}

void FixedSizeHints::handleEvents()
{
    auto* d = static_cast<::Display*> (display);

    // Xlib also reads events while it waits for a reply, and those no longer wake the
    // connection's descriptor: keep reading until none is queued.
    while (d != nullptr && XPending (d) > 0)
    {
        auto hintsWritten = false;

        while (XPending (d) > 0)
        {
            XEvent event;
            XNextEvent (d, &event);
            hintsWritten = hintsWritten || (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NORMAL_HINTS);
        }

        if (hintsWritten)
            apply();
    }
}
} // namespace juce::gravlok_standalone
