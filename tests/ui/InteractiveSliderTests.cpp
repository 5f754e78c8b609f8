/*
 * Feeds made-up mouse events to a rotary slider and checks how far a drag moves its value and
 * which gestures call the reset callback. Each case builds a fresh KnobFixture, which counts
 * resets and listener notifications separately, so a test can tell the two apart. The reset
 * callback here only counts and leaves the value alone.
 */
#include "ui/InteractiveSlider.h"
#include "UiTestSupport.h"

namespace
{
struct CountingListener final : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++changes; }
    int changes = 0;
};

struct KnobFixture
{
    KnobFixture (double minimum, double maximum, double interval, double value)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setRange (minimum, maximum, interval);
        // Set silently and before the listener is added, so both counters start from 0.
        knob.setValue (value, juce::dontSendNotification);
        knob.setSize (80, 80);
        knob.addListener (&listener);
        knob.onReset = [this] { ++resets; };
    }

    // The listener member is declared after the knob and so is destroyed before it; removing it
    // here keeps the slider from holding a dangling pointer.
    ~KnobFixture() { knob.removeListener (&listener); }

    void click (juce::ModifierKeys mods)
    {
        const juce::Point<float> p (40.0f, 40.0f);
        // The press carries the left button together with the keyboard modifiers; the release
        // carries the keyboard modifiers only.
        knob.mouseDown (uitest::mouseEvent (knob, p, mods.withFlags (juce::ModifierKeys::leftButtonModifier), p, false));
        knob.mouseUp (uitest::mouseEvent (knob, p, mods, p, false));
    }

    void drag (float pixelsUp, juce::ModifierKeys mods)
    {
        // Screen y grows downwards, so a positive pixelsUp lowers y and raises the value.
        const juce::Point<float> start (40.0f, 40.0f), end (40.0f, 40.0f - pixelsUp);
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        knob.mouseDown (uitest::mouseEvent (knob, start, held, start, false));
        knob.mouseDrag (uitest::mouseEvent (knob, end, held, start, true));
        knob.mouseUp (uitest::mouseEvent (knob, end, mods, start, true));
    }

    InteractiveSlider knob;
    CountingListener listener;
    int resets = 0;
};
} // namespace

TEST (InteractiveSlider, DragSensitivityNormalAndFine)
{
    struct Case { juce::ModifierKeys mods; float pixels; double expected; };
    // The full range takes 500 pixels, or 4000 with Shift: 50 pixels give 50 / 500 = 0.1, or 50 /
    // 4000 = 0.0125 with Shift.
    const Case cases[] = {
        { {}, 50.0f, 0.1 },
        { juce::ModifierKeys::shiftModifier, 50.0f, 0.1 / 8.0 },
        { {}, 500.0f, 1.0 },
        { juce::ModifierKeys::shiftModifier, 500.0f, 0.125 },
    };

    for (const auto& c : cases)
    {
        KnobFixture f (0.0, 1.0, 0.0, 0.0);
        f.drag (c.pixels, c.mods);
        EXPECT_NEAR (f.knob.getValue(), c.expected, 1.0e-6) << c.pixels << (c.mods.isShiftDown() ? " shift" : "");
        EXPECT_EQ (f.resets, 0);
    }
}

TEST (InteractiveSlider, OwnerCanChangeTheSensitivityPair)
{
    KnobFixture f (0.0, 1.0, 0.0, 0.0);
    // With 100 pixels for the full range, the 50 pixel drag gives 0.5 instead of the default 0.1.
    f.knob.setDragSensitivity (100, 1000);
    f.drag (50.0f, {});
    EXPECT_NEAR (f.knob.getValue(), 0.5, 1.0e-6);
}

TEST (InteractiveSlider, AltClickResetsOnceAndNotifiesEvenAtTheSameValue)
{
    struct Case { double minimum, maximum, interval, value; };
    const Case cases[] = {
        { 0.0, 10.0, 0.0, 3.0 },
        { 0.0, 10.0, 1.0, 10.0 },  // maximum of a stepped range
        { 0.0, 10.0, 1.0, 0.0 },
        { -12.0, 12.0, 0.5, 12.0 },
        { 5.0, 5.000001, 0.0, 5.0 },
    };

    for (const auto& c : cases)
    {
        KnobFixture f (c.minimum, c.maximum, c.interval, c.value);
        f.click (juce::ModifierKeys::altModifier);
        EXPECT_EQ (f.resets, 1) << c.value;
        // Since onReset changes nothing, this one notification must come from the slider sending
        // its value again, even at either end of the range.
        EXPECT_EQ (f.listener.changes, 1) << c.value;
        EXPECT_DOUBLE_EQ (f.knob.getValue(), c.value);
    }
}

TEST (InteractiveSlider, PlainClickAndAltDragDoNotReset)
{
    KnobFixture plain (0.0, 1.0, 0.0, 0.5);
    plain.click ({});
    EXPECT_EQ (plain.resets, 0);

    KnobFixture dragged (0.0, 1.0, 0.0, 0.5);
    // Moving 20 pixels makes the gesture a drag, so letting go with Alt held must not count as a
    // click.
    dragged.drag (20.0f, juce::ModifierKeys::altModifier);
    EXPECT_EQ (dragged.resets, 0);
}

TEST (InteractiveSlider, DoubleClickResetsEvenWhenDisabled)
{
    for (const auto enabled : { true, false })
    {
        KnobFixture f (0.0, 10.0, 1.0, 4.0);
        f.knob.setEnabled (enabled);
        const juce::Point<float> p (40.0f, 40.0f);
        // The handler is called directly, with a click count of 2 and no press before it, so the
        // disabled case reaches it too.
        f.knob.mouseDoubleClick (uitest::mouseEvent (f.knob, p, uitest::leftButton, p, false, 2));
        EXPECT_EQ (f.resets, 1);
        EXPECT_EQ (f.listener.changes, 1);
    }
}

TEST (InteractiveSlider, ResendValueWithoutResetCallback)
{
    KnobFixture f (0.0, 1.0, 1.0, 1.0);
    // Replaces the fixture's counter with an empty callback: the Alt-click must cope with that and
    // still notify the listener once.
    f.knob.onReset = nullptr;
    f.click (juce::ModifierKeys::altModifier);
    EXPECT_EQ (f.listener.changes, 1);
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 1.0);
}
