#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce::gravlok_standalone
{
/** Tells when another X client destroys a top-level window (XDestroyWindow, as `xdotool
    windowclose` does), which the framework hears of and ignores: the program would run on with no
    window. Watches from a connection of its own; a window the program itself destroyed (its peer
    gone or made anew) is not told. Message thread; does nothing without an X display. */
class WindowDestroyWatch
{
public:
    WindowDestroyWatch (ComponentPeer& peer, std::function<void()> onDestroyed);
    ~WindowDestroyWatch();

private:
    void handleEvents();

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    void* display = nullptr;   // an Xlib connection, kept out of this header
    unsigned long window = 0;
    std::function<void()> destroyed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowDestroyWatch)
};
} // namespace juce::gravlok_standalone
