/*
 * Paints rounded text buttons whose fill is blended from palette colours by the button's
 * properties, toggle state, hover and press. drawButtonBackground ignores the colour it is handed
 * and asks getFillColour, which can also be called without drawing.
 */
#include "standalone/look/ButtonLookAndFeel.h"

#include "standalone/look/HoverAnimators.h"
#include "standalone/look/StandalonePalette.h"

namespace juce::gravlok_standalone
{
namespace
{
// A button with both properties set shows danger in either toggle state, one with neither in none.
bool showsDanger (const Button& button)
{
    const auto& props = button.getProperties();
    const auto on = button.getToggleState();
    return ((bool) props.getWithDefault ("dangerWhenOn", false) && on)
        || ((bool) props.getWithDefault ("dangerWhenOff", false) && ! on);
}
} // namespace

ButtonLookAndFeel::ButtonLookAndFeel()
{
    setColour (TextButton::textColourOffId, StandalonePalette::white);
    setColour (TextButton::textColourOnId, StandalonePalette::white);
}

Colour ButtonLookAndFeel::getFillColour (const Button& button, bool highlighted, bool down)
{
    auto base = StandalonePalette::buttonFill;
    auto hover = StandalonePalette::hoverFill;

    if (showsDanger (button))
    {
        // Without the property the danger colours apply in full. At 0.5 the resting and the hover
        // fill both stand halfway to theirs, so the two move together.
        const auto d = jlimit (0.0f, 1.0f, (float) (double) button.getProperties().getWithDefault ("orv_danger_alpha", 1.0));
        base = base.interpolatedWith (StandalonePalette::dangerFill, d);
        hover = hover.interpolatedWith (StandalonePalette::dangerHoverFill, d);
    }

    // A press counts as hovering here, and the brightening below comes on top of that blend.
    auto c = base.interpolatedWith (hover, getStandaloneHoverAlpha (button, highlighted || down));

    if (down)
        c = c.brighter (0.04f);

    return c.withAlpha (button.isEnabled() ? (uint8) 255 : StandalonePalette::disabledFillAlpha);
}

void ButtonLookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour&, bool highlighted, bool down)
{
    g.setColour (getFillColour (button, highlighted, down));
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 12.0f);
}

void ButtonLookAndFeel::drawButtonText (Graphics& g, TextButton& button, bool, bool)
{
    g.setColour (StandalonePalette::white.withAlpha (button.isEnabled() ? (uint8) 255 : StandalonePalette::disabledTextAlpha));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), Justification::centred, false);
}
} // namespace juce::gravlok_standalone
