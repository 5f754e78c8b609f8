// The tuner view's two controls: the A4 reference and the MUTE switch's look.
#include "views/TunerComponent.h"

#include "ui/SharedFonts.h"

namespace
{
const juce::Colour referenceBlue { 0xff669cbd };
// The range holds for values read from the source as well as for those set by the user.
constexpr float minimumHz = 390.0f, maximumHz = 470.0f, defaultHz = 440.0f;
constexpr float cornerRadius = 12.0f;

float clampHz (float hz)
{
    return juce::jlimit (minimumHz, maximumHz, hz);
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> bounds)
{
    g.setFont (makeMontserratMediumFont (18.0f));
    // The margin applies on all four sides, so a 96 x 40 control leaves 76 x 20 for its single
    // line of text.
    g.drawFittedText (text, bounds.reduced (10), juce::Justification::centred, 1);
}

/** A hover mix from the view's animation property, or the instantaneous hover when there is none. */
float hoverMix (juce::Component& c, const juce::Identifier& property, bool hovering)
{
    const auto* animated = c.getProperties().getVarPointer (property);
    return juce::jlimit (0.0f, 1.0f, animated != nullptr ? (float) (double) *animated : (hovering ? 1.0f : 0.0f));
}
} // namespace

//==============================================================================
void TunerComponent::ReferenceControl::refreshFromSource()
{
    // Without a source the last value stays. An out-of-range source is only shown clamped, 500 as
    // 470; nothing is written back from here.
    if (getReference)
        value = clampHz (getReference());
}

void TunerComponent::ReferenceControl::changeTo (float hz)
{
    // Drag, wheel and double-click all come through here, so onChange receives a value within 390
    // to 470 Hz. It is called even when the value has not changed.
    value = clampHz (hz);
    if (onChange)
        onChange (value);
    repaint();
}

void TunerComponent::ReferenceControl::paint (juce::Graphics& g)
{
    // During a drag the control's own value is drawn, so a source that lags behind cannot pull the
    // number back.
    if (! dragging)
        refreshFromSource();

    const auto area = getLocalBounds().toFloat();
    auto textColour = referenceBlue;

    if (dragging)
    {
        g.setColour (referenceBlue);
        g.fillRoundedRectangle (area, cornerRadius);
        // The text turns white because its usual blue would vanish against the fill, which has the
        // same colour.
        textColour = juce::Colours::white;
    }
    else if (const auto mix = hoverMix (*this, "orv_refHoverMix", isMouseOver()); mix > 0.0005f)
    {
        g.setColour (referenceBlue.withAlpha (0.5f * mix));
        g.fillRoundedRectangle (area, cornerRadius);
    }

    g.setColour (textColour);
    drawFittedText (g, "A: " + juce::String (juce::roundToInt (value)) + " Hz", getLocalBounds());
}

void TunerComponent::ReferenceControl::mouseDown (const juce::MouseEvent& e)
{
    // Reads the source before the drag starts, so the drag begins at the current reference and not
    // at the last painted one.
    refreshFromSource();
    dragging = true;
    dragStartY = e.getPosition().y;
    // Each drag step is measured from this start and not from the previous step, so rounding does
    // not add up: 24 px upward from 440 gives 443 however many events it took.
    dragStartValue = value;
    repaint();
}

void TunerComponent::ReferenceControl::mouseDrag (const juce::MouseEvent& e)
{
    // 8 pixels upward raise the reference by 1 Hz.
    changeTo (dragStartValue + (float) juce::roundToInt (-(e.getPosition().y - dragStartY) * 0.125));
}

void TunerComponent::ReferenceControl::mouseUp (const juce::MouseEvent&)
{
    // Cleared before changeTo, so the next paint shows the resting look and follows the source
    // again. A plain click also reports its value through onChange.
    dragging = false;
    changeTo (value);
}

void TunerComponent::ReferenceControl::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only the direction counts: each event moves the reference by 1 Hz, however large the wheel's
    // delta.
    if (wheel.deltaY != 0.0f)
        changeTo (value + (wheel.deltaY > 0.0f ? 1.0f : -1.0f));
}

void TunerComponent::ReferenceControl::mouseDoubleClick (const juce::MouseEvent&)
{
    changeTo (defaultHz);
}

bool TunerComponent::ReferenceControl::hitTest (int x, int y)
{
    // The whole rectangle takes the mouse, including the corners outside the rounded fill.
    return getLocalBounds().contains (x, y);
}

//==============================================================================
void TunerComponent::MuteLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool highlighted, bool down)
{
    const auto on = button.getToggleState();
    const auto base = juce::Colour (on ? 0xffc1131f : 0xff383838);
    const auto hover = juce::Colour (on ? 0xffd6361f : 0xff484848);
    const auto area = button.getLocalBounds().toFloat();

    // The hover mix slides between the two shades of the current state, so toggling swaps both
    // shades at once.
    g.setColour (base.interpolatedWith (hover, hoverMix (button, "orv_muteHoverMix", highlighted)));
    g.fillRoundedRectangle (area, cornerRadius);

    const auto* flashProperty = button.getProperties().getVarPointer ("orv_muteClickFlashMix");
    // The larger value wins: a held button shows the full flash, and after release the animated
    // value fades it out.
    const auto flash = juce::jmax (flashProperty != nullptr ? (float) (double) *flashProperty : 0.0f, down ? 1.0f : 0.0f);
    if (flash > 0.0005f)
    {
        // The overlay peaks at 30 % opacity; a flash of 0.5 gives 15 %.
        g.setColour (juce::Colour (0xff7a7a7a).withAlpha (juce::jlimit (0.0f, 1.0f, 0.3f * flash)));
        g.fillRoundedRectangle (area, cornerRadius);
    }
}

void TunerComponent::MuteLNF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (juce::Colours::white);
    drawFittedText (g, button.getButtonText(), button.getLocalBounds());
}
