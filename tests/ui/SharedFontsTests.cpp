/*
 * Checks the shared font makers, the palette and the look-and-feel that uses the same typefaces.
 * The FontMakers tests run once for each row of fontCases, which pairs a maker with the accessor
 * of its typeface. That accessor returns a reference to the shared slot itself, so
 * ScopedMissingTypeface can empty the slot for one test and fill it again. Typefaces are compared
 * by pointer, so a match means the same loaded face.
 */
#include "ui/OrvGlobalLNF.h"
#include "ui/Palette.h"
#include "ui/SharedFonts.h"

#include <gtest/gtest.h>

namespace
{
struct FontCase
{
    const char* name;
    juce::Font (*make) (float);
    juce::Typeface::Ptr& (*typeface)();
    // What isBold must report for the font made, with the embedded typeface and with the fallback
    // alike.
    bool bold;
};

const FontCase fontCases[] = {
    { "MontserratMedium", makeMontserratMediumFont, getMontserratMediumTypeface, false },
    { "MontserratLight", makeMontserratLightFont, getMontserratLightTypeface, false },
    { "MontserratBold", makeMontserratBoldFont, getMontserratBoldTypeface, true },
    { "Jost", makeJostFont, getJostTypeface, false },
};

class FontMakers : public ::testing::TestWithParam<FontCase> {};

// Swaps a shared typeface out for the length of a test.
struct ScopedMissingTypeface
{
    // The typeface is saved before the body clears the slot; the other order would save null and
    // lose it.
    explicit ScopedMissingTypeface (juce::Typeface::Ptr& slot) : slot (slot), saved (slot) { slot = nullptr; }
    // Runs however the test ends, so later tests find the typeface in its slot again.
    ~ScopedMissingTypeface() { slot = saved; }
    juce::Typeface::Ptr& slot;
    // Holds a reference of its own, which keeps the typeface alive while the slot is empty.
    juce::Typeface::Ptr saved;
};
} // namespace

TEST_P (FontMakers, CarryTheEmbeddedTypefaceAtThePixelHeight)
{
    const auto& c = GetParam();
    // Stops here when the typeface is absent, because the maker would then fall back to the
    // default face and the checks below would mislead.
    ASSERT_NE (c.typeface(), nullptr) << "embedded font missing";

    for (const auto height : { 9.0f, 16.0f, 21.0f })
    {
        const auto font = c.make (height);
        EXPECT_EQ (font.getTypefacePtr(), c.typeface());
        EXPECT_FLOAT_EQ (font.getHeight(), height);
        EXPECT_EQ (font.isBold(), c.bold);
    }
}

TEST_P (FontMakers, FallBackToTheDefaultSansSerifWhenTheTypefaceIsMissing)
{
    const auto& c = GetParam();
    // Must come before the maker is called and stay in scope until the end, since the maker looks
    // at the slot when it runs.
    const ScopedMissingTypeface missing (c.typeface());
    const auto font = c.make (17.0f);

    // The fallback changes the face only: the height and the bold flag still have to match the
    // request.
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
    EXPECT_EQ (font.isBold(), c.bold);
}

// GoogleTest adds the returned text to the test's name, so each row's name must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (AllFour, FontMakers, ::testing::ValuesIn (fontCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (SharedFonts, TypefacesAreMadeOnce)
{
    EXPECT_EQ (getMontserratMediumTypeface().get(), getMontserratMediumTypeface().get());
    // Guards against two accessors sharing one slot.
    EXPECT_NE (getMontserratMediumTypeface().get(), getMontserratBoldTypeface().get());
}

TEST (Palette, SharedColours)
{
    EXPECT_EQ (Palette::controlFill.getARGB(), 0xff383838u);
    EXPECT_EQ (Palette::controlHoverFill.getARGB(), 0xff4c4c4cu);
    EXPECT_EQ (Palette::flashFill.getARGB(), 0xff7a7a7au);
    EXPECT_EQ (Palette::trackFill.getARGB(), 0xff2d2d2du);
    // brighter moves each channel towards 255: 255 - (255 - 76) / 1.05 is about 84.5, cut to 84,
    // which is 0x54.
    EXPECT_EQ (Palette::controlHoverFill.brighter (0.05f).getARGB(), 0xff545454u); // the pressed fill
}

TEST (OrvGlobalLNF, SetsItsColours)
{
    orvane::presets::OrvGlobalLNF lnf;
    // A leading 00 is a fully transparent colour, so the outline of an unfocused editor and the
    // button fill stay invisible, while the focused outline is opaque white.
    const std::pair<int, juce::uint32> expected[] = {
        { juce::PopupMenu::backgroundColourId, 0xff4c4c4c },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff1c1c1c },
        { juce::PopupMenu::textColourId, 0xfff2f0e9 },
        { juce::TextEditor::backgroundColourId, 0xff2d2d2d },
        { juce::TextEditor::textColourId, 0xfff2f0e9 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0xffffffff },
        { juce::TextButton::buttonColourId, 0x00000000 },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::TextButton::textColourOffId, 0xffffffff },
    };

    for (const auto& [id, argb] : expected)
        EXPECT_EQ (lnf.findColour (id).getARGB(), argb) << std::hex << id;
}

TEST (OrvGlobalLNF, MapsFontsOntoTheBuiltInFaces)
{
    orvane::presets::OrvGlobalLNF lnf;
    struct Case { juce::Font font; juce::Typeface::Ptr expected; };
    // Bold wins over the name, so bold Montserrat Light gets the bold face. A plain font with an
    // unknown name gets Medium, and fonts from the makers keep the typeface they carry.
    const Case cases[] = {
        { juce::Font ("Some Face", 14.0f, juce::Font::plain), getMontserratMediumTypeface() },
        { juce::Font ("Montserrat Light", 14.0f, juce::Font::plain), getMontserratLightTypeface() },
        { juce::Font ("Some Face", 14.0f, juce::Font::bold), getMontserratBoldTypeface() },
        { juce::Font ("Montserrat Light", 14.0f, juce::Font::bold), getMontserratBoldTypeface() },
        { makeJostFont (12.0f), getJostTypeface() },
        { makeMontserratLightFont (12.0f), getMontserratLightTypeface() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lnf.getTypefaceForFont (c.font), c.expected) << c.font.getTypefaceName();
}

TEST (OrvGlobalLNF, FontsOfButtonsMenusAndLabels)
{
    orvane::presets::OrvGlobalLNF lnf;
    juce::TextButton button;
    juce::Label label;
    label.setFont (makeJostFont (13.0f));

    const auto buttonFont = lnf.getTextButtonFont (button, 30);
    EXPECT_EQ (buttonFont.getTypefacePtr(), getMontserratMediumTypeface());
    EXPECT_FLOAT_EQ (buttonFont.getHeight(), 15.0f);

    const auto menuFont = lnf.getPopupMenuFont();
    EXPECT_EQ (menuFont.getTypefacePtr(), getMontserratLightTypeface());
    EXPECT_FLOAT_EQ (menuFont.getHeight(), 21.0f);

    // The label keeps the font it was given, unlike under the dialog look-and-feel, which puts its
    // own in place.
    EXPECT_EQ (lnf.getLabelFont (label), label.getFont());
}
