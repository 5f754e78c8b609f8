#include "standalone/desktop/FrameExtentsWatch.h"

// Last: Xlib's macros would break the framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace juce::gravlok_standalone
{
namespace
{
/** left, right, top, bottom in physical pixels, or none when missing or empty. */
std::optional<std::array<long, 4>> readExtents (::Display* d, ::Window window, Atom extents)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::optional<std::array<long, 4>> result;

    if (XGetWindowProperty (d, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &items, &remaining, &data) == Success
        && type == XA_CARDINAL && format == 32 && items == 4 && data != nullptr)
    {
        const auto* values = reinterpret_cast<const long*> (data);   // format 32 comes as longs
        const std::array<long, 4> sides { values[0], values[1], values[2], values[3] };

        if (sides != std::array<long, 4> {})
            result = sides;
    }

    if (data != nullptr)
        XFree (data);

    return result;
}
} // namespace

FrameExtentsWatch::FrameExtentsWatch (ComponentPeer& peer, Framed framed)
    : display (XOpenDisplay (nullptr)),
      window ((::Window) (pointer_sized_uint) peer.getNativeHandle()),
      scale (peer.getPlatformScaleFactor()),
      onFramed (std::move (framed))
{
    if (display == nullptr)
        return;

    auto* d = static_cast<::Display*> (display);
    extentsAtom = XInternAtom (d, "_NET_FRAME_EXTENTS", False);
    XSelectInput (d, window, PropertyChangeMask | StructureNotifyMask | VisibilityChangeMask);
    // The event loop may still call back in the round it drops the callback in.
    LinuxEventLoop::registerFdCallback (ConnectionNumber (d), [this, alive = alive] (int)
    {
        if (*alive)
            handleEvents();
    });
    // Selected first, so nothing set from now on goes unseen; what was set before is read once
    // the owner has this watch in hand.
    MessageManager::callAsync ([this, alive = alive]
    {
        if (*alive)
            checkFramed();
    });
}

FrameExtentsWatch::~FrameExtentsWatch()
{
    if (display == nullptr)
        return;

    *alive = false;
    auto* d = static_cast<::Display*> (display);
    LinuxEventLoop::unregisterFdCallback (ConnectionNumber (d));
    XCloseDisplay (d);
}

void FrameExtentsWatch::moveFrameTo (Point<int> frameCorner)
{
    if (display == nullptr)
        return;

    requested = Desktop::getInstance().getDisplays().logicalToPhysical (frameCorner);
    expected = requested + frameOffset;
    requestsLeft = 3;
    request();
}

void FrameExtentsWatch::request()
{
    --requestsLeft;
    leftSinceRequest = false;
    auto* d = static_cast<::Display*> (display);
    XMoveWindow (d, window, requested.x, requested.y);
    XFlush (d);
}

std::optional<Point<int>> FrameExtentsWatch::getScreenCorner() const
{
    auto* d = static_cast<::Display*> (display);
    ::Window child = 0;
    int x = 0, y = 0;

    if (! XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child))
        return {};

    return Point<int> (x, y);
}

void FrameExtentsWatch::checkMoved (std::optional<Point<int>> corner)
{
    if (requestsLeft <= 0 || ! corner)
        return;

    if (*corner == expected)
        leftSinceRequest = true;
    else if (*corner != framedAt)
        requestsLeft = 0;   // the user's place, which stays
    else if (leftSinceRequest)
        request();          // put back by a request that was sent before ours but arrived after it
}

void FrameExtentsWatch::handleEvents()
{
    auto* d = static_cast<::Display*> (display);

    // Xlib also reads events while it waits for a reply, and those no longer wake the
    // connection's descriptor: keep reading until none is queued.
    while (XPending (d) > 0)
    {
        auto changed = false;

        while (XPending (d) > 0)
        {
            XEvent event;
            XNextEvent (d, &event);

            // The window manager's own notices carry the place on the screen; the server's are
            // relative to the frame.
            if (event.type == ConfigureNotify)
                checkMoved (event.xconfigure.send_event ? std::optional<Point<int>> ({ event.xconfigure.x, event.xconfigure.y })
                                                        : getScreenCorner());

            // The window becomes viewable when the window manager maps the frame around it, which
            // sends the window itself no map event, only a visibility one.
            changed = changed || event.type == MapNotify || event.type == VisibilityNotify
                              || (event.type == PropertyNotify && event.xproperty.atom == extentsAtom);
        }

        if (changed)
            checkFramed();
    }
}

void FrameExtentsWatch::checkFramed()
{
    if (! onFramed)
        return;

    auto* d = static_cast<::Display*> (display);
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (d, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return;

    const auto extents = readExtents (d, window, extentsAtom);
    const auto at = getScreenCorner();

    if (! extents || ! at)
        return;

    const auto& [left, right, top, bottom] = *extents;
    const auto [x, y] = *at;
    framedAt = *at;
    frameOffset = { (int) left, (int) top };

    const auto logical = [this] (long v) { return roundToInt ((double) v / scale); };
    const BorderSize<int> frame { logical (top), logical (left), logical (bottom), logical (right) };
    const auto corner = Desktop::getInstance().getDisplays().physicalToLogical (Point<int> (x, y));

    // Once only: a later change is the user's or the window manager's own doing.
    auto framed = std::exchange (onFramed, nullptr);
    framed (frame, { corner.x, corner.y, logical (attributes.width), logical (attributes.height) });
}
} // namespace juce::gravlok_standalone
