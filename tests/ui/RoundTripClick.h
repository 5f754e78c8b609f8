#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace uitest
{
/** A press and a release at a point of a component on the desktop, sent to its window and then
    read off the X connection by a round trip, as the framework's repaint reads it while it looks
    for its completions: the event loop's wait on the connection no longer sees them. Returns how
    many events then wait in Xlib's queue. */
int clickReadByARoundTrip (juce::Component& onDesktop, juce::Point<int> at);
} // namespace uitest
