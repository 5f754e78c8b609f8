/*
 * Paints the parts of a cabinet strip (combo box, arrow buttons, toggle and scrollbar) in one flat
 * style. The clickable parts first enrol themselves for hover tracking, then take their fill from
 * fillFor, which combines the registry's hover amount with the pressed state and the owner's open
 * menu. The combo box also reads the owner's scan counters, so a running scan replaces the choice
 * with a progress text. The owner is held weakly and tested before use, so painting still works
 * once it is gone.
 */
#include "views/CabSelectorLookAndFeel.h"

#include "ui/AnimationRegistries.h"
#include "ui/Palette.h"
#include "ui/SharedFonts.h"
#include "views/ParameterLabelButton.h"

namespace
{
// Runs on every paint of a control, so a property on the component marks the first call and later
// ones return before registering again.
void installHover (juce::Component& component)
{
    static const juce::Identifier installed ("orvane_hoverFaderInstalled");

    if (component.getProperties().contains (installed))
        return;

    registerHover (&component, false);
    component.getProperties().set (installed, true);
}
} // namespace

CabSelector::CabSelectorLookAndFeel::CabSelectorLookAndFeel (CabSelector& ownerToUse)
    : owner (&ownerToUse)
{
}

juce::Colour CabSelector::CabSelectorLookAndFeel::fillColour (float hoverAmount, bool down)
{
    return ParameterLabelButton::fillColour (hoverAmount, down);
}

juce::Colour CabSelector::CabSelectorLookAndFeel::fillFor (juce::Component& component, bool hovered, bool down)
{
    // A press or an open menu counts as hovering, so the fill holds when the pointer leaves the
    // part.
    const auto menuOpen = owner != nullptr && owner->isMenuOpen();
    return fillColour (getHoverAmount (&component, hovered || down || menuOpen), down);
}

void CabSelector::CabSelectorLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                                        juce::ComboBox& box)
{
    installHover (box);

    // The pressed state comes from the live mouse buttons, not from the unnamed argument; passing
    // true to isMouseOver includes the box's child label.
    const auto down = box.isMouseOver (true) && juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    g.setColour (fillFor (box, box.isMouseOver (true), down));
    g.fillRect (0, 0, width, height);

    auto text = box.getText();

    // With no text set, the selected item's name stands in; with no selection either, the index is
    // -1 and the text stays empty.
    if (text.isEmpty())
        text = box.getItemText (box.indexOfItemId (box.getSelectedId()));

    // A count of 0 leaves the choice on show; file 3 of 12 reads "Loading 3 / 12".
    if (owner != nullptr && owner->scanProgressShown && owner->scanFileCount > 0)
        text = "Loading " + juce::String (owner->scanFileNumber) + " / " + juce::String (owner->scanFileCount);

    g.setColour (juce::Colours::white);
    g.setFont (makeMontserratMediumFont (18.0f));
    // The 10 pixel inset would give a negative size in a box under 20 pixels, so it is held at 0.
    g.drawText (text, juce::Rectangle<int> (10, 10, juce::jmax (0, width - 20), juce::jmax (0, height - 20)),
                juce::Justification::centredLeft, true);
}

juce::Font CabSelector::CabSelectorLookAndFeel::getComboBoxFont (juce::ComboBox&) { return makeMontserratMediumFont (18.0f); }
juce::Font CabSelector::CabSelectorLookAndFeel::getPopupMenuFont()                { return makeMontserratMediumFont (18.0f); }
juce::Font CabSelector::CabSelectorLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return makeMontserratMediumFont (21.0f); }

void CabSelector::CabSelectorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                                bool highlighted, bool down)
{
    installHover (button);

    // The flags run top left, top right, bottom left, bottom right: "<" rounds both left corners,
    // ">" both right ones, and another caption gets square corners.
    const auto text = button.getButtonText().trim();
    const auto left = text == "<", right = text == ">";
    juce::Path shape;
    shape.addRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 12.0f, 12.0f,
                               left, right, left, right);

    g.setColour (fillFor (button, highlighted, down));
    g.fillPath (shape);
}

void CabSelector::CabSelectorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (juce::Colours::white);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void CabSelector::CabSelectorLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    installHover (button);

    g.setColour (fillFor (button, highlighted, down));
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 12.0f);

    const auto on = button.getToggleState();
    g.setColour (on ? juce::Colours::white : juce::Colour (0xffd90429));
    g.setFont (makeMontserratMediumFont (21.0f));
    g.drawText (on ? "ON" : "OFF", button.getLocalBounds(), juce::Justification::centred, true);
}

void CabSelector::CabSelectorLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour (Palette::controlFill);
    g.fillRoundedRectangle ((float) x, (float) y, (float) width, (float) height, 3.0f);

    // Without a thumb to show, only the track is drawn.
    if (thumbSize <= 0)
        return;

    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (thumb.reduced (2).toFloat(), 3.0f);
}
