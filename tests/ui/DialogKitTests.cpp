/*
 * Drives the dialog widgets without opening a dialog: mouse events are handed straight to
 * components, and drawing methods paint into off-screen ARGB images whose single pixels are read
 * back. Only the text editor test puts a window on the desktop, because it needs real keyboard
 * focus. The button's fade follows a clock that the test advances by hand, and pumpUntil then
 * waits for the new hover amount to arrive.
 */
#include "ui/OrvDialogButton.h"
#include "ui/OrvGraDialogLookAndFeel.h"
#include "ui/OverlayClickCatcher.h"
#include "ui/SharedFonts.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

TEST (OverlayClickCatcher, CallsBackOnPressOnly)
{
    int clicks = 0;
    OverlayClickCatcher catcher ([&] { ++clicks; });
    catcher.setSize (100, 100);
    const juce::Point<float> p (5.0f, 5.0f);
    // The release is sent first, without a press before it; a count of 1 after both events shows
    // that the pair makes one callback, not two.
    catcher.mouseUp (uitest::mouseEvent (catcher, p, {}, p, false));
    catcher.mouseDown (uitest::mouseEvent (catcher, p, uitest::leftButton, p, false));
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (catcher.getWantsKeyboardFocus());
}

TEST (OrvGraDialogLookAndFeel, FontsAndMetrics)
{
    auto& lnf = sharedDialogLookAndFeel();
    juce::TextButton button;
    juce::Label boldLabel;
    boldLabel.setFont (makeMontserratBoldFont (30.0f)); // every label in a dialog draws in Medium 16

    struct Case { juce::Font font; float height; };
    const Case cases[] = { { lnf.getTextButtonFont (button, 40), 16.0f }, { lnf.getPopupMenuFont(), 18.0f },
                           { lnf.getLabelFont (boldLabel), 16.0f } };

    for (const auto& c : cases)
    {
        // Pointers are compared, so the font must carry the shared typeface object itself and not
        // just one of the same name.
        EXPECT_EQ (c.font.getTypefacePtr(), getMontserratMediumTypeface());
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
    }

    EXPECT_EQ (lnf.getDefaultScrollbarWidth(), 10);

    // The standard height passed in is 20, yet a separator must come out as 10 and an ordinary
    // item as 28, so the look sets its own heights.
    for (const auto& [separator, height] : { std::pair { true, 10 }, std::pair { false, 28 } })
    {
        int idealWidth = 0, idealHeight = 0;
        lnf.getIdealPopupMenuItemSize ("Item", separator, 20, idealWidth, idealHeight);
        EXPECT_EQ (idealHeight, height) << separator;
    }
}

TEST (OrvGraDialogLookAndFeel, ScrollThumbIsAShrunkHalfWhiteBarOnNoTrack)
{
    // A vertical thumb from 20 with size 40 covers 20 to 60; shrunk by 2 it covers 22 to 58, so y
    // = 40 lies inside and y = 21 in the margin. The horizontal one covers 30 to 80, so x = 55 is
    // inside and x = 31 is margin.
    struct Case { bool vertical; int thumbStart, thumbSize; juce::Point<int> inside, margin; };
    const Case cases[] = {
        { true, 20, 40, { 5, 40 }, { 5, 21 } },
        { false, 30, 50, { 55, 5 }, { 31, 5 } },
        { true, 20, 0, { -1, -1 }, { 5, 21 } }, // no thumb: nothing at all
    };

    for (const auto& c : cases)
    {
        const auto w = c.vertical ? 10 : 100, h = c.vertical ? 100 : 10;
        juce::ScrollBar bar (c.vertical);
        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            // The inner scope ends the Graphics context before any pixel is read.
            juce::Graphics g (image);
            sharedDialogLookAndFeel().drawScrollbar (g, bar, 0, 0, w, h, c.vertical, c.thumbStart, c.thumbSize, true, true);
        }

        // An inside point of -1 marks the case that has no thumb pixel to look at.
        if (c.inside.x >= 0)
        {
            EXPECT_TRUE (uitest::coloursNear (image.getPixelAt (c.inside.x, c.inside.y), 0x80ffffffu));
        }

        EXPECT_EQ (image.getPixelAt (c.margin.x, c.margin.y).getAlpha(), 0); // shrunk by 2 on every side
        EXPECT_EQ (image.getPixelAt (c.vertical ? 5 : 95, c.vertical ? 95 : 5).getAlpha(), 0); // the track
    }
}

TEST (OrvGraDialogLookAndFeel, TextEditorIsRoundedAndOutlinedOnlyWithFocus)
{
    auto& lnf = sharedDialogLookAndFeel();
    juce::Component window;
    juce::TextEditor editor;
    window.setSize (120, 40);
    window.addAndMakeVisible (editor);
    editor.setBounds (0, 0, 120, 40);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::red);

    const auto paint = [&]
    {
        juce::Image image (juce::Image::ARGB, 120, 40, true);
        juce::Graphics g (image);
        lnf.fillTextEditorBackground (g, 120, 40, editor);
        lnf.drawTextEditorOutline (g, 120, 40, editor);
        return image;
    };

    const auto unfocused = paint();
    EXPECT_EQ (unfocused.getPixelAt (60, 20).getARGB(), 0xffff0000u);
    EXPECT_EQ (unfocused.getPixelAt (60, 0).getARGB(), 0xffff0000u); // no outline
    EXPECT_EQ (unfocused.getPixelAt (0, 0).getAlpha(), 0);          // rounded corner

    // A component can take keyboard focus only while it is showing in a desktop window, and the
    // window system may grant it later, hence the wait before painting again.
    window.addToDesktop (0);
    window.setVisible (true);
    editor.grabKeyboardFocus();
    ASSERT_TRUE (uitest::pumpUntil ([&editor] { return editor.hasKeyboardFocus (true); }));

    // The red body has no green at all, so a high green value can come only from the outline.
    const auto top = paint().getPixelAt (60, 0);
    EXPECT_GT (top.getGreen(), 0xc0); // the white outline over the red body
    window.removeFromDesktop();
}

namespace
{
class DialogButtonFade : public uitest::ManualClockTest {};
} // namespace

TEST_F (DialogButtonFade, BodyRestsDarkFadesToTheAccentAndLightensWhenDown)
{
    OrvDialogButton button ("OK", makeMontserratMediumFont (16.0f));
    button.setSize (128, 32);

    const auto paintAt = [&] (bool down)
    {
        juce::Image image (juce::Image::ARGB, 128, 32, true);
        juce::Graphics g (image);
        // Highlighted is passed as false throughout, so a change of body colour comes from the
        // hover amount or from down.
        button.paintButton (g, false, down);
        return image.getPixelAt (8, 16); // body, left of the text
    };

    const auto accent = juce::Colour (0xffd368ac);
    EXPECT_TRUE (uitest::coloursNear (paintAt (false), 0xff2d2d2du));
    // The hover amount is still 0 here: a press shows the lightened accent at once, without
    // waiting for the fade.
    EXPECT_TRUE (uitest::coloursNear (paintAt (true), accent.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x80)).getARGB()));

    button.startHoverAnimation (1.0f);
    // The fade is linear over 150 ms, so 75 ms gives 0.5 and another 75 ms gives 1.
    advance (75);
    ASSERT_TRUE (uitest::pumpUntil ([&] { return button.getHoverAmount() > 0.0f; }));
    EXPECT_NEAR (button.getHoverAmount(), 0.5f, 1.0e-4f);
    advance (75);
    // The amount already stands at 0.5, so the wait must ask for more than that to see the second
    // update.
    ASSERT_TRUE (uitest::pumpUntil ([&] { return button.getHoverAmount() > 0.5f; }));
    EXPECT_EQ (button.getHoverAmount(), 1.0f);
    EXPECT_TRUE (uitest::coloursNear (paintAt (false), accent.getARGB()));
    // Returning false leaves the Return key unconsumed, so JUCE offers it to the parent
    // components.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}
