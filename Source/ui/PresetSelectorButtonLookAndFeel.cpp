/*
 * Paints the selector buttons in layers: a rounded fill that follows hover, a faint white overlay
 * for the toggle state, another while pressed, then the text. Component properties on each button
 * choose its rounded corners and how the toggle overlay behaves, so one shared instance can serve
 * buttons that look different. The look-and-feel itself holds no state of its own.
 */
#include "PresetSelectorButtonLookAndFeel.h"

#include "AnimationRegistries.h"
#include "Palette.h"
#include "SharedFonts.h"
#include "SharedUntilShutdown.h"

namespace
{
// A property that was not set on the component reads as the fallback.
bool flag (juce::Component& c, const char* name, bool fallback)
{
    return (bool) c.getProperties().getWithDefault (name, fallback);
}
} // namespace

void PresetSelectorButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                            bool highlighted, bool down)
{
    juce::Path shape;
    const auto bounds = button.getLocalBounds().toFloat();
    shape.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 12.0f, 12.0f,
                               flag (button, "roundTL", true), flag (button, "roundTR", true),
                               flag (button, "roundBL", true), flag (button, "roundBR", true));

    const auto enabled = button.isEnabled();
    // A disabled button asks for the resting colour even under the pointer, then drops to about
    // 70% opacity.
    auto fill = hoverInterpolatedColour (&button, enabled && (highlighted || down), Palette::controlFill, Palette::controlHoverFill);

    if (! enabled)
        fill = fill.withAlpha ((juce::uint8) 178);

    g.setColour (fill);
    g.fillPath (shape);

    // The comparison works as an exclusive or: with "invertToggleOverlay" set, the overlay shows
    // while the button is off and goes when it is on. "suppressToggleOverlay" wins over both.
    if ((button.getToggleState() != flag (button, "invertToggleOverlay", false)) && ! flag (button, "suppressToggleOverlay", false))
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (enabled ? 20 : 14)));
        g.fillPath (shape);
    }

    if (enabled && down)
    {
        // Painted over the toggle overlay, so a press still shows on a button that is already lit.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
        g.fillPath (shape);
    }
}

juce::Font PresetSelectorButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (21.0f);
}

void PresetSelectorButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    if (button.getButtonText().isEmpty())
        return;

    g.setColour (button.isEnabled() ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 89));
    // Made here directly, not through getTextButtonFont, so a new height has to be set in both
    // places.
    g.setFont (makeMontserratMediumFont (21.0f));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

PresetSelectorButtonLookAndFeel& sharedPresetSelectorButtonLookAndFeel()
{
    return SharedUntilShutdown<PresetSelectorButtonLookAndFeel>::get();
}
