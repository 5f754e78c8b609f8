/*
 * Passes mouse presses to a stored callback without taking keyboard focus; with an empty callback
 * a press does nothing.
 */
#include "OverlayClickCatcher.h"

OverlayClickCatcher::OverlayClickCatcher (std::function<void()> callback)
    : onClick (std::move (callback))
{
    setOpaque (false);
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void OverlayClickCatcher::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
