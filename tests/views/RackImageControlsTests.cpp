/*
 * Checks the image buttons and the picture-drawn knob with small flat-coloured images, so that a
 * few sampled pixels tell what is on screen. The buttons are bound to the delayRackOn parameter of
 * a real processor. Tests change it through the rig or by a press, then look at the parameter, the
 * inner button or a snapshot. A press is read only after posted messages have run, whereas a
 * change through the rig has to show at once.
 */
#include "RackViewTestSupport.h"
#include "ui/UiTestSupport.h"

namespace
{
const juce::Colour red { 0xffff0000 }, blue { 0xff0000ff };

juce::Image solid (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Samples the pixel at half width and half height, (10, 10) for a 20 by 20 button. Where nothing
// is drawn it reads as transparent black.
juce::Colour centreOf (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (c.getWidth() / 2, c.getHeight() / 2);
}

struct Rig
{
    Rig() { GravlokAudioProcessorTestAccess::timerTick (processor); }

    void set (bool on)
    {
        auto& p = *processor.parameters.getParameter ("delayRackOn");
        p.setValueNotifyingHost (on ? 1.0f : 0.0f);
    }
    float raw() { return processor.parameters.getRawParameterValue ("delayRackOn")->load(); }

    GravlokAudioProcessor processor;
};
} // namespace

// The table below fills these fields by position. Its eight rows amount to this: always shown when
// showOnlyWhenOn is false, otherwise shown when on differs from inverted.
struct VisibilityCase
{
    bool showOnlyWhenOn, inverted, on, shown;
};

class RackImageToggleVisibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P (RackImageToggleVisibility, DrawsItsPictureOnlyInTheListedStates)
{
    const auto c = GetParam();
    // The arguments come in another order than the fields, and as all three are bool the compiler
    // would not notice a swap.
    EXPECT_EQ (RackImageToggleButton::showsPicture (c.on, c.showOnlyWhenOn, c.inverted), c.shown);

    Rig rig;
    rig.set (c.on);
    RackImageToggleButton button (rig.processor.parameters, "delayRackOn", solid (8, 8, red), c.showOnlyWhenOn);
    button.setInverted (c.inverted);
    button.setSize (20, 20);
    // Inverting affects the picture only; the inner button still mirrors the parameter.
    EXPECT_EQ (button.getInnerButton().getToggleState(), c.on);
    EXPECT_EQ (centreOf (button), c.shown ? red : juce::Colours::transparentBlack);
}

INSTANTIATE_TEST_SUITE_P (Table, RackImageToggleVisibility, ::testing::Values (
    VisibilityCase { false, false, false, true }, VisibilityCase { false, false, true, true },
    VisibilityCase { false, true, false, true },  VisibilityCase { false, true, true, true },
    VisibilityCase { true, false, false, false }, VisibilityCase { true, false, true, true },
    VisibilityCase { true, true, false, true },   VisibilityCase { true, true, true, false }));

TEST (RackImageStateButton, ShowsOnePicturePerStateAndNothingForANullOne)
{
    Rig rig;
    RackImageStateButton withBoth (rig.processor.parameters, "delayRackOn", solid (8, 8, blue), solid (8, 8, red));
    RackImageStateButton onOnly (rig.processor.parameters, "delayRackOn", juce::Image(), solid (8, 8, red));
    withBoth.setSize (20, 20);
    onOnly.setSize (20, 20);

    rig.set (false);
    EXPECT_EQ (centreOf (withBoth), blue);
    EXPECT_EQ (centreOf (onOnly), juce::Colours::transparentBlack);

    rig.set (true);   // the host's change reaches the picture through the attachment
    EXPECT_EQ (centreOf (withBoth), red);
    EXPECT_EQ (centreOf (onOnly), red);
}

TEST (RackImageToggleButton, PressWritesTheParameterUnlessDisabled)
{
    Rig rig;
    rig.set (false);
    RackImageToggleButton button (rig.processor.parameters, "delayRackOn", solid (8, 8, red), true);
    button.setSize (20, 20);
    const auto pressButton = [&]
    {
        button.mouseDown (uitest::mouseEvent (button, { 5.0f, 5.0f }, uitest::leftButton, { 5.0f, 5.0f }, false));
        ASSERT_TRUE (uitest::runPostedMessages());
    };

    pressButton();
    EXPECT_FLOAT_EQ (rig.raw(), 1.0f);

    button.setEnabled (false);
    pressButton();
    EXPECT_FLOAT_EQ (rig.raw(), 1.0f);
    rig.set (false);   // still follows the parameter while disabled
    EXPECT_EQ (centreOf (button), juce::Colours::transparentBlack);

    button.setEnabled (true);
    // Disabling just the inner button must block the press as well.
    button.getInnerButton().setEnabled (false);
    pressButton();
    EXPECT_FLOAT_EQ (rig.raw(), 0.0f);
}

TEST (RackImageButtons, PictureCoversTheBoundsCroppedEquallyOnBothSides)
{
    // A wide picture: red outer quarters, blue middle half. Covering a square crops the red.
    juce::Image wide (juce::Image::ARGB, 40, 10, true);
    wide.clear (wide.getBounds(), red);
    wide.clear ({ 10, 0, 20, 10 }, blue);

    Rig rig;
    // Covering 20 by 20 doubles the 40 by 10 picture to 80 by 20 and cuts 30 pixels off each side.
    // Source columns 15 to 25 remain, inside the blue 10 to 30. Stretching would put red in the
    // corners, and fitting would leave them empty.
    RackImageToggleButton button (rig.processor.parameters, "delayRackOn", wide, false);
    button.setSize (20, 20);
    const auto image = button.createComponentSnapshot (button.getLocalBounds());

    for (const auto& p : { juce::Point<int> (1, 1), { 18, 1 }, { 1, 18 }, { 18, 18 }, { 10, 10 } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), blue) << p.toString();
}

TEST (ImageKnobLookAndFeel, RotatesThePictureAboutTheSliderCentre)
{
    juce::Image cap (juce::Image::ARGB, 20, 20, true);
    cap.clear ({ 8, 0, 4, 6 }, red);   // a pointer at twelve o'clock

    ImageKnobLookAndFeel look (cap);
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setRange (0.0, 1.0);
    // The travel goes from nine o'clock through twelve to three, so 0.5 leaves the picture
    // upright. At double size the pointer then covers x 16 to 24 and y 0 to 12, which contains
    // (20, 4).
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.5f, juce::MathConstants<float>::pi * 2.5f, true);
    knob.setSize (40, 40);

    struct Case { double value; juce::Point<int> pointer; };
    const Case cases[] = { { 0.5, { 20, 4 } }, { 0.0, { 4, 20 } }, { 1.0, { 35, 20 } } };

    for (const auto& c : cases)
    {
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds());
        EXPECT_GT (image.getPixelAt (c.pointer.x, c.pointer.y).getRed(), 200) << c.value;
        // The point mirrored through the centre, such as (36, 20) for (4, 20), must stay almost
        // clear.
        EXPECT_LT (image.getPixelAt (40 - c.pointer.x, 40 - c.pointer.y).getAlpha(), 20) << c.value;
    }

    // JUCE expects a look-and-feel to be detached from its components before it is destroyed.
    knob.setLookAndFeel (nullptr);
}
