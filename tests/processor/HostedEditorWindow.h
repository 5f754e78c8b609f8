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
} // namespace testsupport
