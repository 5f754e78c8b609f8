/*
 * Drives a label through a small state machine fed by slider callbacks and a clock. A drag start
 * shows the value, a drag end begins the hold, and tick then moves on through the fade-out to the
 * name fading in, or to a hidden label. The owner has to keep calling tick, with times from the
 * same clock as readAnimationClock, because the two are subtracted. Slider and label are held by
 * safe pointers, so either may disappear first.
 */
#include "KnobValueLabel.h"

#include "AnimationRegistries.h"
#include "SharedFonts.h"

KnobValueLabel::KnobValueLabel (juce::Slider& s, juce::Label& l, std::function<juce::String()> format,
                                bool showName, juce::String name, double holdSeconds, double fadeSeconds)
    : slider (&s), label (&l), formatValue (std::move (format)), showNameWhenIdle (showName),
      nameText (std::move (name)), font (makeMontserratMediumFont (18.0f))
{
    // A negative hold counts as none, and 0.5 seconds becomes 500 ms; a fade that rounds to less
    // than 1 ms falls back to 150 ms.
    holdMs = juce::jmax (0, juce::roundToInt (holdSeconds * 1000.0));
    fadeMs = juce::roundToInt (fadeSeconds * 1000.0);

    if (fadeMs < 1)
        fadeMs = 150;

    l.setInterceptsMouseClicks (false, false);
    l.setFont (font);
    l.setColour (juce::Label::textColourId, textColour);

    if (showNameWhenIdle)
    {
        l.setVisible (true);
        l.setAlpha (1.0f);
        l.setText (nameText, juce::dontSendNotification);
        state = nameShown;
    }
    else
    {
        l.setText ({}, juce::dontSendNotification);
        l.setAlpha (0.0f);
        l.setVisible (false);
        state = hidden;
    }

    // Saved before being replaced, so the new callbacks can run the old ones first and the
    // destructor can put them back. The new ones capture this and must not outlive the object.
    previousOnValueChange = s.onValueChange;
    previousOnDragStart = s.onDragStart;
    previousOnDragEnd = s.onDragEnd;

    s.onValueChange = [this]
    {
        if (previousOnValueChange)
            previousOnValueChange();

        // The flag stays set through the hold and the fade-out, so late changes still update the
        // text. Changes made without a drag leave the label as it is.
        if (dragging && label != nullptr)
            label->setText (formattedValue(), juce::dontSendNotification);
    };

    s.onDragStart = [this]
    {
        if (previousOnDragStart)
            previousOnDragStart();

        showValue();
    };

    s.onDragEnd = [this]
    {
        if (previousOnDragEnd)
            previousOnDragEnd();

        if (label != nullptr && dragging)
        {
            state = valueHeld;
            stateStartMs = readAnimationClock();
        }
    };
}

KnobValueLabel::~KnobValueLabel()
{
    // Restores what was found at construction, so several of these on one slider must be destroyed
    // in reverse order of creation.
    if (slider != nullptr)
    {
        slider->onValueChange = std::move (previousOnValueChange);
        slider->onDragStart = std::move (previousOnDragStart);
        slider->onDragEnd = std::move (previousOnDragEnd);
    }
}

juce::String KnobValueLabel::formattedValue() const
{
    return formatValue ? formatValue() : juce::String();
}

void KnobValueLabel::showValue()
{
    if (label == nullptr)
        return;

    dragging = true;
    label->setVisible (true);
    label->setText (formattedValue(), juce::dontSendNotification);

    // A visible name is swapped for the value at full opacity, while a hidden label has to fade in
    // from zero.
    if (showNameWhenIdle)
    {
        label->setAlpha (1.0f);
        state = valueShown;
    }
    else
    {
        label->setAlpha (0.0f);
        state = valueFadingIn;
        stateStartMs = readAnimationClock();
    }
}

void KnobValueLabel::tick (juce::uint32 nowMs)
{
    if (label == nullptr)
        return;

    // The unsigned difference survives the counter wrapping round, and the signed cast keeps a
    // slightly early time small: a start of 1000 and a now of 995 give -5, which the alpha limits
    // turn into 0, not a huge elapsed time.
    const auto t = (float) (juce::int32) (nowMs - stateStartMs);

    switch (state)
    {
        case valueFadingIn:
        {
            const auto alpha = fadeInMs <= 0 ? 1.0f : juce::jlimit (0.0f, 1.0f, t / (float) fadeInMs);
            label->setAlpha (alpha);

            if (alpha >= 0.999f)
            {
                label->setAlpha (1.0f);
                state = valueShown;
            }
            break;
        }

        case valueHeld:
            if (t >= (float) holdMs)
            {
                state = valueFadingOut;
                stateStartMs = nowMs;
            }
            break;

        case valueFadingOut:
        {
            // With a 150 ms fade, 75 ms gives an alpha of 0.5.
            const auto alpha = fadeMs <= 0 ? 0.0f : juce::jlimit (0.0f, 1.0f, 1.0f - t / (float) fadeMs);
            label->setAlpha (alpha);

            if (alpha <= 0.001f)
            {
                // Cleared before the name returns, so a later value change cannot overwrite it.
                dragging = false;
                label->setAlpha (0.0f);

                if (showNameWhenIdle)
                {
                    label->setVisible (true);
                    label->setText (nameText, juce::dontSendNotification);
                    state = nameFadingIn;
                    stateStartMs = nowMs;
                }
                else
                {
                    label->setVisible (false);
                    label->setText ({}, juce::dontSendNotification);
                    state = hidden;
                }
            }
            break;
        }

        case nameFadingIn:
        {
            // The name comes back over fadeMs, the same time the value took to leave, not over the
            // shorter fadeInMs.
            const auto alpha = fadeMs <= 0 ? 1.0f : juce::jlimit (0.0f, 1.0f, t / (float) fadeMs);
            label->setAlpha (alpha);

            if (alpha >= 0.999f)
            {
                label->setAlpha (1.0f);
                state = nameShown;
            }
            break;
        }

        // The hidden, nameShown and valueShown states do not depend on time; they wait for a drag
        // event.
        default:
            break;
    }
}
