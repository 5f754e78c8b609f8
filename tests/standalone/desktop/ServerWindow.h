#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace standalonetest
{
/** A top-level window as the X server sees it, reached through a connection of the test's own,
    the way a window manager reaches it. (Kept apart: Xlib's macros clash with the framework's
    names.) */
class ServerWindow
{
public:
    explicit ServerWindow (void* nativeHandle);
    ~ServerWindow();

    bool isConnected() const noexcept { return display != nullptr; }

    /** The window's size on the server now. */
    juce::Rectangle<int> getSize() const;

    /** The window's corner on the screen now. */
    juce::Point<int> getPosition() const;

    /** The one size the window's size hints allow (minimum = maximum), or none. */
    std::optional<juce::Rectangle<int>> getFixedSize() const;

    /** A text property of type UTF8_STRING, as desktop tools read it; empty when it is missing
        or of another type. */
    juce::String getUtf8Property (const char* name) const;

    /** Resizes the window from outside, as a window manager that ignores its hints would. */
    void resize (int w, int h);

    /** Moves the window from outside, as a window manager that chose a place of its own would. */
    void move (juce::Point<int> corner);

    /** Reports a frame around the window, as a window manager does once it has drawn one. */
    void setFrameExtents (int left, int right, int top, int bottom);

    /** Destroys the window from outside, as `xdotool windowclose` does. */
    void destroy();

    /** Asks the window manager to close the window, as `wmctrl -c` or a taskbar does. */
    void askToClose();

private:
    void* display = nullptr;
    unsigned long window = 0;

    JUCE_DECLARE_NON_COPYABLE (ServerWindow)
};
} // namespace standalonetest
