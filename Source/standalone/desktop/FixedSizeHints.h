#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::gravlok_standalone
{
/** Tells the X window manager that a top-level window has one size only: its minimum and maximum
    size hints both name it, so the window manager offers no resize border and no maximise and
    refuses size requests. The framework writes the window's size hints anew, without these,
    each time it moves or sizes the window, and sends them when its own connection next flushes;
    so this watches the hints from a connection of its own and puts the size back into them after
    every write. Message thread; does nothing without an X display. */
class FixedSizeHints
{
public:
    /** For the window of peer, at w x h logical pixels. */
    FixedSizeHints (ComponentPeer& peer, int w, int h);
    ~FixedSizeHints();

    bool isFor (const ComponentPeer& peer) const noexcept;
    void setSize (int w, int h);

private:
    void apply();
    void handleEvents();

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    void* display = nullptr;   // an Xlib connection, kept out of this header
    unsigned long window = 0;
    double scale = 1.0;
    int physicalWidth = 0, physicalHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FixedSizeHints)
};
} // namespace juce::gravlok_standalone
