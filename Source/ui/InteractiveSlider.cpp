/*
 * Adds Shift-fine dragging and a reset gesture to the standard slider. The mouse handlers pick the
 * sensitivity and recognise the gesture around the base class calls, and reset runs onReset before
 * sending the value again.
 */
#include "InteractiveSlider.h"

void InteractiveSlider::setDragSensitivity (int normalPixels, int finePixels)
{
    dragSensitivity[0] = juce::jmax (1, normalPixels);
    dragSensitivity[1] = juce::jmax (1, finePixels);
}

void InteractiveSlider::applySensitivity (const juce::ModifierKeys& mods)
{
    setMouseDragSensitivity (dragSensitivity[mods.isShiftDown() ? 1 : 0]);
}

void InteractiveSlider::mouseDown (const juce::MouseEvent& e)
{
    // Alt is remembered from the press, so letting go of it before the mouse button still counts
    // as Alt+click.
    resetArmed = e.mods.isAltDown();
    applySensitivity (e.mods);
    juce::Slider::mouseDown (e);
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Chosen again on every drag event, so Shift can be pressed or released in the middle of a
    // drag.
    applySensitivity (e.mods);

    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void InteractiveSlider::mouseUp (const juce::MouseEvent& e)
{
    // The base class finishes its own handling of the release before a reset touches the value.
    juce::Slider::mouseUp (e);
    const auto wantsReset = ! e.mouseWasDraggedSinceMouseDown() && (e.mods.isAltDown() || resetArmed);
    resetArmed = false;

    if (wantsReset)
        reset();
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isEnabled())
        juce::Slider::mouseDoubleClick (e);

    reset();
}

void InteractiveSlider::reset()
{
    if (onReset)
        onReset();

    // Read after onReset has run, so listeners hear the value that callback left behind.
    resendValue();
}

void InteractiveSlider::resendValue()
{
    const auto value = getValue();
    const auto interval = getInterval();
    const auto minimum = getMinimum(), maximum = getMaximum();

    // A whole interval: the slider snaps values to its interval, so a smaller nudge would land
    // back on the same value and the final set would notify nobody.
    auto delta = interval > 0.0 ? interval : (maximum - minimum) * 1.0e-6;

    if (delta <= 0.0)
        delta = 1.0e-6;

    auto nudged = value;

    // Steps up where there is room, otherwise down. With a range of 0 to 10, an interval of 1 and
    // a value of 10, the slider goes silently to 9, and the last call then sets 10 as a real
    // change that is notified.
    if (value + delta <= maximum)
        nudged = value + delta;
    else if (value - delta >= minimum)
        nudged = value - delta;

    if (nudged != value)
        setValue (nudged, juce::dontSendNotification);

    setValue (value, juce::sendNotificationSync);
}
