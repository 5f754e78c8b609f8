/*
 * Queries the X server over a connection that each call opens and closes for itself, so calls
 * share no state. One search walks down the window tree to a viewable window of an exact size, and
 * a separate reader condenses root window pixels into one number. A display that cannot be opened
 * gives nullopt or 0.
 */
#include "processor/HostedEditorWindow.h"

#include <memory>

// Last: Xlib's macros would break the framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport
{
namespace
{
// Depth first, each window before its children, so the outermost match wins. An unviewable window
// ends its branch, since nothing below it can be viewable either.
std::optional<ShownWindow> findIn (Display* display, Window window, int width, int height)
{
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;

    if (attributes.width == width && attributes.height == height)
    {
        int x = 0, y = 0;
        Window child = 0;
        // The attributes' own x and y are relative to the parent, so the window's corner is
        // translated to the root.
        XTranslateCoordinates (display, window, attributes.root, 0, 0, &x, &y, &child);
        return ShownWindow { (unsigned long) window, { x, y } };
    }

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return std::nullopt;

    std::optional<ShownWindow> found;

    for (unsigned int i = 0; i < count && ! found; ++i)
        found = findIn (display, children[i], width, height);

    // Xlib allocates the list, and it stays null for a window without children.
    if (children != nullptr)
        XFree (children);

    return found;
}
} // namespace

std::optional<ShownWindow> findShownWindow (void* nativeWindow, int width, int height)
{
    const std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);

    if (display == nullptr || nativeWindow == nullptr)
        return std::nullopt;

    return findIn (display.get(), (Window) reinterpret_cast<juce::pointer_sized_uint> (nativeWindow), width, height);
}

juce::uint64 hashShownArea (juce::Rectangle<int> area)
{
    const std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);

    if (display == nullptr)
        return 0;

    // The area must be non-empty and lie wholly on the screen, or the server answers with a
    // BadMatch error.
    auto* image = XGetImage (display.get(), DefaultRootWindow (display.get()), area.getX(), area.getY(),
                             (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0;

    // FNV-1a over the pixels as the server gives them.
    juce::uint64 hash = 14695981039346656037ull;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            hash = (hash ^ (juce::uint64) XGetPixel (image, x, y)) * 1099511628211ull;

    XDestroyImage (image);
    return hash;
}
} // namespace testsupport
