/*
 * Supplies default colours for menus, text editors and text buttons, and decides which built-in
 * face stands in for a font. Button and popup menu fonts come ready-made from the shared font
 * helpers, while getTypefaceForFont handles the fonts the framework has to resolve.
 */
#include "OrvGlobalLNF.h"

#include "SharedFonts.h"

namespace orvane::presets
{
OrvGlobalLNF::OrvGlobalLNF()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff4c4c4c));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff1c1c1c));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xfff2f0e9));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2d2d2d));
    setColour (juce::TextEditor::textColourId, juce::Colour (0xfff2f0e9));
    // Fully transparent, so an editor shows no outline until it has focus, when the white of the
    // next colour is used.
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffffff));
    // Transparent, so a text button shows whatever lies behind it.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
}

// After an exact match fails, picks by weight: bold, then a name containing "Light", then Medium.
// A face that is not available is passed over, so the framework's own choice is reached only when
// Medium is missing.
juce::Typeface::Ptr OrvGlobalLNF::getTypefaceForFont (const juce::Font& font)
{
    // The framework asks only for fonts that lost (or never had) their typeface; one whose name
    // and style still match a built-in face gets that face back.
    for (auto* typeface : { getMontserratMediumTypeface().get(), getMontserratLightTypeface().get(),
                            getMontserratBoldTypeface().get(), getJostTypeface().get() })
        if (typeface != nullptr && typeface->getName() == font.getTypefaceName()
            && typeface->getStyle() == font.getTypefaceStyle())
            return typeface;

    // Tested before the name, so a bold font with "Light" in its name gets the bold face.
    if (font.isBold() && getMontserratBoldTypeface() != nullptr)
        return getMontserratBoldTypeface();

    if (font.getTypefaceName().contains ("Light") && getMontserratLightTypeface() != nullptr)
        return getMontserratLightTypeface();

    if (getMontserratMediumTypeface() != nullptr)
        return getMontserratMediumTypeface();

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font OrvGlobalLNF::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (15.0f);
}

juce::Font OrvGlobalLNF::getPopupMenuFont()
{
    return makeMontserratLightFont (21.0f);
}

juce::Font OrvGlobalLNF::getLabelFont (juce::Label& label)
{
    // Keeps the font set on each label, size included, in place of one common font.
    return label.getFont();
}
} // namespace orvane::presets
