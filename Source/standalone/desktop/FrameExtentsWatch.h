#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::gravlok_standalone
{
/** Learns, once, where the window manager has framed a top-level window: as soon as the window is
    mapped and its frame's extents (_NET_FRAME_EXTENTS) are set and not empty, however late they
    come. The framework reads the extents when they change but tells the window nothing, so a
    frame reported after the last move would go unseen; this watches the window from a connection
    of its own and reads the window's place from the server itself, not from the framework's
    copy, which may not have caught up yet. Message thread; does nothing without an X display. */
class FrameExtentsWatch
{
public:
    /** The frame and the window's inner bounds, in logical pixels. */
    using Framed = std::function<void (BorderSize<int> frame, Rectangle<int> inner)>;

    FrameExtentsWatch (ComponentPeer& peer, Framed onFramed);
    ~FrameExtentsWatch();

    /** Asks for the frame's corner to go to frameCorner, the way the framework asks when it
        knows the frame (a window manager reads a request's place as the frame's). Asks again,
        a few times at most, while something puts the window back where it was framed: a request
        of the framework's that was sent before this one may reach the window manager after it.
        Once the window is anywhere else, it is left there. */
    void moveFrameTo (Point<int> frameCorner);

private:
    void handleEvents();
    void checkFramed();
    void checkMoved (std::optional<Point<int>> corner);
    void request();
    std::optional<Point<int>> getScreenCorner() const;

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    void* display = nullptr;   // an Xlib connection, kept out of this header
    unsigned long window = 0;
    unsigned long extentsAtom = 0;
    double scale = 1.0;
    Framed onFramed;
    // Physical: the window's corner when framed, the frame's left and top, where the request
    // puts the frame's corner and so the window's.
    Point<int> framedAt, frameOffset, requested, expected;
    int requestsLeft = 0;
    bool leftSinceRequest = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameExtentsWatch)
};
} // namespace juce::gravlok_standalone
