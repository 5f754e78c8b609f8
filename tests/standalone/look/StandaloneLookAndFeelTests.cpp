/*
 * Checks the drawing of the standalone's buttons, toggles and level meter, and the animators
 * behind their hover fades. The two halves meet in the button's properties: an animator writes a
 * hover alpha there and the look and feel reads it when it picks a fill. The colour tests
 * therefore set the properties by hand and need no mouse, while the animator tests move a manual
 * clock and call the timer callback themselves, so no real time passes. Painted results are
 * checked at single pixels, chosen clear of text and edges.
 */
#include "standalone/look/ButtonLookAndFeel.h"
#include "standalone/look/HoverAnimators.h"
#include "standalone/look/SettingsLookAndFeel.h"
#include "standalone/look/StartupButtonLookAndFeel.h"
#include "ui/UiTestSupport.h"

namespace
{
using namespace juce::gravlok_standalone;

// The fills a button blends between, shared by the tests below as the expected values.
const juce::Colour rest { 0xff2d2d2d }, hover { 0xff4c4c4c }, danger { 0xff952020 }, dangerHover { 0xffb03030 };

juce::Image paint (juce::Component& component)
{
    return uitest::snapshot (component);
}

// The inputs that decide a button's fill, and the fill they should give. The two danger flags name
// the toggle state that turns the button red.
struct ButtonCase
{
    const char* name;
    bool dangerWhenOn, dangerWhenOff, toggled;
    double dangerAlpha;   // below 0: property left out
    double hoverAlpha;
    bool enabled, down;
    juce::Colour expected;
};

class ButtonColours : public ::testing::TestWithParam<ButtonCase> {};

TEST_P (ButtonColours, FillFollowsStateHoverAndDanger)
{
    const auto& c = GetParam();
    juce::TextButton button ("X");
    button.getProperties().set ("dangerWhenOn", c.dangerWhenOn);
    button.getProperties().set ("dangerWhenOff", c.dangerWhenOff);

    // A missing property and one set to 0 mean different things: without it the flags and the
    // toggle state decide on red, while a value present decides how far the fill has faded to red.
    if (c.dangerAlpha >= 0.0)
        button.getProperties().set ("orv_danger_alpha", c.dangerAlpha);

    button.getProperties().set ("orv_hover_alpha", c.hoverAlpha);
    button.setToggleState (c.toggled, juce::dontSendNotification);
    button.setEnabled (c.enabled);

    // The second argument stays false throughout, so the hover seen here comes from
    // orv_hover_alpha alone.
    EXPECT_EQ (ButtonLookAndFeel::getFillColour (button, false, c.down).getARGB(), c.expected.getARGB()) << c.name;
}

// The REC cases set both flags, which alone would mean red in either toggle state, yet alpha 0
// gives the rest colour and 0.5 the midpoint. A disabled button ignores its hover alpha of 1 and
// keeps the rest colour at alpha 115. The pressed case starts from the hover colour, so 0x4c
// becomes 0x52.
INSTANTIATE_TEST_SUITE_P (States, ButtonColours, ::testing::Values (
    ButtonCase { "rest", false, false, false, -1.0, 0.0, true, false, rest },
    ButtonCase { "hovered", false, false, false, -1.0, 1.0, true, false, hover },
    ButtonCase { "half hovered", false, false, false, -1.0, 0.5, true, false, rest.interpolatedWith (hover, 0.5f) },
    ButtonCase { "danger when on, on", true, false, true, -1.0, 0.0, true, false, danger },
    ButtonCase { "danger when on, off", true, false, false, -1.0, 0.0, true, false, rest },
    ButtonCase { "danger when off, off, hovered", false, true, false, 1.0, 1.0, true, false, dangerHover },
    ButtonCase { "REC style with danger alpha 0", true, true, false, 0.0, 0.0, true, false, rest },
    ButtonCase { "REC style half faded", true, true, true, 0.5, 0.0, true, false, rest.interpolatedWith (danger, 0.5f) },
    ButtonCase { "disabled never hovers", false, false, false, -1.0, 1.0, false, false, rest.withAlpha ((juce::uint8) 115) },
    ButtonCase { "pressed is brightened", false, false, false, -1.0, 1.0, true, true, juce::Colour (0xff525252) }));

TEST (StandaloneButtons, PaintRoundedFillAndDimTextWhenDisabled)
{
    ButtonLookAndFeel lnf;
    juce::TextButton button ("LIVE");
    button.setLookAndFeel (&lnf);
    button.setBounds (0, 0, 112, 32);

    const auto enabled = paint (button);
    // Row 2 is above the text and column 56 is the middle of the width, so this pixel holds the
    // plain fill.
    EXPECT_EQ (enabled.getPixelAt (56, 2).getARGB(), rest.getARGB());
    EXPECT_EQ (enabled.getPixelAt (0, 0).getAlpha(), 0) << "corners are rounded";

    button.setEnabled (false);
    const auto disabled = paint (button);
    EXPECT_EQ (disabled.getPixelAt (56, 2).getAlpha(), 115);

    // A disabled button is painted translucent, so brightness is multiplied by alpha; brightness
    // alone would miss dimming done through alpha. The scanned area is the middle of the button,
    // where the text is.
    auto brightestText = [] (const juce::Image& image)
    {
        float best = 0.0f;

        for (int x = 30; x < 82; ++x)
            for (int y = 8; y < 24; ++y)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness() * image.getPixelAt (x, y).getFloatAlpha());

        return best;
    };

    EXPECT_GT (brightestText (enabled), 0.9f);
    EXPECT_LT (brightestText (disabled), 0.5f);
    uitest::writePng (enabled, "standalone-button.png");
    button.setLookAndFeel (nullptr);
}

TEST (StandaloneButtons, StartupButtonFadesTowardTheAccent)
{
    // This look and feel reads its own property, orv_startup_hover_alpha, and fades to the accent
    // rather than to the lighter grey.
    orvStandaloneStartup::StartupButtonLookAndFeel lnf;
    juce::TextButton button ("OK");
    button.setLookAndFeel (&lnf);
    button.setBounds (0, 0, 128, 32);

    button.getProperties().set ("orv_startup_hover_alpha", 0.0);
    EXPECT_EQ (paint (button).getPixelAt (64, 3).getARGB(), rest.getARGB());
    button.getProperties().set ("orv_startup_hover_alpha", 1.0);
    EXPECT_EQ (paint (button).getPixelAt (64, 3).getARGB(), 0xffd368acu);
    button.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (LevelMeter, SegmentsLightWithTheLevelAndTheLastIsRed)
{
    struct Case { float level; int lit; };

    // The results match the level times seven, rounded and held within 0 to 7: 0.07 gives 0.49 and
    // no segment, 0.08 gives 0.56 and one, 0.5 gives 3.5 and four.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.07f, 0 }, Case { 0.08f, 1 }, Case { 0.5f, 4 }, Case { 1.0f, 7 }, Case { 3.0f, 7 }, Case { -1.0f, 0 } })
        EXPECT_EQ (SettingsLookAndFeel::litMeterSegments (c.level), c.lit) << c.level;

    SettingsLookAndFeel lnf;
    juce::Image image (juce::Image::ARGB, 110, 24, true);
    {
        juce::Graphics g (image);
        lnf.drawLevelMeter (g, 110, 24, 1.0f);
    }

    const auto first = SettingsLookAndFeel::meterSegmentBounds (0, 110, 24);
    const auto last = SettingsLookAndFeel::meterSegmentBounds (6, 110, 24);
    // One pixel is left free at each side and six gaps of 5 separate the seven segments, so each
    // is 78 / 7, about 11.14 wide, and the last starts at about 97.86.
    EXPECT_FLOAT_EQ (first.getWidth(), (108.0f - 30.0f) / 7.0f);
    EXPECT_FLOAT_EQ (last.getX(), 1.0f + 6.0f * (first.getWidth() + 5.0f));
    EXPECT_EQ (image.getPixelAt ((int) first.getCentreX(), 12).getARGB(), 0xffe6e7e8u);
    EXPECT_EQ (image.getPixelAt ((int) last.getCentreX(), 12).getARGB(), 0xff952020u);
    EXPECT_EQ (image.getPixelAt ((int) first.getRight() + 2, 12).getAlpha(), 0) << "gap between segments";

    juce::Image half (juce::Image::ARGB, 110, 24, true);
    {
        juce::Graphics g (half);
        lnf.drawLevelMeter (g, 110, 24, 0.5f);
    }

    // Half level lights four segments, so index 3 is the last lit one and index 4 shows the unlit
    // colour.
    EXPECT_EQ (half.getPixelAt ((int) SettingsLookAndFeel::meterSegmentBounds (3, 110, 24).getCentreX(), 12).getARGB(), 0xffe6e7e8u);
    EXPECT_EQ (half.getPixelAt ((int) SettingsLookAndFeel::meterSegmentBounds (4, 110, 24).getCentreX(), 12).getARGB(), 0xff282828u);
}

TEST (SettingsToggles, NarrowToggleIsAllBoxAndOnIsAccent)
{
    SettingsLookAndFeel lnf;
    juce::ToggleButton toggle ("In 1");
    toggle.setLookAndFeel (&lnf);
    // At 20 pixels there is no room for text beside the box. The middle shows the accent of the on
    // state, and a pixel near the left edge the dark box around it.
    toggle.setBounds (0, 0, 20, 24);
    toggle.setToggleState (true, juce::dontSendNotification);

    const auto image = paint (toggle);
    EXPECT_EQ (image.getPixelAt (10, 12).getARGB(), 0xffd368acu);
    EXPECT_EQ (image.getPixelAt (2, 12).getARGB(), 0xff282828u);

    toggle.setBounds (0, 0, 144, 24);
    const auto wide = paint (toggle);
    EXPECT_EQ (wide.getPixelAt (23, 12).getAlpha(), 0) << "the box is 24 wide, the text starts after it";
    toggle.setLookAndFeel (nullptr);
}

//==============================================================================
class HoverAnimators : public uitest::ManualClockTest {};

// The values imply that a fade takes 150 ms whatever its distance: 75 ms from 0 to 1 reaches 0.5,
// and 75 ms from 0.5 to 0 reaches 0.25.
TEST_F (HoverAnimators, InstallOnceAndFadeLinearlyFromWhereItIs)
{
    juce::TextButton button;
    installStandaloneHoverAnimator (button);
    auto* animator = findStandaloneHoverAnimator (button);
    ASSERT_NE (animator, nullptr);
    // A second install has to keep the first animator, or two would write the same property.
    installStandaloneHoverAnimator (button);
    EXPECT_EQ (findStandaloneHoverAnimator (button), animator);
    EXPECT_EQ ((double) button.getProperties()["orv_hover_alpha"], 0.0);

    animator->fadeTo (1.0f);
    advance (75);
    animator->timerCallback();
    EXPECT_NEAR (getStandaloneHoverAlpha (button, false), 0.5f, 1.0e-4f);

    animator->fadeTo (0.0f);   // leaving half-way fades out from 0.5, not from 1
    advance (75);
    animator->timerCallback();
    EXPECT_NEAR (getStandaloneHoverAlpha (button, false), 0.25f, 1.0e-4f);
    // This passes the end of the fade, 175 of 150 ms, so the alpha has to stop at exactly 0 and
    // the timer has to stop with it.
    advance (100);
    animator->timerCallback();
    EXPECT_EQ (getStandaloneHoverAlpha (button, false), 0.0f);
    EXPECT_FALSE (animator->isTimerRunning());

    // Both sources of hover, the property and the argument, say hovered here, and being disabled
    // overrules them.
    button.setEnabled (false);
    button.getProperties().set ("orv_hover_alpha", 1.0);
    EXPECT_EQ (getStandaloneHoverAlpha (button, true), 0.0f) << "a disabled button never hovers";
}

TEST_F (HoverAnimators, StartupAnimatorEasesInAndOut)
{
    juce::TextButton button;
    orvStandaloneStartup::installStartupHoverAnimator (button);
    auto* animator = orvStandaloneStartup::findStartupHoverAnimator (button);
    ASSERT_NE (animator, nullptr);
    EXPECT_EQ (findStandaloneHoverAnimator (button), nullptr) << "the two kinds are separate";

    animator->fadeTo (1.0f);
    // After 30 of 150 ms the linear position is 0.2, which smoothstep turns into 0.04 * (3 - 0.4)
    // = 0.104.
    advance (30);
    animator->timerCallback();
    EXPECT_NEAR (orvStandaloneStartup::getStartupHoverAlpha (button), 0.104f, 1.0e-4f);   // smoothstep (0.2)
    advance (HoverAnimator::fadeMs);
    animator->timerCallback();
    EXPECT_EQ (orvStandaloneStartup::getStartupHoverAlpha (button), 1.0f);
}

// A button without an animator has no alpha property, so the highlighted state passed in decides:
// full hover or none, with no fade.
TEST_F (HoverAnimators, MissingPropertyFallsBack)
{
    juce::TextButton button;
    EXPECT_EQ (getStandaloneHoverAlpha (button, true), 1.0f);
    EXPECT_EQ (getStandaloneHoverAlpha (button, false), 0.0f);
}
} // namespace
