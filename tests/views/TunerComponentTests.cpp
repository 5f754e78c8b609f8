/*
 * Drives the tuner view through simulated time and checks its labels, its meter and its controls.
 * TunerRig replaces the view's clock and reading source, so a test sets a reading with hold,
 * advances with run and then looks at label texts, meter state or painted pixels. The order
 * matters: a new reading shows only after a tick has run. Mouse input goes straight to the
 * handlers of the view and its child controls, and the last test checks the meter's arithmetic
 * without a view.
 */
#include "ui/UiTestSupport.h"
#include "views/TunerComponent.h"

/** Lets the tests read the tuner view's labels and meter. */
struct TunerComponentTestAccess
{
    static const juce::Label& note (const TunerComponent& t)      { return t.noteLabel; }
    static const juce::Label& frequency (const TunerComponent& t) { return t.frequencyLabel; }
    static const juce::Label& cents (const TunerComponent& t)     { return t.centsLabel; }
    static const juce::Label& title (const TunerComponent& t)     { return t.titleLabel; }
    // Not const like the others, because the tests send mouse events to this control.
    static TunerComponent::ReferenceControl& reference (TunerComponent& t) { return t.referenceControl; }
    // Gives a reference to the live state, so a test that wants to keep a moment has to copy it.
    static const TunerMeter::State& meter (const TunerComponent& t) { return t.meter; }
};

namespace
{
using Access = TunerComponentTestAccess;

const juce::Colour labelGrey { 0xff669bbc };
// Seconds the hand-moved clock advances for one timer callback.
constexpr double tick = 0.016;

/** The view on a clock and a reading source the test moves by hand; its own timer is stopped. */
struct TunerRig
{
    // The lambda keeps a pointer to this rig, so a rig must stay where it was built. With the
    // timer stopped, run is what makes the view's time pass.
    TunerRig()
    {
        view.stopTimer();
        view.clock = [this] { return now; };
        view.setBounds (0, 0, 608, 400);
    }

    /** Runs the view's ticks for that long; a held reading is stamped fresh on every tick. */
    void run (double seconds)
    {
        // The small margin absorbs rounding in the repeated additions, which could otherwise cause
        // one tick too many. Times are rounded up to whole ticks: run (tick) makes one callback,
        // and run (0.3) makes 19, which is 0.304 s.
        for (const auto end = now + seconds; now < end - 1e-9;)
        {
            // The clock moves before the callback, so a held reading has an age of zero when the
            // view looks at it.
            now += tick;
            // Once holding is false the timestamp stands still while the clock goes on, which is
            // how a test lets a reading grow old.
            if (holding)
                reading.timestamp = now;
            view.timerCallback();
        }
    }

    // Only stores the reading; the view sees it at the next run. The defaults are the note shown
    // as "A" and its 440 Hz.
    void hold (float cents, int midiNote = 69, float hz = 440.0f)
    {
        reading.valid = true;
        reading.cents = cents;
        reading.midiNote = midiNote;
        reading.frequencyHz = hz;
        holding = true;
    }

    /** The painted colour in the middle of one meter segment, or that far to its right. */
    juce::Colour segment (int index, int offset = 0)
    {
        // Takes a new snapshot on each call, so it shows the view as it is after the latest run.
        const auto image = uitest::snapshot (view);
        // The rectangle is the meter's area in the view. The row sampled below is its middle: 228
        // + 116 / 2 = 286. Index 25 is the centre segment and 50 the right end.
        const auto x = (int) TunerMeter::segmentCentreX ({ 28.0f, 228.0f, 552.0f, 116.0f }, index);
        return image.getPixelAt (x + offset, 286);
    }

    // The members the view's lambdas use are declared before the view, so they are initialised
    // before it is built and destroyed after it.
    double now = 1000.0;
    TunerComponent::Reading reading;
    bool holding = false;
    int closes = 0;
    TunerComponent view { [this] { return reading; }, [this] { ++closes; } };
};

// These four tests use wide ranges instead of exact colours, so blending and partly faded segments
// still count.
bool isRed (juce::Colour c)   { return c.getRed() > 180 && c.getGreen() < 110; }
bool isGreen (juce::Colour c) { return c.getGreen() > 150 && c.getRed() < 100; }
bool isLitBlue (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 120; }
bool isDark (juce::Colour c)  { return c.getBrightness() < 0.3f; }

TEST (TunerView, WithoutReadingsItIdles)
{
    TunerRig rig;
    rig.run (0.6);

    EXPECT_EQ (Access::note (rig.view).getText(), "-");
    EXPECT_NEAR (Access::note (rig.view).findColour (juce::Label::textColourId).getFloatAlpha(), 0.4f, 0.01f);
    EXPECT_TRUE (Access::frequency (rig.view).getText().isEmpty());
    EXPECT_TRUE (Access::cents (rig.view).getText().isEmpty());
    EXPECT_EQ (Access::cents (rig.view).findColour (juce::Label::textColourId), labelGrey);
    EXPECT_TRUE (isRed (rig.segment (25))) << rig.segment (25).toString();   // the red centre marker
    EXPECT_FALSE (isRed (rig.segment (10)));
    // Five pixels to the right of a segment's centre lies the darker space beside it, so the
    // difference shows that the segment itself is drawn.
    EXPECT_GT (rig.segment (10).getBrightness(), rig.segment (10, 5).getBrightness() + 0.1f);   // grey resting segments
}

TEST (TunerView, InTuneFlashesGreenOnceAndLightsTheCentre)
{
    TunerRig rig;
    rig.hold (0.0f, 69, 440.0f);
    // One tick is enough for the cents and frequency texts and for the flash to begin.
    rig.run (tick);

    EXPECT_EQ (Access::note (rig.view).getText(), "-");   // the note fades over first
    EXPECT_EQ (Access::cents (rig.view).getText(), "+0 Cents");
    EXPECT_EQ (Access::frequency (rig.view).getText(), "440 Hz");
    EXPECT_EQ (Access::cents (rig.view).findColour (juce::Label::textColourId), TunerMeter::green);

    // The reading is still exactly in tune here, so the label going back to grey shows that the
    // flash ends by itself.
    rig.run (0.3);
    EXPECT_EQ (Access::note (rig.view).getText(), "A");
    EXPECT_EQ (Access::cents (rig.view).findColour (juce::Label::textColourId), labelGrey);   // a flash, not a state
    EXPECT_TRUE (isGreen (rig.segment (25))) << rig.segment (25).toString();
    // The centre's glow spreads to its neighbours: one segment away is clearly greener than five
    // away.
    EXPECT_GT (rig.segment (24).getGreen(), rig.segment (20).getGreen() + 20);
    uitest::writePng (uitest::snapshot (rig.view), "tuner-in-tune.png");

    rig.hold (6.0f);   // out of tune and back: a new flash
    rig.run (0.5);
    EXPECT_FALSE (isGreen (rig.segment (25)));
    rig.hold (0.0f);
    bool flashedAgain = false;
    // The smoothed value needs an unknown number of ticks to come back, and the flash is short.
    // One long run could step over it, so the colour is checked after each tick, for at most 60
    // ticks or 0.96 s.
    for (int i = 0; i < 60 && ! flashedAgain; ++i)
    {
        rig.run (tick);
        flashedAgain = Access::cents (rig.view).findColour (juce::Label::textColourId) == TunerMeter::green;
    }
    EXPECT_TRUE (flashedAgain);
}

// The expected segment is 25 plus half the cents: 20 gives 35, -30 gives 10, and -12.4 gives 18.8,
// so segment 19. A deviation of 80 is squeezed below 50 and so ends close to segment 50.
struct NeedleCase { float cents; int litSegment; const char* text; };

TEST (TunerView, NeedleFollowsTheSmoothedDeviationWhileTheTextShowsTheReading)
{
    const NeedleCase cases[] = {
        { 20.0f, 35, "+20 Cents" },
        { -30.0f, 10, "-30 Cents" },
        { 80.0f, 50, "+80 Cents" },   // squeezed: the needle stops at the right end
        { -12.4f, 19, "-12 Cents" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        TunerRig rig;
        rig.hold (c.cents);
        // Seven ticks are too few to rely on the needle having arrived, so only the text is
        // checked here.
        rig.run (0.1);
        EXPECT_EQ (Access::cents (rig.view).getText(), c.text);   // the reading's own cents at once

        // Two seconds give the smoothing time to settle before the needle's place is checked.
        rig.run (2.0);
        EXPECT_EQ (Access::cents (rig.view).getText(), c.text);
        EXPECT_LE (std::abs (Access::meter (rig.view).smoothedCents), 50.0f);
        // The tolerance of 0.8 segments covers the rounding to a whole segment and what is left of
        // the smoothing.
        EXPECT_NEAR (TunerMeter::needlePosition (Access::meter (rig.view).smoothedCents), (float) c.litSegment, 0.8f);
        EXPECT_TRUE (isLitBlue (rig.segment (c.litSegment))) << rig.segment (c.litSegment).toString();
        // Looks at a segment well over on the other side of the centre: 5 for a needle on the
        // right, 45 for one on the left.
        EXPECT_TRUE (isDark (rig.segment (c.litSegment > 25 ? 5 : 45)));
        EXPECT_FALSE (isGreen (rig.segment (25)));
        uitest::writePng (uitest::snapshot (rig.view), "tuner-needle" + juce::String (c.litSegment) + ".png");
    }
}

TEST (TunerView, ReadingsWithoutAUsableFrequencyOrDeviationShowNoFrequency)
{
    // NaN compares false with everything, so a plain check for hz <= 0 would let it through;
    // infinity would pass that check too.
    for (const auto hz : { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        TunerRig rig;
        rig.hold (std::numeric_limits<float>::quiet_NaN(), 69, hz);
        rig.run (0.2);
        EXPECT_TRUE (Access::frequency (rig.view).getText().isEmpty()) << hz;
        EXPECT_EQ (Access::cents (rig.view).getText(), "+0 Cents");
        // A NaN deviation has to count as 0 before smoothing. Once inside the smoothed value it
        // would stay, because arithmetic with NaN gives NaN again.
        EXPECT_EQ (Access::meter (rig.view).smoothedCents, 0.0f);
    }
}

TEST (TunerView, StaleReadingKeepsTheTextForTheSilenceTimeThenIdles)
{
    TunerRig rig;
    // Fast mode is on, which selects the silence time of 0.32 s used in the sums below.
    rig.view.setFastModeCallbacks ([] { return true; }, [] (bool) {});
    rig.hold (20.0f, 64, 330.0f);
    rig.run (1.0);
    rig.holding = false;   // the last reading ages

    rig.run (0.3);   // stale after 0.35 s, silent 0.32 s later
    EXPECT_EQ (Access::note (rig.view).getText(), "E");
    EXPECT_EQ (Access::frequency (rig.view).getText(), "330 Hz");
    EXPECT_FALSE (Access::meter (rig.view).idle);

    // About 0.70 s have now passed since the last fresh reading, just beyond 0.35 + 0.32 = 0.67 s.
    // The view is therefore idle but has had only some 0.03 s to fade.
    rig.run (0.4);
    EXPECT_TRUE (Access::meter (rig.view).idle);
    EXPECT_TRUE (Access::frequency (rig.view).getText().isEmpty());
    // A copy, so the checks below all see the same moment of the fade.
    const auto fading = Access::meter (rig.view);
    EXPECT_GT (fading.needleAlpha, 0.0f);
    EXPECT_LT (fading.needleAlpha, 1.0f);
    EXPECT_LT (std::abs (fading.smoothedCents), 20.0f);   // drifting back to the centre

    // Long enough for the fade to finish; the needle's alpha must then be exactly 0, not merely
    // small.
    rig.run (0.5);
    EXPECT_EQ (Access::meter (rig.view).needleAlpha, 0.0f);
    EXPECT_EQ (Access::note (rig.view).getText(), "-");
}

TEST (TunerView, FastModeShortensTheSilenceTimeAndTheTitleSwitchesIt)
{
    for (const bool fast : { true, false })
    {
        SCOPED_TRACE (fast);
        TunerRig rig;
        bool mode = fast;
        // Both lambdas refer to the test's own variable, so the view asks for the mode and sets it
        // there.
        rig.view.setFastModeCallbacks ([&mode] { return mode; }, [&mode] (bool m) { mode = m; });
        rig.hold (0.0f);
        rig.run (0.5);
        rig.holding = false;
        // Rounded up to ticks this is 0.64 s. Normal mode goes idle at 0.35 + 0.25 = 0.60 s, fast
        // mode at 0.67 s, so only one of the two is idle here.
        rig.run (0.35 + 0.28);   // silent for 0.28 s: past the normal mode's 0.25, short of the fast 0.32
        EXPECT_EQ (Access::meter (rig.view).idle, ! fast);
    }

    TunerRig rig;
    bool mode = true;
    rig.view.setFastModeCallbacks ([&mode] { return mode; }, [&mode] (bool m) { mode = m; });
    const auto titleColour = [&] { return Access::title (rig.view).findColour (juce::Label::textColourId); };
    // No tick has run yet, so setting the callbacks must itself bring the title's colour up to
    // date.
    EXPECT_EQ (titleColour(), juce::Colour (0xffe6e7e8));

    const juce::Point<float> onTitle (60.0f, 60.0f), elsewhere (300.0f, 300.0f);
    // The release over the title switches the mode through the setter and recolours the title at
    // once, again without a tick.
    rig.view.mouseUp (uitest::mouseEvent (rig.view, onTitle, {}, onTitle, false));
    EXPECT_FALSE (mode);
    EXPECT_EQ (titleColour(), juce::Colour (0xff669cbd));
    rig.view.mouseUp (uitest::mouseEvent (rig.view, elsewhere, {}, elsewhere, false));
    EXPECT_FALSE (mode);

    mode = true;   // changed elsewhere: the next tick follows
    rig.run (tick);
    EXPECT_EQ (titleColour(), juce::Colour (0xffe6e7e8));
}

TEST (TunerView, ReferenceDragsWheelsClampsAndResetsOnDoubleClick)
{
    TunerRig rig;
    float stored = 440.0f;
    rig.view.getReferenceHz = [&stored] { return stored; };
    rig.view.setReferenceHz = [&stored] (float hz) { stored = hz; };
    auto& reference = Access::reference (rig.view);
    // The control is centred in the 608 wide view: 256 + 96 / 2 = 304. Its own middle is (48, 20),
    // where the drags below start.
    EXPECT_EQ (reference.getBounds(), juce::Rectangle<int> (256, 40, 96, 40));

    // Makes one whole gesture of press, move and release. Screen y grows downwards, so dragging up
    // subtracts from it.
    const auto drag = [&] (float pixelsUp)
    {
        const juce::Point<float> start (48.0f, 20.0f), end (48.0f, 20.0f - pixelsUp);
        reference.mouseDown (uitest::mouseEvent (reference, start, uitest::leftButton, start, false));
        reference.mouseDrag (uitest::mouseEvent (reference, end, uitest::leftButton, start, true));
        reference.mouseUp (uitest::mouseEvent (reference, end, {}, start, true));
    };

    // Eight pixels make one hertz: 80 pixels up turn 440 into 450. The long drag down would go far
    // below zero and stops at the lower limit of 390.
    drag (80.0f);
    EXPECT_EQ (stored, 450.0f);
    drag (-4000.0f);
    EXPECT_EQ (stored, 390.0f);

    juce::MouseWheelDetails wheel {};
    // A wheel delta of 0.5 moves the value by one whole hertz, from 390 to 391, while a delta of 0
    // must leave it alone.
    wheel.deltaY = 0.5f;
    reference.mouseWheelMove (uitest::mouseEvent (reference, {}, {}, {}, false), wheel);
    EXPECT_EQ (stored, 391.0f);
    wheel.deltaY = 0.0f;
    reference.mouseWheelMove (uitest::mouseEvent (reference, {}, {}, {}, false), wheel);
    EXPECT_EQ (stored, 391.0f);

    reference.mouseDoubleClick (uitest::mouseEvent (reference, {}, uitest::leftButton, {}, false, 2));
    EXPECT_EQ (stored, 440.0f);

    stored = 500.0f;   // a source out of range still shows within it
    // Even a drag that does not move writes the value back, now limited to the upper end of 470.
    drag (0.0f);
    EXPECT_EQ (stored, 470.0f);

    rig.view.getReferenceHz = nullptr;   // without the editor's callbacks it reads 440 and writes nowhere
    rig.view.setReferenceHz = nullptr;
    // From the fallback of 440, 16 pixels up add 2 Hz. The stored value keeps its 470, since there
    // is no setter to call.
    drag (16.0f);
    EXPECT_EQ (reference.getValue(), 442.0f);
    EXPECT_EQ (stored, 470.0f);
}

TEST (TunerView, MuteReportsItsNewStateAndFlashes)
{
    TunerRig rig;
    std::vector<bool> reported;
    rig.view.onMuteChanged = [&reported] (bool muted) { reported.push_back (muted); };
    EXPECT_TRUE (rig.view.muteButton.getToggleState());
    EXPECT_EQ (rig.view.muteButton.getBounds(), juce::Rectangle<int> (480, 40, 96, 40));

    // The flash strength is kept as a property on the button. A property that was not set reads as
    // 0 here.
    const auto flash = [&] { return (double) rig.view.muteButton.getProperties()["orv_muteClickFlashMix"]; };
    // juce::Button makes its mouse handlers protected, so they are called through the public ones
    // of juce::Component.
    juce::Component& button = rig.view.muteButton;   // presses as the mouse would send them
    const juce::Point<float> centre (48.0f, 20.0f);
    button.mouseDown (uitest::mouseEvent (button, centre, uitest::leftButton, centre, false));
    button.mouseUp (uitest::mouseEvent (button, centre, {}, centre, false));
    EXPECT_EQ (reported, std::vector<bool> { false });
    EXPECT_FALSE (rig.view.muteButton.getToggleState());

    // Four ticks, or 0.064 s, after the click the flash is partly faded. Ten more bring it to
    // exactly 0.
    rig.run (0.05);
    EXPECT_GT (flash(), 0.3);
    EXPECT_LT (flash(), 1.0);
    rig.run (0.15);
    EXPECT_EQ (flash(), 0.0);

    // triggerClick only posts a message, so the click has not happened until the message queue has
    // run.
    rig.view.muteButton.triggerClick();
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_EQ (reported, (std::vector<bool> { false, true }));
}

TEST (TunerView, MuteLooksRedWhenOnGreyWhenOffAndBrightensWithItsHoverMix)
{
    struct Case { bool on; double hover; juce::uint32 colour; };
    const Case cases[] = { { false, 0.0, 0xff383838 }, { false, 1.0, 0xff484848 }, { true, 0.0, 0xffc1131f }, { true, 1.0, 0xffd6361f } };

    // Declared before the button that uses it, so it is destroyed after the button.
    TunerComponent::MuteLNF look;
    juce::TextButton button;   // no text: the centre shows the fill alone
    button.setLookAndFeel (&look);
    button.setSize (96, 40);
    for (const auto& c : cases)
    {
        button.setToggleState (c.on, juce::dontSendNotification);
        // The hover mix is set by hand, 0 for none and 1 for full, so the colours can be checked
        // without a mouse or an animation.
        button.getProperties().set ("orv_muteHoverMix", c.hover);
        EXPECT_EQ (uitest::snapshot (button).getPixelAt (48, 20), juce::Colour (c.colour)) << c.on << " " << c.hover;
    }

    button.getProperties().set ("orv_muteHoverMix", 0.0);
    button.getProperties().set ("orv_muteClickFlashMix", 1.0);   // the click flash lays grey over the fill
    EXPECT_NE (uitest::snapshot (button).getPixelAt (48, 20), juce::Colour (0xffc1131f));
    button.setLookAndFeel (nullptr);
}

TEST (TunerView, PressOutsideTheCardAsksToClose)
{
    TunerRig rig;
    // The outside point has a negative x, left of the view's own area. Calling mouseDown directly
    // delivers it anyway, without a hit test.
    const juce::Point<float> inside (300.0f, 300.0f), outside (-20.0f, 300.0f);
    rig.view.mouseDown (uitest::mouseEvent (rig.view, inside, uitest::leftButton, inside, false));
    EXPECT_EQ (rig.closes, 0);
    rig.view.mouseDown (uitest::mouseEvent (rig.view, outside, uitest::leftButton, outside, false));
    EXPECT_EQ (rig.closes, 1);
}

TEST (TunerMeter, CompressionNeverPassesFiftyCents)
{
    // Deviations up to 45 cents pass unchanged, with their sign.
    EXPECT_EQ (TunerMeter::compressCents (45.0f), 45.0f);
    EXPECT_EQ (TunerMeter::compressCents (-20.0f), -20.0f);
    // The expected values fit a curve where an excess e over 45 becomes 5e / (e + 5). For 50 that
    // is 45 + 25 / 10 = 47.5, and for 80 it is 45 + 175 / 40 = 49.375. The curve approaches 50
    // without reaching it.
    EXPECT_NEAR (TunerMeter::compressCents (50.0f), 47.5f, 1e-4f);
    EXPECT_NEAR (TunerMeter::compressCents (-80.0f), -49.375f, 1e-4f);
    EXPECT_LT (TunerMeter::compressCents (1.0e6f), 50.0f);
    // A NaN puts the needle on the centre segment instead of at an undefined place.
    EXPECT_EQ (TunerMeter::needlePosition (std::numeric_limits<float>::quiet_NaN()), 25.0f);
}
} // namespace
