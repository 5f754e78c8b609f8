/*
 * Draws a text-only toggle button whose colour is picked afresh at each paint. The off colour
 * glides to a lighter grey through the hover registry, the on state is white, and a running colour
 * flash overrides both.
 */
#include "AdvancedAmpToggleButtonLookAndFeel.h"

#include "AnimationRegistries.h"
#include "SharedFonts.h"
#include "SharedUntilShutdown.h"

juce::Font AdvancedAmpToggleButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (18.0f);
}

void AdvancedAmpToggleButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto offColour = (bool) button.getProperties().getWithDefault ("forceWhiteOffText", false)
                             ? juce::Colours::white
                             : juce::Colour (0xff6c6e6f);
    // A button with no hover entry takes its mouse-over state as the amount, so its colour jumps
    // instead of gliding.
    const auto hoverColour = hoverInterpolatedColour (&button, button.isMouseOver (true), offColour, juce::Colour (0xffb6b7b7));

    juce::Colour textColour;

    // getColourFlash writes textColour only when it returns true.
    if (! getColourFlash (&button, textColour))
        textColour = button.getToggleState() ? juce::Colours::white : hoverColour;

    g.setColour (textColour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

AdvancedAmpToggleButtonLookAndFeel& sharedAdvancedAmpToggleButtonLookAndFeel()
{
    return SharedUntilShutdown<AdvancedAmpToggleButtonLookAndFeel>::get();
}
