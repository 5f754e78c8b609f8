/*
 * Paints a button that has no background until it is hovered or pressed. A press gives a solid,
 * slightly brighter fill at once, while hover fades the fill in through its alpha. The text is
 * drawn separately, and one shared instance serves the buttons that use it.
 */
#include "RandoButtonLookAndFeel.h"

#include "AnimationRegistries.h"
#include "Palette.h"
#include "SharedFonts.h"
#include "SharedUntilShutdown.h"

void RandoButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                   bool highlighted, bool down)
{
    if (! button.isEnabled() || ! (highlighted || down))
        return;

    juce::Colour fill;

    if (down)
    {
        fill = Palette::controlHoverFill.brighter (0.05f);
    }
    else
    {
        // Reached only for an enabled, hovered button that is not pressed. The amount becomes the
        // alpha: 0.5 gives 128, and 1 or more gives 255.
        const auto h = getHoverAmount (&button, true);

        if (h <= 0.0f)
            return;

        fill = Palette::controlHoverFill.withAlpha ((juce::uint8) (h >= 1.0f ? 255 : juce::roundToInt (h * 255.0f)));
    }

    g.setColour (fill);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 12.0f);
}

juce::Font RandoButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (18.0f);
}

void RandoButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // The "on" text colour marks a press here, not the toggle state.
    g.setColour (button.findColour (down ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

RandoButtonLookAndFeel& sharedRandoButtonLookAndFeel()
{
    return SharedUntilShutdown<RandoButtonLookAndFeel>::get();
}
