/*
 * Pins the default colours, sizes and timings of the preset style, the card style derived from an
 * accent colour, and two stroked icons, then exercises the hover fader. A fader is installed on a
 * component and looked up through it, and the component's hoverAlpha property carries the amount
 * that getHoverAlpha reads. setForced chooses the direction of the fade; step moves it on, called
 * by hand in some tests and left to the running message loop in another.
 */
#include "ui/HoverFader.h"
#include "ui/PresetCardStyle.h"
#include "ui/PresetStyle.h"
#include "ui/UiTestSupport.h"

using namespace orvane::presets;

TEST (PresetStyle, Defaults)
{
    const PresetStyle style;
    EXPECT_EQ (style.backgroundColour.getARGB(), 0xff383838u);
    EXPECT_EQ (style.textColour.getARGB(), 0xfff2f0e9u);
    EXPECT_EQ (style.accentColour.getARGB(), 0xff4c4c4cu);
    EXPECT_EQ (style.selectedRowColour.getARGB(), 0xff1c1c1cu);
    EXPECT_EQ (style.hoverRowColour.getARGB(), 0xff8e8e8eu);
    EXPECT_EQ (style.separatorColour.getARGB(), 0xff000000u);
    EXPECT_EQ (style.extraColour5.getARGB(), 0xffffffffu);
    EXPECT_EQ (style.rowHeight, 28);
    EXPECT_EQ (style.maxVisibleRows, 15);
    EXPECT_EQ (style.menuReopenDelayMs, 220);
    EXPECT_FLOAT_EQ (style.flashAlpha, 0.4f);
    EXPECT_EQ (style.flashInMs, 50);
    EXPECT_EQ (style.flashOutMs, 300);
    EXPECT_FLOAT_EQ (style.cornerRadius, 12.0f);
}

TEST (PresetCardStyle, AccentCardOfTheEditorsAccent)
{
    const auto style = makeAccentCardStyle (juce::Colour (0xff4c4c4c));
    // The top byte is the alpha. Around the accent's 0x4c the fill runs from a lighter 0x64 at the
    // top to a darker 0x3d at the bottom, both slightly transparent.
    const std::pair<juce::Colour, juce::uint32> expected[] = {
        { style.shadow1Colour, 0x4c000000 }, { style.shadow2Colour, 0x246e6e6e }, { style.fillTop, 0xe6646464 },
        { style.fillBottom, 0xd63d3d3d },    { style.outlineColour, 0x2effffff }, { style.topHighlight, 0x08ffffff },
        { style.bottomShade, 0x2e000000 },
    };

    for (const auto& [colour, argb] : expected)
        EXPECT_EQ (colour.getARGB(), argb) << std::hex << argb;

    EXPECT_EQ (style.shadow1Blur, 36);
    EXPECT_EQ (style.shadow2Blur, 24);
    EXPECT_FLOAT_EQ (style.shadow1OffsetY, 10.0f);
    EXPECT_FLOAT_EQ (style.shadow2Spread, 2.0f);
    EXPECT_FLOAT_EQ (style.cornerRadius, 18.0f);
}

TEST (PresetCardStyle, TickAndFolderStrokeWhite)
{
    // Two cells of 20 by 20 side by side: the tick takes x from 0 to 19 and the folder from 20 to
    // 39, so x = 30 is the middle of the folder.
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (image);
        drawTickMark (g, { 0.0f, 0.0f, 20.0f, 20.0f });
        drawFolderIcon (g, { 20.0f, 0.0f, 20.0f, 20.0f }, 2.0f);
    }

    EXPECT_GT (image.getPixelAt (8, 16).getAlpha(), 128);  // the tick's lowest point
    EXPECT_GT (image.getPixelAt (30, 19).getAlpha(), 128); // the folder's bottom edge
    EXPECT_EQ (image.getPixelAt (30, 12).getAlpha(), 0);   // outline only, nothing filled
}

namespace
{
class HoverFaders : public ::testing::Test
{
protected:
    void SetUp() override { component.setSize (50, 50); }
    juce::Component component;
};
} // namespace

TEST_F (HoverFaders, InstallOnceAndReadTheAlpha)
{
    // With no fader installed, the flag passed in decides: true reads as 1 and false as 0.
    EXPECT_FLOAT_EQ (getHoverAlpha (component, true), 1.0f);
    EXPECT_FLOAT_EQ (getHoverAlpha (component, false), 0.0f);
    EXPECT_EQ (findHoverFader (component), nullptr);

    installHoverFader (component);
    auto* fader = findHoverFader (component);
    ASSERT_NE (fader, nullptr);
    // Once a fader is installed its own amount counts, so the same true now reads as 0.
    EXPECT_FLOAT_EQ (getHoverAlpha (component, true), 0.0f);

    component.getProperties().set ("hoverAlpha", 0.5);
    // A second install must keep the existing fader and the amount it has reached, or a fade under
    // way would jump.
    installHoverFader (component);
    EXPECT_EQ (findHoverFader (component), fader);
    EXPECT_FLOAT_EQ (getHoverAlpha (component, true), 0.5f);

    // Amounts outside 0 to 1 are clamped on reading: 3 reads as 1 and -2 as 0.
    for (const auto& [written, read] : { std::pair { 3.0, 1.0f }, std::pair { -2.0, 0.0f } })
    {
        component.getProperties().set ("hoverAlpha", written);
        EXPECT_FLOAT_EQ (getHoverAlpha (component, false), read);
    }
}

TEST_F (HoverFaders, ForcedRisesByNinthsToOneThenFallsToZero)
{
    installHoverFader (component);
    auto* fader = findHoverFader (component);
    fader->setForced (true);

    for (int i = 1; i <= 9; ++i)
    {
        fader->step();
        // After three steps the amount is about 0.333. Ninths summed in float need not reach
        // exactly 1, hence the tolerance here and the exact comparison only after one more step.
        EXPECT_NEAR (getHoverAlpha (component, false), juce::jmin (1.0f, (float) i / 9.0f), 1.0e-5f) << i;
    }

    fader->step(); // settles
    EXPECT_EQ (getHoverAlpha (component, false), 1.0f);

    fader->setForced (false);

    // Ten steps, as many as the rise took with its settling step, must be enough to land on
    // exactly 0.
    for (int i = 0; i < 10; ++i)
        fader->step();

    EXPECT_EQ (getHoverAlpha (component, false), 0.0f);
}

TEST_F (HoverFaders, TimerRunsOnlyWhileFading)
{
    installHoverFader (component);
    findHoverFader (component)->setForced (true);
    // Nothing calls step here, so the amount can reach 1 only through the fader's own timer while
    // messages are pumped.
    EXPECT_TRUE (uitest::pumpUntil ([this] { return getHoverAlpha (component, false) == 1.0f; }));
}

TEST_F (HoverFaders, DiesWithTheComponent)
{
    auto owned = std::make_unique<juce::Component>();
    installHoverFader (*owned);
    // This counted reference keeps the fader alive after its component is gone, so step can still
    // be called on it.
    HoverFader::Ptr keep (findHoverFader (*owned));
    keep->setForced (true);
    owned.reset();
    keep->step(); // the target is gone: the fader stops quietly
    // Only keep still holds the fader: the component's own reference went with it.
    EXPECT_EQ (keep->getReferenceCount(), 1);
}
