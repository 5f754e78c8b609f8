#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::gravlok_standalone
{
/** Tells the X window manager that a top-level window has one size only: its minimum and maximum
    size hints both name it, so the window manager offers no resize border and no maximise and
    refuses size requests. The framework writes these hints when it creates the window but drops
    them each time it moves or sizes it, so the owner calls apply again after every such change;
    apply writes only when the hints differ. */
struct FixedSizeHints
{
    /** w x h in the window's logical pixels; does nothing without an X display. */
    static void apply (ComponentPeer& peer, int w, int h);

    /** The fixed size the window's hints name now, or none (for tests). */
    static std::optional<Rectangle<int>> read (ComponentPeer& peer);
};
} // namespace juce::gravlok_standalone
