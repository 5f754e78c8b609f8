/*
 * Draws a rounded text button whose colour follows a timed highlight. Mouse events set a target
 * through startHoverAnimation, the timer moves hoverAmount towards it by elapsed time, and
 * paintButton blends the two body colours by that amount.
 */
#include "OrvDialogButton.h"

#include "AnimationRegistries.h"

OrvDialogButton::OrvDialogButton (const juce::String& text, const juce::Font& f)
    : juce::Button (text), font (f)
{
    setButtonText (text);
    setWantsKeyboardFocus (false);
}

void OrvDialogButton::startHoverAnimation (float target)
{
    // Starts from the current amount, so a fade reversed halfway does not jump; the new one again
    // takes the full 150 ms.
    hoverFrom = hoverAmount;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStartMs = readAnimationClock();
    startTimer (16);
}

void OrvDialogButton::timerCallback()
{
    const auto elapsed = readAnimationClock() - hoverStartMs;
    // Based on the clock and not on a tick count, so late ticks do not stretch the fade: 75 ms
    // into a fade from 0 to 1 gives 0.5.
    const auto t = juce::jlimit (0.0f, 1.0f, (float) elapsed / 150.0f);
    hoverAmount = hoverFrom + (hoverTo - hoverFrom) * t;

    if (t >= 1.0f)
        stopTimer();

    // Also runs on the last tick, so the final amount is drawn.
    repaint();
}

void OrvDialogButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    startHoverAnimation (1.0f);
}

void OrvDialogButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    startHoverAnimation (0.0f);
}

void OrvDialogButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);
    // While held, the button paints at full highlight anyway; this brings the stored amount up
    // too, for when it is released.
    startHoverAnimation (1.0f);
}

void OrvDialogButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);
}

bool OrvDialogButton::keyPressed (const juce::KeyPress&)
{
    // The base class would take Return as a click; declining lets the key travel on to the
    // parents.
    return false;
}

void OrvDialogButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto amount = down ? 1.0f : juce::jlimit (0.0f, 1.0f, hoverAmount);
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (juce::Colour (0xff2d2d2d).interpolatedWith (juce::Colour (0xffd368ac), amount));
    g.fillRoundedRectangle (bounds, 12.0f);

    if (down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (bounds, 12.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
