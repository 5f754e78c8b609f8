#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace testsupport
{
/** A mapped window of the given size among the descendants of a native window (a plug-in's own
    window inside a host's editor): its X id and where on the screen it lies. Asks the X server of
    DISPLAY. */
struct ShownWindow
{
    unsigned long id = 0;
    juce::Point<int> origin;
};

std::optional<ShownWindow> findShownWindow (void* nativeWindow, int width, int height);

/** A hash of what the screen of DISPLAY shows in the area (a menu that opened over it changes it);
    0 when it cannot be read. */
juce::uint64 hashShownArea (juce::Rectangle<int> area);
} // namespace testsupport
