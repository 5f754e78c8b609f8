#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::gravlok_standalone
{
/** Where the main window goes back to, as plain arithmetic. The settings keep the corner of the
    window's frame (the window manager's border and title bar included): a window manager places a
    new window by its frame, so keeping the inner corner would move the window down by the title
    bar at every start. Without a window manager the frame is empty and both corners are one. */
struct WindowPlace
{
    /** The corner stored as text in the settings, read as a number and brought within the
        range an X server places windows in (16 bits), so that nothing added to it overflows:
        the file may hold any text. Digits past the range saturate; no digits read as 0. */
    static int readStoredCoordinate (const String& text);

    /** The corner of the frame around an inner area whose corner is inner. */
    static Point<int> frameCorner (Point<int> inner, BorderSize<int> frame);

    /** The inner bounds to ask for so that the frame of a w x h window has its corner at
        storedFrameCorner, moved as little as needed to keep the whole frame inside userArea (a
        frame too big for it keeps to the area's top-left corner). A frame that is not known yet
        counts as empty: the window manager then puts the frame's corner where the inner one
        was asked for. */
    static Rectangle<int> innerBoundsToRequest (Point<int> storedFrameCorner, int w, int h,
                                                BorderSize<int> frame, Rectangle<int> userArea);

    /** Where a window that asked for its frame's corner at askedFrameCorner goes once the window
        manager has framed it at inner: the place asked for, moved as little as needed to keep the
        whole frame in userArea, wherever the window manager put it (a loaded one may not have
        read the request yet). Its own place when it is already there. */
    static Point<int> innerCornerOnceFramed (Point<int> askedFrameCorner, Rectangle<int> inner,
                                             BorderSize<int> frame, Rectangle<int> userArea);
};
} // namespace juce::gravlok_standalone
