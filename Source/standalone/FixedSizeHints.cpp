/*
 * Writes and reads a window's minimum and maximum size hints through a separate X connection. Both
 * paths fetch the current hints into a SizeHints, which frees them on leaving scope; apply then
 * changes only the size limits and sends the whole set back.
 */
#include "standalone/FixedSizeHints.h"

// Last: Xlib's macros would break the framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace juce::gravlok_standalone
{
namespace
{
// A connection of our own, kept for the process: the framework's is internal to it.
::Display* connection()
{
    // Opened on first use; a failed attempt is kept too, so later calls see the same null.
    static ::Display* const display = XOpenDisplay (nullptr);
    return display;
}

::Window windowOf (ComponentPeer& peer)
{
    return (::Window) (pointer_sized_uint) peer.getNativeHandle();
}

struct SizeHints
{
    SizeHints() : hints (XAllocSizeHints()) {}
    ~SizeHints() { if (hints != nullptr) XFree (hints); }

    bool read (::Display* display, ::Window window)
    {
        long supplied = 0;
        // Zero means the window has no such hints yet.
        return hints != nullptr && XGetWMNormalHints (display, window, hints, &supplied) != 0;
    }

    XSizeHints* hints;

    JUCE_DECLARE_NON_COPYABLE (SizeHints)
};
} // namespace

void FixedSizeHints::apply (ComponentPeer& peer, int w, int h)
{
    auto* display = connection();

    if (display == nullptr)
        return;

    const auto scale = peer.getPlatformScaleFactor();
    // X counts physical pixels: a width of 800 at scale 1.5 becomes 1200.
    const auto physicalW = roundToInt (w * scale), physicalH = roundToInt (h * scale);
    SizeHints current;

    if (current.hints == nullptr)
        return;

    // Keeps the framework's own position and size hints.
    if (! current.read (display, windowOf (peer)))
        current.hints->flags = 0;

    auto& hints = *current.hints;

    if ((hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize)
        && hints.min_width == physicalW && hints.max_width == physicalW
        && hints.min_height == physicalH && hints.max_height == physicalH)
        return;

    // Adding to the flags leaves the other hints valid.
    hints.flags |= PMinSize | PMaxSize;
    hints.min_width = hints.max_width = physicalW;
    hints.min_height = hints.max_height = physicalH;
    XSetWMNormalHints (display, windowOf (peer), &hints);
    // Xlib buffers requests, so without the flush the change could wait unsent.
    XFlush (display);
}

std::optional<Rectangle<int>> FixedSizeHints::read (ComponentPeer& peer)
{
    auto* display = connection();
    SizeHints current;

    if (display == nullptr || ! current.read (display, windowOf (peer)))
        return {};

    const auto& hints = *current.hints;

    if ((hints.flags & (PMinSize | PMaxSize)) != (PMinSize | PMaxSize)
        || hints.min_width != hints.max_width || hints.min_height != hints.max_height)
        return {};

    // These are physical pixels as stored, not scaled back to the logical ones apply takes.
    return Rectangle<int> (hints.min_width, hints.min_height);
}
} // namespace juce::gravlok_standalone
