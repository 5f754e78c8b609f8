#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::gravlok_standalone
{
/** Gives a top-level window the name desktop tools and task bars read (_NET_WM_NAME, UTF-8):
    the framework of this version writes only WM_NAME. Best before the window is shown, so the
    window manager reads it when it frames the window. Message thread; does nothing without an
    X display. */
void setDesktopWindowName (ComponentPeer& peer, const String& name);
} // namespace juce::gravlok_standalone
