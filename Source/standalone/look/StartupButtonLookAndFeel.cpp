/*
 * Paints a text button whose fill follows the hover amount stored by the startup hover animator,
 * or the plain mouse state where none is installed.
 */
#include "standalone/look/StartupButtonLookAndFeel.h"

#include "standalone/look/HoverAnimators.h"
#include "standalone/look/StandalonePalette.h"
#include "ui/SharedFonts.h"

namespace orvStandaloneStartup
{
namespace palette = juce::gravlok_standalone::StandalonePalette;

void StartupButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                     bool, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (palette::buttonFill.interpolatedWith (palette::accent, getStartupHoverAlpha (button)));
    g.fillRoundedRectangle (bounds, 12.0f);

    // The half-transparent white goes over the fill, so a press shows at any stage of the fade. It
    // must come before the text, which is drawn by a separate call.
    if (down)
    {
        g.setColour (juce::Colour (0x80ffffff));
        g.fillRoundedRectangle (bounds, 12.0f);
    }
}

void StartupButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (palette::white);
    // Going through the virtual method keeps the drawn font the same as the one reported to
    // callers that ask for it.
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

juce::Font StartupButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (16.0f);
}
} // namespace orvStandaloneStartup
