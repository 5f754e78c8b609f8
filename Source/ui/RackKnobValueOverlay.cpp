/*
 * Shows a knob's formatted value in a dark ellipse while the knob is pressed and for a while
 * after. A press calls showValue(), which starts the fade in; a release moves the state to held;
 * tick() then waits out the hold, fades out and hides the overlay. The phases are timed from
 * stateStartMs, so the owner has to keep calling tick() with the same millisecond clock that
 * readAnimationClock() gives.
 */
#include "RackKnobValueOverlay.h"

#include "AnimationRegistries.h"
#include "SharedFonts.h"

rackKnobValueOverlay::rackKnobValueOverlay (juce::Slider& k, std::function<juce::String()> format,
                                            int hold, int fadeIn, int fadeOut)
    : knob (&k), formatValue (std::move (format)), font (makeMontserratMediumFont (18.0f)),
      holdMs (hold), fadeInMs (fadeIn), fadeOutMs (fadeOut)
{
    setOpaque (false);
    // Presses pass through to the knob beneath, whose mouse events drive this overlay.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    setAlpha (0.0f);

    k.addMouseListener (&knobListener, false);
    previousOnValueChange = k.onValueChange;
    k.onValueChange = [this]
    {
        // The earlier callback runs first, so the text is formatted after it has handled the new
        // value. While hidden, no text is made; showValue() formats it afresh.
        if (previousOnValueChange)
            previousOnValueChange();

        if (isVisible())
        {
            text = formattedValue();
            repaint();
        }
    };
}

rackKnobValueOverlay::~rackKnobValueOverlay()
{
    // The knob may be gone already, which leaves the safe pointer null. Otherwise the callback
    // must be put back, since the installed one captures this overlay.
    if (knob != nullptr)
    {
        knob->removeMouseListener (&knobListener);
        knob->onValueChange = std::move (previousOnValueChange);
    }
}

void rackKnobValueOverlay::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

juce::String rackKnobValueOverlay::formattedValue() const
{
    return formatValue ? formatValue() : juce::String();
}

void rackKnobValueOverlay::showValue()
{
    text = formattedValue();
    setVisible (true);

    // A second press while still showing jumps to full instead of fading in again.
    if (state != hidden)
    {
        setAlpha (1.0f);
        state = shown;
    }
    else
    {
        setAlpha (0.0f);
        state = fadingIn;
    }

    stateStartMs = readAnimationClock();
    repaint();
}

void rackKnobValueOverlay::KnobListener::mouseDown (const juce::MouseEvent& e)
{
    if (overlay != nullptr && e.eventComponent == overlay->knob.getComponent())
        overlay->showValue();
}

void rackKnobValueOverlay::KnobListener::mouseUp (const juce::MouseEvent& e)
{
    if (overlay != nullptr && e.eventComponent == overlay->knob.getComponent() && overlay->isVisible())
    {
        overlay->state = held;
        overlay->stateStartMs = readAnimationClock();
    }
}

void rackKnobValueOverlay::tick (juce::uint32 nowMs)
{
    // Unsigned subtraction survives the counter's wrap: a start 5 ms before it and a tick 5 ms
    // after it give 10. The signed cast turns a start slightly later than nowMs into a small
    // negative time, which the clamps below absorb.
    const auto t = (float) (juce::int32) (nowMs - stateStartMs);

    switch (state)
    {
        case fadingIn:
        {
            // A duration below 1 ms finishes in this tick and avoids dividing by zero.
            const auto alpha = fadeInMs < 1 ? 1.0f : juce::jlimit (0.0f, 1.0f, t / (float) fadeInMs);
            setAlpha (alpha);

            if (alpha >= 0.999f)
            {
                setAlpha (1.0f);
                state = shown;
            }
            break;
        }

        case held:
            if (t >= (float) holdMs)
            {
                state = fadingOut;
                // The fade out counts from this tick, not from the release.
                stateStartMs = nowMs;
            }
            break;

        case fadingOut:
        {
            // With a 300 ms fade, 75 ms in gives 0.75.
            const auto alpha = fadeOutMs < 1 ? 0.0f : juce::jlimit (0.0f, 1.0f, 1.0f - t / (float) fadeOutMs);
            setAlpha (alpha);

            if (alpha <= 0.001f)
            {
                setAlpha (0.0f);
                setVisible (false);
                state = hidden;
            }
            break;
        }

        default:
            break;
    }
}

void rackKnobValueOverlay::paint (juce::Graphics& g)
{
    if (text.isEmpty())
        return;

    // Leaves a 12 pixel margin, so an 84 x 84 overlay gets a 60 x 60 circle. Below 24 pixels the
    // size stops at zero.
    const auto inner = juce::Rectangle<float> (12.0f, 12.0f, juce::jmax ((float) getWidth() - 24.0f, 0.0f),
                                               juce::jmax ((float) getHeight() - 24.0f, 0.0f));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xa6));
    g.fillEllipse (inner);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawFittedText (text, inner.toNearestInt(), juce::Justification::centred, 1);
}
