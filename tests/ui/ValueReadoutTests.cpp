/*
 * Steps two value readouts through their fades: KnobValueLabel, which borrows an existing label,
 * and rackKnobValueOverlay, which is a component of its own. Both follow a knob's press, value
 * change and release, then fade on calls to tick. The fixture's clock stands still, so a release
 * happens at now and the tests pass later times to tick by hand. Ticks must come in rising order,
 * because a fade starts at the tick that finds the hold over. The readouts also take over slider
 * callbacks and must give them back when they are destroyed.
 */
#include "ui/InteractiveSlider.h"
#include "ui/KnobValueLabel.h"
#include "ui/RackKnobValueOverlay.h"
#include "ui/SharedFonts.h"
#include "UiTestSupport.h"

namespace
{
// Owns the knob and the label, so both outlive the readouts that the test bodies create as locals
// and that refer to them until their destructors have run.
class ValueReadouts : public uitest::ManualClockTest
{
protected:
    void SetUp() override
    {
        // The base class installs the manual clock. Without this call the readouts would take
        // their press and release times from a different clock than the ticks.
        uitest::ManualClockTest::SetUp();
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0); // a text box would take the presses
        // An interval of 0 means no snapping, so values such as 6.5 arrive unchanged.
        knob.setRange (0.0, 10.0, 0.0);
        knob.setSize (80, 80);
    }

    void press()
    {
        const juce::Point<float> p (40.0f, 40.0f);
        knob.mouseDown (uitest::mouseEvent (knob, p, uitest::leftButton, p, false));
    }

    // Released at the point of the press, with no button held, so the gesture itself does not move
    // the value.
    void release()
    {
        const juce::Point<float> p (40.0f, 40.0f);
        knob.mouseUp (uitest::mouseEvent (knob, p, {}, p, false));
    }

    InteractiveSlider knob;
    juce::Label label;
};

juce::String valueText (juce::Slider& s) { return juce::String (s.getValue(), 1); }
} // namespace

TEST_F (ValueReadouts, KnobLabelTimelineWithTheEditorsValues)
{
    // The last two arguments are seconds: a hold of 2.5 s and a fade of 0.15 s.
    KnobValueLabel readout (knob, label, [this] { return valueText (knob); }, true, "INPUT", 2.5, 0.15);
    EXPECT_EQ (label.getText(), "INPUT");
    EXPECT_EQ (label.getFont().getTypefacePtr(), getMontserratMediumTypeface());
    // The label must let clicks through, so that it does not take presses meant for the knob.
    EXPECT_FALSE (uitest::interceptsClicks (label));

    press();
    EXPECT_EQ (label.getText(), "0.0");
    EXPECT_FLOAT_EQ (label.getAlpha(), 1.0f);
    knob.setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), "4.0");
    release();

    struct Step { juce::uint32 afterMs; const char* text; float alpha; };
    // Times count from the release. The fade out runs from 2500 to 2650, so 2575 is 75 / 150 =
    // 0.5. The text changes at alpha 0, where the swap cannot be seen, and the name then needs
    // another 150 ms to return.
    const Step steps[] = {
        { 2499, "4.0", 1.0f }, { 2500, "4.0", 1.0f },        // hold ends: the fade starts at this tick
        { 2575, "4.0", 0.5f }, { 2650, "INPUT", 0.0f },      // faded out; the name comes back
        { 2725, "INPUT", 0.5f }, { 2800, "INPUT", 1.0f },
    };
    const auto start = now;

    for (const auto& s : steps)
    {
        readout.tick (start + s.afterMs);
        EXPECT_EQ (label.getText(), s.text) << s.afterMs;
        EXPECT_NEAR (label.getAlpha(), s.alpha, 0.01f) << s.afterMs;
    }
}

TEST_F (ValueReadouts, KnobLabelIgnoresChangesWhileNotDragging)
{
    KnobValueLabel readout (knob, label, [this] { return valueText (knob); }, true, "GATE", 2.5, 0.15);
    knob.setValue (7.0, juce::sendNotificationSync); // automation
    EXPECT_EQ (label.getText(), "GATE");
}

TEST_F (ValueReadouts, KnobLabelWithoutNameFadesTheValueIn)
{
    KnobValueLabel readout (knob, label, [this] { return valueText (knob); }, false, {}, 1.0, 0.0);
    EXPECT_FALSE (label.isVisible());

    press();
    EXPECT_TRUE (label.isVisible());
    EXPECT_FLOAT_EQ (label.getAlpha(), 0.0f);
    // The fade in takes 50 ms, so 25 ms after the press is the halfway point.
    readout.tick (now + 25);
    EXPECT_NEAR (label.getAlpha(), 0.5f, 0.01f);
    readout.tick (now + 50);
    EXPECT_FLOAT_EQ (label.getAlpha(), 1.0f);

    release();
    // This tick ends the one second hold and starts the fade out. It cannot be left out: a first
    // tick at 1150 would start the fade there instead of ending it.
    readout.tick (now + 1000);
    readout.tick (now + 1000 + 150); // a fade time below 1 ms means 150 ms
    EXPECT_FALSE (label.isVisible());
    EXPECT_TRUE (label.getText().isEmpty());
}

TEST_F (ValueReadouts, KnobLabelChainsAndRestoresTheSliderCallbacks)
{
    int ownChanges = 0, ownStarts = 0;
    // Set before the readout exists, because its constructor has to find these callbacks to be
    // able to pass calls on to them.
    knob.onValueChange = [&] { ++ownChanges; };
    knob.onDragStart = [&] { ++ownStarts; };
    {
        KnobValueLabel readout (knob, label, nullptr, true, "OUTPUT", 2.5, 0.15);
        press();
        knob.setValue (2.0, juce::sendNotificationSync);
        EXPECT_EQ (label.getText(), ""); // no formatter: the empty text
        release();
    }

    EXPECT_EQ (ownStarts, 1);
    EXPECT_EQ (ownChanges, 1);
    // The readout is gone by now. The second count shows that the knob's own callback is back in
    // place, and the null onDragEnd that a callback which was not set before is not left behind.
    knob.setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (ownChanges, 2);
    EXPECT_TRUE (knob.onDragEnd == nullptr);
}

TEST_F (ValueReadouts, KnobLabelOutlivedByNothing)
{
    auto ownedLabel = std::make_unique<juce::Label>();
    KnobValueLabel readout (knob, *ownedLabel, nullptr, true, "X", 2.5, 0.15);
    // The label dies first while the readout stays attached to the knob. Press, release and tick
    // each have to notice that it is gone.
    ownedLabel.reset();
    press();
    release();
    readout.tick (now + 5000); // no label: nothing happens, nothing crashes
}

namespace
{
// A real window so the knob's mouse listeners see the presses.
struct RackWindow
{
    RackWindow (InteractiveSlider& knob)
    {
        root.setSize (200, 200);
        root.addAndMakeVisible (knob);
        knob.setBounds (10, 10, 80, 80);
        root.addToDesktop (0);
        root.setVisible (true);
        uitest::pumpMessages (100); // the window must be mapped before it takes mouse events
    }

    ~RackWindow()
    {
        // The knob belongs to the fixture and outlives this window, so it is taken out of the root
        // before the root goes away.
        root.removeAllChildren();
        root.removeFromDesktop();
    }

    // Goes through the window's peer, so the event is routed as a real one and reaches listeners
    // on the knob. The point (50, 50) is the middle of the knob, 10 + 80 / 2. No modifiers means
    // that the button is up.
    void mouse (juce::ModifierKeys mods)
    {
        root.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 50.0f, 50.0f }, mods,
                                          juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }

    juce::Component root;
};
} // namespace

TEST_F (ValueReadouts, RackOverlayTimeline)
{
    RackWindow window (knob);
    // The three times are milliseconds, unlike the label's seconds: hold, fade in and fade out.
    rackKnobValueOverlay overlay (knob, [this] { return valueText (knob); }, 2500, 50, 150);
    EXPECT_FALSE (overlay.isVisible());

    window.mouse (uitest::leftButton);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 0.0f);
    overlay.tick (now + 25);
    EXPECT_NEAR (overlay.getAlpha(), 0.5f, 0.01f);
    overlay.tick (now + 50);
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 1.0f);

    window.mouse ({});
    // This tick finds the hold over and starts the 150 ms fade out. The next one, 75 ms later, is
    // halfway, and at 2650 the overlay hides itself.
    overlay.tick (now + 2500);
    overlay.tick (now + 2575);
    EXPECT_NEAR (overlay.getAlpha(), 0.5f, 0.01f);
    overlay.tick (now + 2650);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (ValueReadouts, RackOverlaySecondPressJumpsToFull)
{
    RackWindow window (knob);
    rackKnobValueOverlay overlay (knob, [this] { return valueText (knob); }, 2500, 50, 150);

    window.mouse (uitest::leftButton);
    window.mouse ({});
    window.mouse (uitest::leftButton);
    // The clock has not moved and no tick has run, so the first press alone would leave alpha at
    // 0. A press on an overlay that is already showing skips the fade in.
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 1.0f);
    // Lets the button go again, since the mouse source belongs to the desktop and would carry a
    // held button into later tests.
    window.mouse ({});
}

TEST_F (ValueReadouts, RackOverlayPaintsTheValueAndGivesBackTheCallback)
{
    int own = 0;
    knob.onValueChange = [&] { ++own; };
    {
        rackKnobValueOverlay overlay (knob, [this] { return valueText (knob); }, 2500, 50, 150);
        overlay.setFont (makeMontserratBoldFont (20.0f));
        overlay.setBounds (0, 0, 100, 100);
        overlay.setVisible (true);
        knob.setValue (6.5, juce::sendNotificationSync);

        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        overlay.paint (g);
        // Taken above the middle, to hit the disc and not the digits.
        EXPECT_GT (image.getPixelAt (50, 20).getAlpha(), 0);  // the dark disc
        EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);    // outside the inner area
    }

    EXPECT_EQ (own, 1);
    knob.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (own, 2);
}
