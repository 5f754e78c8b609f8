/*
 * Reads and changes a window by its X id over a second connection to the server, so the requests
 * come from another client than the one that made the window. The connection is opened on
 * construction and may fail; each method then returns an empty value or does nothing. Requests
 * that change something end with XSync, as nothing later on this connection is sure to send them
 * out of Xlib's buffer.
 */
#include "standalone/desktop/ServerWindow.h"

// Last: Xlib's macros would break the framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace standalonetest
{
ServerWindow::ServerWindow (void* nativeHandle)
    : display (XOpenDisplay (nullptr)),
      window ((unsigned long) (juce::pointer_sized_uint) nativeHandle)
{
}

ServerWindow::~ServerWindow()
{
    // Closes only the connection; the window belongs to the client that made it.
    if (display != nullptr)
        XCloseDisplay (static_cast<::Display*> (display));
}

juce::Rectangle<int> ServerWindow::getSize() const
{
    ::Window root;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;

    if (display == nullptr || XGetGeometry (static_cast<::Display*> (display), window, &root, &x, &y, &w, &h, &border, &depth) == 0)
        return {};

    return { (int) w, (int) h };
}

juce::Point<int> ServerWindow::getPosition() const
{
    if (display == nullptr)
        return {};

    auto* d = static_cast<::Display*> (display);
    ::Window child = 0;
    int x = 0, y = 0;
    // The window's own origin is translated to the root, since a window manager may have put it
    // inside a frame, and XGetGeometry would then give a corner relative to that frame.
    XTranslateCoordinates (d, window, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y };
}

std::optional<juce::Rectangle<int>> ServerWindow::getFixedSize() const
{
    XSizeHints hints {};
    long supplied = 0;

    // The size fields mean something only when their flags are set, so both flags are required
    // before minimum and maximum are compared.
    if (display == nullptr || XGetWMNormalHints (static_cast<::Display*> (display), window, &hints, &supplied) == 0
        || (hints.flags & (PMinSize | PMaxSize)) != (PMinSize | PMaxSize)
        || hints.min_width != hints.max_width || hints.min_height != hints.max_height)
        return {};

    return juce::Rectangle<int> (hints.min_width, hints.min_height);
}

juce::String ServerWindow::getUtf8Property (const char* name) const
{
    if (display == nullptr)
        return {};

    auto* d = static_cast<::Display*> (display);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    juce::String text;

    // The length is in 32-bit units, so at most 4096 bytes are read. A property of another type
    // still returns Success, with its real type and no data, hence the check of the type as well.
    if (XGetWindowProperty (d, window, XInternAtom (d, name, False), 0, 1024, False, XInternAtom (d, "UTF8_STRING", False),
                            &type, &format, &items, &remaining, &data) == Success
        && type == XInternAtom (d, "UTF8_STRING", False) && format == 8 && data != nullptr)
        text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) items);

    if (data != nullptr)
        XFree (data);

    return text;
}

void ServerWindow::resize (int w, int h)
{
    if (display == nullptr)
        return;

    XResizeWindow (static_cast<::Display*> (display), window, (unsigned int) w, (unsigned int) h);
    XSync (static_cast<::Display*> (display), False);
}

void ServerWindow::move (juce::Point<int> corner)
{
    if (display == nullptr)
        return;

    XMoveWindow (static_cast<::Display*> (display), window, corner.x, corner.y);
    XSync (static_cast<::Display*> (display), False);
}

void ServerWindow::setFrameExtents (int left, int right, int top, int bottom)
{
    if (display == nullptr)
        return;

    auto* d = static_cast<::Display*> (display);
    // Format 32 makes Xlib read an array of long, even where long has 64 bits. The order is left,
    // right, top, bottom, unlike juce::BorderSize.
    const long sides[] = { left, right, top, bottom };
    XChangeProperty (d, window, XInternAtom (d, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (sides), 4);
    XSync (d, False);
}

void ServerWindow::destroy()
{
    if (display == nullptr)
        return;

    XDestroyWindow (static_cast<::Display*> (display), window);
    XSync (static_cast<::Display*> (display), False);
}

void ServerWindow::askToClose()
{
    if (display == nullptr)
        return;

    auto* d = static_cast<::Display*> (display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (d, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;   // from a pager or taskbar
    // Sent to the root window with the substructure masks, it reaches the window manager listening
    // there; the window to close is named only inside the event.
    XSendEvent (d, DefaultRootWindow (d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync (d, False);
}
} // namespace standalonetest
