/*
 * Paints buttons and a rotary knob through the look-and-feels into off-screen images, then judges
 * single pixels, blankness or the fonts they hand out. For buttons, paintButton calls the drawing
 * methods directly, so each case chooses the highlighted and down flags itself, whatever the mouse
 * does. What the drawing reads from elsewhere is prepared on the button first: its toggle and
 * enabled states, its named properties and its entry in the hover registry.
 */
#include "ui/AdvancedAmpToggleButtonLookAndFeel.h"
#include "ui/MasterKnobLookAndFeel.h"
#include "ui/NoDrawLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/PresetBarLNF.h"
#include "ui/PresetSelectorButtonLookAndFeel.h"
#include "ui/RandoButtonLookAndFeel.h"
#include "ui/SharedFonts.h"
#include "UiTestSupport.h"

namespace
{
// Paints a button through a look-and-feel and resets it afterwards, as every user must.
juce::Image paintButton (juce::Button& button, juce::LookAndFeel& lookAndFeel, bool highlighted, bool down)
{
    button.setLookAndFeel (&lookAndFeel);
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    {
        juce::Graphics g (image);
        // The selector and Rando tests expect greys, so this red would show up if either look
        // filled with the colour it is handed.
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);

        // drawButtonText accepts only a TextButton; another kind of button gets its background
        // alone.
        if (auto* text = dynamic_cast<juce::TextButton*> (&button))
            lookAndFeel.drawButtonText (g, *text, highlighted, down);
    }
    // JUCE asserts in debug builds when a LookAndFeel is destroyed while a component still refers
    // to it.
    button.setLookAndFeel (nullptr);
    return image;
}

// Even the faintest pixel counts as drawn, since the test is for an alpha other than 0; an image
// without pixels counts as empty.
bool isEmpty (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}
} // namespace

TEST (LookAndFeelFamily, SharedInstancesAreMadeOnce)
{
    // Comparing addresses shows that two calls hand out the same object, not two equal ones.
    EXPECT_EQ (&sharedNoDrawLookAndFeel(), &sharedNoDrawLookAndFeel());
    EXPECT_EQ (&sharedRandoButtonLookAndFeel(), &sharedRandoButtonLookAndFeel());
    EXPECT_EQ (&sharedPresetSelectorButtonLookAndFeel(), &sharedPresetSelectorButtonLookAndFeel());
    EXPECT_EQ (&sharedAdvancedAmpToggleButtonLookAndFeel(), &sharedAdvancedAmpToggleButtonLookAndFeel());
}

TEST (LookAndFeelFamily, Fonts)
{
    juce::TextButton button;
    juce::Label label;
    PresetBarLNF bar;
    struct Case { juce::Font font; juce::Typeface::Ptr typeface; float height; };
    // The same button height of 30 goes to each button font call, yet the expected sizes are 18
    // and 21: each look has a size of its own.
    const Case cases[] = {
        { sharedAdvancedAmpToggleButtonLookAndFeel().getTextButtonFont (button, 30), getMontserratMediumTypeface(), 18.0f },
        { sharedPresetSelectorButtonLookAndFeel().getTextButtonFont (button, 30), getMontserratMediumTypeface(), 21.0f },
        { sharedRandoButtonLookAndFeel().getTextButtonFont (button, 30), getMontserratMediumTypeface(), 18.0f },
        { bar.getTextButtonFont (button, 30), getMontserratMediumTypeface(), 18.0f },
        { bar.getPopupMenuFont(), getMontserratLightTypeface(), 18.0f },
        { bar.getLabelFont (label), getJostTypeface(), 18.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefacePtr(), c.typeface);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
    }
}

TEST (LookAndFeelFamily, NoDrawDrawsNothing)
{
    juce::TextButton button ("HIT");
    button.setSize (40, 20);
    // The button has text and both flags are on, so neither the background, the text nor the hover
    // and pressed states may leave a pixel.
    EXPECT_TRUE (isEmpty (paintButton (button, sharedNoDrawLookAndFeel(), true, true)));
}

TEST (LookAndFeelFamily, SelectorCornersFollowTheRoundProperties)
{
    struct Case { bool tl, tr, bl, br; };
    // The second case rounds the left pair of corners only and the third the right pair, so a look
    // that mixed up its sides would fail.
    const Case cases[] = { { true, true, true, true }, { true, false, true, false }, { false, true, false, true }, { false, false, false, false } };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setSize (60, 30);
        button.getProperties().set ("roundTL", c.tl);
        button.getProperties().set ("roundTR", c.tr);
        button.getProperties().set ("roundBL", c.bl);
        button.getProperties().set ("roundBR", c.br);
        const auto image = paintButton (button, sharedPresetSelectorButtonLookAndFeel(), false, false);

        // A rounded corner leaves its outermost pixel transparent and a square one fills it. In a
        // 60 by 30 image the last column is 59 and the last row 29.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() == 0, c.tl);
        EXPECT_EQ (image.getPixelAt (59, 0).getAlpha() == 0, c.tr);
        EXPECT_EQ (image.getPixelAt (0, 29).getAlpha() == 0, c.bl);
        EXPECT_EQ (image.getPixelAt (59, 29).getAlpha() == 0, c.br);
    }
}

TEST (LookAndFeelFamily, SelectorFillOverlayAndDisabledAlpha)
{
    struct Case { bool toggled, invert, suppress, enabled, down; juce::uint32 centre; };
    const auto base = Palette::controlFill;
    // White at alpha 20 lifts a channel of 56 to about 72, far more than the tolerance of 1 used
    // below.
    const auto overlaid = base.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 20));
    // The overlay shows when exactly one of toggled and invert is set, so both together cancel
    // out, and suppress removes it in any case. A disabled button keeps the base colour but drops
    // to alpha 178.
    const Case cases[] = {
        { false, false, false, true, false, base.getARGB() },
        { true, false, false, true, false, overlaid.getARGB() },
        { false, true, false, true, false, overlaid.getARGB() },
        { true, true, false, true, false, base.getARGB() },
        { true, false, true, true, false, base.getARGB() },
        { false, false, false, false, false, base.withAlpha ((juce::uint8) 178).getARGB() },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setSize (60, 30);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.getProperties().set ("invertToggleOverlay", c.invert);
        button.getProperties().set ("suppressToggleOverlay", c.suppress);
        button.setEnabled (c.enabled);
        const auto pixel = paintButton (button, sharedPresetSelectorButtonLookAndFeel(), false, c.down).getPixelAt (5, 15);
        // The expected colours are greys, so the red channel stands for all three.
        EXPECT_NEAR ((int) pixel.getRed(), (int) juce::Colour (c.centre).getRed(), 1);
        EXPECT_NEAR ((int) pixel.getAlpha(), (int) juce::Colour (c.centre).getAlpha(), 1);
    }
}

TEST (LookAndFeelFamily, RandoDrawsNoBackgroundAtRest)
{
    juce::TextButton button;
    button.setSize (60, 30);
    // Enters the button in the hover registry as not hovered, which is the resting state the first
    // check needs.
    registerHover (&button, false);
    EXPECT_TRUE (isEmpty (paintButton (button, sharedRandoButtonLookAndFeel(), false, false)));

    // The pressed fill appears at full strength at once, although the button is not highlighted
    // and no fade has run.
    const auto pressed = paintButton (button, sharedRandoButtonLookAndFeel(), false, true).getPixelAt (30, 15);
    EXPECT_EQ (pressed.getARGB(), 0xff545454u);

    // Highlighted while the hover amount is still 0: nothing yet.
    EXPECT_TRUE (isEmpty (paintButton (button, sharedRandoButtonLookAndFeel(), true, false)));
    // The registration was made with the button's address, so it is removed while the button still
    // exists.
    purgeAnimationRegistries (&button);
}

TEST (LookAndFeelFamily, AdvancedToggleTextColours)
{
    struct Case { bool on, forceWhite; juce::uint32 colour; };
    // Only an off button without the property gets the grey text; switching it on or setting the
    // property gives white.
    const Case cases[] = { { false, false, 0xff6c6e6f }, { false, true, 0xffffffff }, { true, false, 0xffffffff } };

    for (const auto& c : cases)
    {
        // Upright strokes spread along the text let a scan of the single row y = 15 cross many of
        // them.
        juce::TextButton button ("IIIIIIIIII");
        button.setSize (160, 30);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.getProperties().set ("forceWhiteOffText", c.forceWhite);
        const auto image = paintButton (button, sharedAdvancedAmpToggleButtonLookAndFeel(), false, false);

        // Starts fully transparent, so the first drawn pixel replaces it. The search goes by
        // alpha, not brightness: glyph edges are blended, and only a fully covered pixel shows the
        // true text colour, which is why alpha 255 is checked first.
        auto brightest = juce::Colour();

        for (int x = 0; x < 160; ++x)
            if (image.getPixelAt (x, 15).getAlpha() > brightest.getAlpha())
                brightest = image.getPixelAt (x, 15);

        EXPECT_EQ (brightest.getAlpha(), 255);
        EXPECT_NEAR ((int) brightest.getRed(), (int) juce::Colour (c.colour).getRed(), 2);
    }
}

TEST (LookAndFeelFamily, MasterKnobAtMinimumDrawsNoValueArc)
{
    // Declared before the knob, so it is destroyed after it.
    MasterKnobLookAndFeel lookAndFeel;
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.0);
    // JUCE measures these angles clockwise from the top. The middle of 1.25 pi and 2.75 pi is 2
    // pi, a full turn, so the half-way point of the arc lies straight up.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    knob.setBounds (0, 0, 100, 100);
    knob.setLookAndFeel (&lookAndFeel);

    const auto image = uitest::snapshot (knob);
    knob.setLookAndFeel (nullptr);
    uitest::writePng (image, "master-knob.png");

    // Straight up (half way round) the arc is the grey background, not white.
    const auto top = image.getPixelAt (50, 5);
    EXPECT_LT (top.getRed(), 0xa0);
    // Without this check an undrawn, transparent pixel would pass the darkness test above, as its
    // red is 0.
    EXPECT_GT (top.getAlpha(), 0);
    // The body is the resting knob colour.
    EXPECT_EQ (image.getPixelAt (50, 70).getARGB(), 0xff383838u);
}
