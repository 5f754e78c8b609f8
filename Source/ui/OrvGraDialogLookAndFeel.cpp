/*
 * Styles the parts of a dialog: slim scroll bars, rounded text editors, popup menu rows and
 * Medium-weight fonts. The editor's background and outline are separate calls that share a corner
 * radius of 12, so the two must change together. One shared instance is handed out by
 * sharedDialogLookAndFeel.
 */
#include "OrvGraDialogLookAndFeel.h"

#include "SharedFonts.h"
#include "SharedUntilShutdown.h"

void OrvGraDialogLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                             bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    // Adds no visible colour, so the track stays clear and only the thumb shows.
    g.fillAll (juce::Colours::transparentBlack);

    if (thumbSize <= 0)
        return;

    // The start and size of the thumb run along the scrolling direction; across it the thumb fills
    // the bar.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    // Takes 2 pixels off each side, so a thumb of 10 by 40 is drawn as 6 by 36; the lower limit
    // keeps a very small one from going negative.
    const auto shrunk = juce::Rectangle<int> (thumb.getX() + 2, thumb.getY() + 2,
                                              juce::jmax (0, thumb.getWidth() - 4), juce::jmax (0, thumb.getHeight() - 4));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (shrunk.toFloat(), 3.0f);
}

juce::Font OrvGraDialogLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (16.0f);
}

void OrvGraDialogLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 12.0f);
}

void OrvGraDialogLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor.
    if (! editor.hasKeyboardFocus (true))
        return;

    juce::Path outline;
    // The path lies half a pixel inside the edge, so of the 2-pixel stroke 1.5 pixels fall within
    // the editor's bounds.
    outline.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 12.0f);
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void OrvGraDialogLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                         int& idealWidth, int& idealHeight)
{
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    // Only the width from the base class is kept; the height is fixed whatever standard height the
    // menu asks for.
    idealHeight = isSeparator ? 10 : 28;
}

juce::Font OrvGraDialogLookAndFeel::getPopupMenuFont()
{
    return makeMontserratMediumFont (18.0f);
}

juce::Font OrvGraDialogLookAndFeel::getLabelFont (juce::Label&)
{
    // Ignores the font set on the label, so labels under this look all use the same 16-point face.
    return makeMontserratMediumFont (16.0f);
}

OrvGraDialogLookAndFeel& sharedDialogLookAndFeel()
{
    return SharedUntilShutdown<OrvGraDialogLookAndFeel>::get();
}
