/*
 * Runs the standalone shell's banner strip without a window or a real timer, and checks its
 * layout, its status line, its fades and its buttons. The fixture owns the two juce::Values the
 * banner follows, mute and recording. set() changes one and delivers the messages that follow,
 * tick() moves the manual clock and calls the banner's timerCallback() itself, and the getters are
 * read after that. Several tests build on what their earlier lines left set, so the order of calls
 * matters. Together they fix which status text wins when several apply.
 */
#include "standalone/shell/StandaloneBanner.h"
#include "ui/UiTestSupport.h"

namespace
{
using juce::gravlok_standalone::StandaloneBanner;

// The values are declared before the banner, so they outlive it even where TearDown() has not run.
class Banner : public uitest::ManualClockTest
{
protected:
    void SetUp() override
    {
        uitest::ManualClockTest::SetUp();
        // Tests start muted with no take running, so one about the live state has to unmute first.
        mute = true;
        recording = false;
        banner = std::make_unique<StandaloneBanner> (mute, recording);
        banner->setBounds (0, 0, 992, StandaloneBanner::height);
    }

    void TearDown() override
    {
        // The banner goes before the base class undoes its own set-up, the reverse of the order in
        // SetUp().
        banner = nullptr;
        uitest::ManualClockTest::TearDown();
    }

    /** Values notify their listeners asynchronously. */
    void set (juce::Value& value, bool state)
    {
        value = state;
        // Without this the banner would still show the old state when set() returns. A failed
        // ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE (uitest::runPostedMessages());
    }

    // The clock moves before the callback, so one callback sees the whole step: tick (150) gives
    // the state 150 ms on, without waiting and whatever the timer's own rate.
    void tick (juce::uint32 ms)
    {
        advance (ms);
        banner->timerCallback();
    }

    juce::Value mute, recording;
    std::unique_ptr<StandaloneBanner> banner;
};

TEST_F (Banner, LaysOutItsButtonsAndStatusAtAnyWidth)
{
    // The row adds up to the full 992 px: margin 16, mute 112, gap 8, status 600, gap 8, record
    // 112, gap 8, settings 112, margin 16. Only the status takes up the slack.
    EXPECT_EQ (banner->getMuteButton().getBounds(), juce::Rectangle<int> (16, 8, 112, 32));
    EXPECT_EQ (banner->getRecordButton().getBounds(), juce::Rectangle<int> (744, 8, 112, 32));
    EXPECT_EQ (banner->getSettingsButton().getBounds(), juce::Rectangle<int> (864, 8, 112, 32));
    EXPECT_EQ (banner->getStatusLabel().getBounds(), juce::Rectangle<int> (136, 8, 600, 32));

    banner->setBounds (0, 0, 391, 49);
    // The fixed parts need 392 px, so at 391 the status would come out at -1 px. It has to stop at
    // 0, as a negative width is no valid size.
    EXPECT_EQ (banner->getStatusLabel().getWidth(), 0);

    banner->setBounds (0, 0, 992, 90);   // taller strips centre the row
    // The bottom pixel row, where the line is drawn, is left out of the centring: (90 - 1 - 32) /
    // 2 gives 28, and the usual height of 49 gives (49 - 1 - 32) / 2 = 8.
    EXPECT_EQ (banner->getMuteButton().getY(), 28);
}

TEST_F (Banner, StartsMutedWithTheHintAndRecFadingOut)
{
    EXPECT_EQ (banner->getMuteButton().getButtonText(), "MUTED");
    EXPECT_TRUE (banner->getMuteButton().getToggleState());
    // REC cannot be used while the input is muted, and its red fades out to show it.
    EXPECT_FALSE (banner->getRecordButton().isEnabled());
    EXPECT_EQ (banner->getRecordButton().getButtonText(), "REC");
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::muteHint);
    EXPECT_TRUE (banner->getStatusLabel().isVisible());
    EXPECT_TRUE (banner->isTimerRunning()) << "the REC fade runs";

    // The fade takes 150 ms, so half of it leaves an alpha of 1 - 75 / 150 = 0.5 and the second
    // half ends it at exactly 0.
    tick (75);
    EXPECT_NEAR (banner->getDangerAlpha(), 0.5f, 1.0e-4f);
    // The same alpha has to reach the button as a property, not just stay inside the banner.
    EXPECT_NEAR ((double) banner->getRecordButton().getProperties()["orv_danger_alpha"], 0.5, 1.0e-4);
    tick (75);
    EXPECT_EQ (banner->getDangerAlpha(), 0.0f);
    // The timer runs only while something is animated, so a quiet banner must have stopped it.
    EXPECT_FALSE (banner->isTimerRunning()) << "nothing moves any more";

    set (mute, false);
    EXPECT_EQ (banner->getMuteButton().getButtonText(), "LIVE");
    EXPECT_TRUE (banner->getRecordButton().isEnabled());
    EXPECT_FALSE (banner->getStatusLabel().isVisible());
    // set() delivers messages without moving the manual clock, so the fade back to red is still at
    // its start here and needs the full 150 ms.
    tick (150);
    EXPECT_EQ (banner->getDangerAlpha(), 1.0f);
}

TEST_F (Banner, SavedNoticeFadesInHoldsAndFadesOut)
{
    set (mute, false);
    // Any fade of REC is over before the notice starts, so the timer check at the end depends on
    // the notice alone.
    tick (200);
    banner->showRecordingSavedNotice (7);
    EXPECT_EQ (banner->getStatusLabel().getText(), "Rec 7 DI + Amp saved successfully.");
    // The phases are 0 for no notice, 1 for fading in, 2 for holding and 3 for fading out. Phase 1
    // begins with the call itself, before any tick.
    EXPECT_EQ (banner->getNoticePhase(), 1);

    struct Step { juce::uint32 ms; int phase; float alpha; };
    // Each row gives a time step and the state expected right after it. The hold shows its exact
    // edge: 1499 ms in, it is still phase 2, and 1 ms later phase 3 begins with the alpha still at
    // 1.
    const Step steps[] = {
        { 75, 1, 0.5f }, { 75, 2, 1.0f },            // fading in, then holding
        { 1499, 2, 1.0f }, { 1, 3, 1.0f },            // held 1.5 s
        { 75, 3, 0.5f }, { 75, 0, 0.0f },            // fading out
    };

    for (const auto& step : steps)
    {
        tick (step.ms);
        EXPECT_EQ (banner->getNoticePhase(), step.phase) << "after " << step.ms;
        EXPECT_NEAR (banner->getNoticeAlpha(), step.alpha, 1.0e-4f) << "after " << step.ms;
        // JUCE keeps a component's alpha in 8 bits, so 0.5 comes back slightly off. That is why
        // the tolerance is wider here than for the banner's own value.
        EXPECT_NEAR (banner->getStatusLabel().getAlpha(), step.alpha, 1.0e-2f);
    }

    // Live and with a device there is no hint to go back to, so the label is hidden and the timer
    // has nothing left to move.
    EXPECT_FALSE (banner->getStatusLabel().isVisible());
    EXPECT_FALSE (banner->isTimerRunning());
}

TEST_F (Banner, MuteHintReturnsAfterANoticeAndNoDeviceIsSaid)
{
    banner->showRecordingSavedNotice (2);
    // One tick for each phase of the notice: fade in, hold, fade out.
    tick (150);
    tick (1500);
    tick (150);
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::muteHint);
    EXPECT_TRUE (banner->getStatusLabel().isVisible());

    // Still muted here, so this also shows that the missing device is said before the mute hint.
    banner->setDeviceAvailable (false);
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::noDeviceHint);
    set (mute, false);
    EXPECT_TRUE (banner->getStatusLabel().isVisible()) << "live without a device still says so";
}

TEST_F (Banner, AGoneJackServerIsSaidBeforeEverythingButANotice)
{
    struct Case { bool muted, deviceAvailable; };

    // The server flag is not cleared between passes. From the second pass on, the mute and the
    // device change underneath a hint that is already showing, and must not replace it.
    for (const auto& c : { Case { true, true }, Case { false, true }, Case { false, false }, Case { true, false } })
    {
        set (mute, c.muted);
        banner->setDeviceAvailable (c.deviceAvailable);
        banner->setJackServerGone (true);
        EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::jackServerGoneHint) << c.muted << c.deviceAvailable;
        EXPECT_TRUE (banner->getStatusLabel().isVisible());
    }

    banner->showRecordingSavedNotice (3);
    // This ends the fade in, so the notice is read while it holds.
    tick (150);
    EXPECT_TRUE (banner->getStatusLabel().getText().startsWith ("Rec 3"));
    tick (1500);
    tick (150);
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::jackServerGoneHint) << "back after the notice";

    // The last case left the banner muted and without a device. With the device and the server
    // back, the mute hint is the one that remains.
    banner->setDeviceAvailable (true);
    banner->setJackServerGone (false);
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::muteHint);
    set (mute, false);
    EXPECT_FALSE (banner->getStatusLabel().isVisible()) << "live with the server back: no status";
}

// A missing saved device is said over the mute and no-device hints, live or muted, and after a
// stopped device; once it plays, the status is as before.
TEST_F (Banner, AMissingSavedDeviceIsSaidAfterAStoppedDeviceAndBeforeTheHints)
{
    const juce::String missing = "Interface is not connected: playing through Default ALSA Output.";
    // A null expected stands for the missing-device text itself, which is built at run time and so
    // is not one of the banner's constants.
    struct Case { bool muted, deviceAvailable, deviceStopped; const char* expected; };

    // The first three rows put the text against the mute hint, no hint and the no-device hint, and
    // it wins each time. In the fourth the stopped device wins.
    for (const auto& c : { Case { true, true, false, nullptr }, Case { false, true, false, nullptr },
                           Case { false, false, false, nullptr }, Case { true, true, true, StandaloneBanner::deviceStoppedHint } })
    {
        set (mute, c.muted);
        banner->setDeviceAvailable (c.deviceAvailable);
        banner->setDeviceStopped (c.deviceStopped);
        banner->setMissingDevice (missing);
        EXPECT_EQ (banner->getStatusLabel().getText(), c.expected != nullptr ? juce::String (c.expected) : missing)
            << c.muted << c.deviceAvailable << c.deviceStopped;
        EXPECT_TRUE (banner->getStatusLabel().isVisible());
    }

    banner->setDeviceStopped (false);
    // A default-constructed string withdraws the text. The last case left the device available but
    // the banner muted, so unmuting is all that is left before the status can disappear.
    banner->setMissingDevice ({});
    set (mute, false);
    EXPECT_FALSE (banner->getStatusLabel().isVisible()) << "live with the saved device playing: no status";
}

// What a take lost, while it runs, comes before the device's timing and the mute; the device's
// own absence before both; the take's end clears it.
TEST_F (Banner, SaysWhatATakeLostAndHowTheDeviceKeepsTime)
{
    using Verdict = juce::gravlok_standalone::DeviceClock::Verdict;
    using Loss = juce::gravlok_standalone::TakeRecorder::DeviceLoss;
    const Loss lost { 2.44 };

    struct Case { bool muted, recording, deviceAvailable; Verdict timing; Loss loss; juce::String expected; };

    // The rows go from the device's timing to a take's loss to a missing device. Verdict::stopped
    // has no text of its own here, so the mute hint shows. A loss of 2.44 s is given as 2.4 and
    // one of 0.053 s as 0.053, while the plain 0.05 s in the seventh row is not reported and the
    // timing hint stays.
    const Case cases[] = {
        { true, false, true, Verdict::runsBehind, {}, StandaloneBanner::deviceSlowHint },
        { false, false, true, Verdict::runsBehind, {}, StandaloneBanner::deviceSlowHint },
        { false, false, true, Verdict::runsAhead, {}, StandaloneBanner::deviceFastHint },
        { true, false, true, Verdict::stopped, {}, StandaloneBanner::muteHint },
        { false, true, true, Verdict::runsBehind, lost, "This take lacks about 2.4 s of audio so far." },
        { false, true, true, Verdict::keepsTime, Loss { 0.053, {}, 0.0, true }, "This take lacks about 0.053 s of audio so far." },
        { false, true, true, Verdict::runsBehind, Loss { 0.05 }, StandaloneBanner::deviceSlowHint },
        { false, true, false, Verdict::runsBehind, lost, StandaloneBanner::noDeviceHint },
    };

    for (const auto& c : cases)
    {
        set (mute, c.muted);
        set (recording, c.recording);
        banner->setDeviceAvailable (c.deviceAvailable);
        banner->setDeviceTiming (c.timing);
        // The loss comes after the recording flag because the banner ignores a loss while no take
        // runs, as the end of this test shows. A default Loss clears the one from the pass before.
        banner->setTakeLoss (c.loss);
        EXPECT_EQ (banner->getStatusLabel().getText(), c.expected) << c.expected;
        EXPECT_TRUE (banner->getStatusLabel().isVisible()) << c.expected;
    }

    // The last case left a take running without a device. The device has to be back, or its hint
    // would hide what the end of the take does.
    banner->setDeviceAvailable (true);
    banner->setTakeLoss (lost);
    set (recording, false);
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::deviceSlowHint) << "the take's end clears its loss";
    // Setting the loss again shows that it is refused without a take, not merely cleared once when
    // the take ends.
    banner->setTakeLoss (lost);
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::deviceSlowHint) << "no take, no loss";
    banner->setDeviceTiming (Verdict::keepsTime);
    EXPECT_FALSE (banner->getStatusLabel().isVisible()) << "live, keeping time: no status";
}

// Audio lost while the program's own callbacks were late is the program's, with no side named
// where the evidence is mixed; a device that
// delivers nothing is named before what it plays in place of a missing one and before a take's
// loss; every such text fits the strip in two lines.
TEST_F (Banner, SaysWhoFellBehindAndWhatDeliversNothing)
{
    using Verdict = juce::gravlok_standalone::DeviceClock::Verdict;
    using Loss = juce::gravlok_standalone::TakeRecorder::DeviceLoss;
    // Live, so no mute hint can stand in for a text that failed to appear.
    set (mute, false);

    using Side = juce::gravlok_standalone::LossVerdict::Side;
    // The verdict is the same in all three rows; only the side changes the text.
    const std::pair<Side, const char*> sides[] = { { Side::programLate, StandaloneBanner::programSlowHint },
                                                   { Side::device, StandaloneBanner::deviceSlowHint },
                                                   { Side::none, StandaloneBanner::lossSlowHint } };

    for (const auto& [side, hint] : sides)
    {
        banner->setDeviceTiming (Verdict::runsBehind, side);
        EXPECT_EQ (banner->getStatusLabel().getText(), hint);
    }

    // The loop ended on Side::none. The late side is set again so that the take's text below has a
    // timing hint to win against.
    banner->setDeviceTiming (Verdict::runsBehind, Side::programLate);

    set (recording, true);
    // 12.34 s is rounded to 12.3. The late side adds the words about the program; the other loss,
    // with the device's side, is used for the width check below.
    const Loss late { 12.34, Side::programLate }, longest { 12.34, Side::device };
    banner->setTakeLoss (late);
    EXPECT_EQ (banner->getStatusLabel().getText(), "This take lacks about 12.3 s of audio so far: the program could not keep up.");

    const juce::String longName ("Default ALSA Output (currently PipeWire Media Server)");
    banner->setMissingDevice ("Scarlett 2i2 USB is not connected: playing through " + longName + ".");
    // The missing-device text and the take's loss are both set by now, and the silence still wins.
    // The same name given twice is said once.
    banner->setSilentDevice (true, longName, longName);
    EXPECT_EQ (banner->getStatusLabel().getText(), longName + " delivers no audio. Choose another device in SETTINGS.");
    banner->setDeviceStopped (true);
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::deviceStoppedHint) << "a device given up is no longer open";
    banner->setDeviceStopped (false);

    const auto twoNames = StandaloneBanner::describeSilence ("Scarlett 2i2 USB, USB Audio", longName);
    EXPECT_EQ (twoNames, "No audio comes through Scarlett 2i2 USB, USB Audio and " + longName + ". Choose another device in SETTINGS.");
    // With no names to give, the text still has a subject instead of a gap.
    EXPECT_EQ (StandaloneBanner::describeSilence ({}, {}), "The audio device delivers no audio. Choose another device in SETTINGS.");

    banner->setSilentDevice (true, "Scarlett 2i2 USB, USB Audio", longName);
    uitest::writePng (uitest::snapshot (*banner), "standalone-banner-silent.png");

    auto& label = banner->getStatusLabel();
    // The width left for text, which is the label's 600 px less its border on both sides.
    const auto width = (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();

    // A text may fill at most 95% of two lines, because wrapping at words leaves the end of the
    // first line partly empty. With 590 px for text the limit would be 1121 px.
    for (const auto& text : { twoNames, juce::String (StandaloneBanner::programSlowHint), juce::String (StandaloneBanner::lossSlowHint),
                              StandaloneBanner::describeTakeLoss (longest) })
        EXPECT_LE (label.getFont().getStringWidthFloat (text), 2.0f * width * 0.95f) << text;

    // The take and its loss are still set, so this also shows that the missing-device text comes
    // before a take's loss.
    banner->setSilentDevice (false, longName, longName);
    EXPECT_TRUE (banner->getStatusLabel().getText().startsWith ("Scarlett 2i2 USB is not connected")) << "silence over";
}

// Input and output on separate clocks are said after what is more pressing, before the mute
// hint, and the text fits the strip's two lines.
TEST_F (Banner, SaysInputAndOutputRunOnSeparateClocksWithTheWayOut)
{
    using Verdict = juce::gravlok_standalone::DeviceClock::Verdict;
    set (mute, true);
    banner->setSeparateClocks (true);
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::separateClocksHint);

    // The mute and the separate clocks both still apply, and the timing outranks them.
    banner->setDeviceTiming (Verdict::runsBehind);
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::deviceSlowHint);
    banner->setDeviceTiming (Verdict::keepsTime);

    auto& label = banner->getStatusLabel();
    const auto width = (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
    // The same limit of 95% of two lines as for the silence texts.
    EXPECT_LE (label.getFont().getStringWidthFloat (StandaloneBanner::separateClocksHint), 2.0f * width * 0.95f);
    uitest::writePng (uitest::snapshot (*banner), "standalone-banner-separate-clocks.png");

    banner->setSeparateClocks (false);
    EXPECT_EQ (banner->getStatusLabel().getText(), StandaloneBanner::muteHint);
}

TEST_F (Banner, RecordingShowsStopBlinksAndLocksSettings)
{
    set (mute, false);
    set (recording, true);
    EXPECT_EQ (banner->getRecordButton().getButtonText(), "STOP");
    EXPECT_FALSE (banner->getSettingsButton().isEnabled());
    EXPECT_TRUE (banner->isTimerRunning());

    tick (600);   // flips once, whenever it flipped before
    // Either state will do, as the checks that follow only compare with it.
    const auto lit = banner->isBlinkOn();
    tick (499);
    EXPECT_EQ (banner->isBlinkOn(), lit) << "at least 500 ms between flips";
    // The flip comes on exactly the 500th millisecond after the last one.
    tick (1);
    EXPECT_NE (banner->isBlinkOn(), lit);

    uitest::writePng (uitest::snapshot (*banner), "standalone-banner-recording.png");

    set (recording, false);
    EXPECT_EQ (banner->getRecordButton().getButtonText(), "REC");
    EXPECT_TRUE (banner->getSettingsButton().isEnabled());
    // The light is off once the take ends, whichever half of the blink it was in.
    EXPECT_FALSE (banner->isBlinkOn());
}

TEST_F (Banner, ClicksGoToTheCallbacksOrFlipTheMute)
{
    // The handler is called directly, with no mouse event. The value's change arrives by message,
    // hence the wait.
    banner->getMuteButton().onClick();
    EXPECT_TRUE (uitest::pumpUntil ([this] { return ! (bool) mute.getValue(); })) << "without a callback the switch flips the value itself";

    juce::Array<bool> requests;
    int records = 0, settings = 0;
    // The argument is the state asked for, not the current one: the banner is live by now, so a
    // click asks for true.
    banner->onMuteToggleRequested = [&requests] (bool muted) { requests.add (muted); };
    banner->onRecordClicked = [&records] { ++records; };
    banner->onSettingsClicked = [&settings] { ++settings; };

    banner->getMuteButton().onClick();
    banner->getRecordButton().onClick();
    banner->getSettingsButton().onClick();
    EXPECT_EQ (requests, juce::Array<bool> { true });
    EXPECT_FALSE ((bool) mute.getValue()) << "the callback decides";
    EXPECT_EQ (records, 1);
    EXPECT_EQ (settings, 1);
    // The switch acts on release of the mouse button, not on the press.
    EXPECT_FALSE (banner->getMuteButton().getTriggeredOnMouseDown());
}

TEST_F (Banner, PaintsItsStripLineAndRedMuteSwitch)
{
    // REC has to finish its fade first, or its pixel would still have some red in it.
    tick (150);
    const auto image = uitest::snapshot (*banner);
    uitest::writePng (image, "standalone-banner.png");
    // The points are chosen clear of captions: y = 2 lies above the row of buttons and y = 48 is
    // the last row of the strip. x = 72 and x = 800 are the middles of the mute and record
    // buttons, 2 px below their top edge.
    EXPECT_EQ (image.getPixelAt (500, 2).getARGB(), 0xff161616u);
    EXPECT_EQ (image.getPixelAt (500, 48).getARGB(), 0xff2d2d2du);
    EXPECT_EQ (image.getPixelAt (72, 10).getARGB(), 0xff952020u) << "MUTED is red";
    const auto rec = image.getPixelAt (800, 10);
    EXPECT_EQ (rec.getRed(), rec.getGreen()) << "REC faded to the disabled grey, not red";
    EXPECT_LT (rec.getRed(), 0x2d) << "and dimmed";
}
} // namespace
