// The amplifier view on a real processor: which parameter each control drives on either channel,
// where the controls sit against the face plates, the status lamp as bypass switch, the advanced card.
#include "editor/EditorTestSupport.h"
#include "ui/SharedFonts.h"
#include "ui/UiTestSupport.h"
#include "views/AmpViewParts.h"
#include "views/ArtSockets.h"

#include <BinaryData.h>

// Hands out the view's real controls by reference, so a test changes the same objects that the
// user would. Indexes are not checked: a knob index must be 0 to 8, and a Toggle value is used
// directly as the position of its button.
struct AmpViewTestAccess
{
    static InteractiveSlider& knob (AmpView& v, int i) { return v.knobs[(size_t) i]; }
    static juce::TextButton& toggle (AmpView& v, AmpView::Toggle t) { return v.toggles[(size_t) t]; }
    static juce::Component& card (AmpView& v) { return *v.advancedCard; }
    static juce::TextButton& advancedButton (AmpView& v) { return v.advancedButton; }
    static juce::TextButton& channelButton (AmpView& v) { return v.channelButton; }
};

namespace
{
using Access = AmpViewTestAccess;
using Rect = juce::Rectangle<int>;

/** Records what reaches one parameter: gestures and values, in order. */
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float v) override { events.add ("value " + juce::String (v)); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    juce::StringArray events;
};

/** A processor and the view on it, 992 x 576, showing the channel asked for. */
struct ViewRig
{
    explicit ViewRig (bool is7170 = true)
    {
        // The tick comes before the channel is chosen, so the start-up load cannot come later and
        // replace what the rig or a test has set.
        GravlokAudioProcessorTestAccess::timerTick (processor);   // the start-up preset load is behind us
        showChannel (is7170);
        // The channel is shown while the view still has no size. This call then lays it out again
        // at its real size.
        view.setSize (992, 576);
    }

    // The id must exist, because the lookup gives null for an unknown one and the result is
    // dereferenced at once. Values set through this parameter are normalised, whereas raw() reads
    // them in the parameter's own units.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    float raw (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    /** What the editor does when "channelSwitch" changes. */
    void showChannel (bool is7170)
    {
        parameter ("channelSwitch").setValueNotifyingHost (is7170 ? 1.0f : 0.0f);
        view.bindChannelControls (is7170);
        view.updatePowerAmpButtonText();
        // Called by hand because the channel changes the control positions but not the view's
        // size, and without a size change the framework does not ask for a new layout.
        view.resized();
    }

    void click (juce::Point<int> at, juce::ModifierKeys mods = uitest::leftButton)
    {
        // Hands the press straight to the view without a hit test, so a child component at that
        // point cannot take it. No release follows.
        view.mouseDown (uitest::mouseEvent (view, at.toFloat(), mods, at.toFloat(), false));
    }

    // Declared before the view, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    GravlokAudioProcessor processor;
    AmpView view { processor };
};

// What one channel is expected to look like and to drive. Entry i of knobX and knobIds belongs to
// knob i, and row is the top edge shared by the nine knobs. The picture name selects this
// channel's entries in artSockets.
struct ChannelCase
{
    bool is7170;
    int row;
    std::array<int, 9> knobX;
    std::array<const char*, 9> knobIds;
    std::array<const char*, 2> tooltips;
    const char* bright;
    const char* hpf;
    const char* tight;
    const char* sag;
    const char* powerAmp;
    const char* picture;
};

// Nine knobs at an even step of 64: 208 + 8 * 64 = 720. The switch called tight drives the
// parameter whose id ends in Djent.
const ChannelCase channel7170 { true, 352, { 208, 272, 336, 400, 464, 528, 592, 656, 720 },
    { "amp7170Gain", "amp7170Bloom", "amp7170Bass", "amp7170Mid", "amp7170Treble", "amp7170Master",
      "amp7170Output", "amp7170Presence", "amp7170Depth" },
    { "7170 Gain", "7170 Bloom" }, "amp7170Bright", "amp7170HPF", "amp7170Djent", "amp7170SagOn", "amp7170PowerAmp6L6",
    "GRA_AMP_6505_BG.png" };

// The steps are uneven here, from 72 to 96, so the positions have to be listed and cannot be
// computed. The output id also breaks the pattern, with ampKlean in front where the others have
// klean.
const ChannelCase channel777 { false, 336, { 136, 208, 288, 360, 432, 528, 600, 688, 776 },
    { "kleanVol1", "kleanVol2", "kleanBass", "kleanMid", "kleanTreble", "kleanMaster",
      "ampKleanOutput", "kleanPresence", "kleanDepth" },
    { "777 Vol1", "777 Vol2" }, "kleanBright", "kleanHPF", "kleanDjent", "kleanSagOn", "kleanPowerAmp6L6",
    "GRA_AMP_KLEAN_BG.png" };

class AmpViewChannel : public ::testing::TestWithParam<ChannelCase> {};

TEST_P (AmpViewChannel, KnobsSitInTheChannelsRowAndDriveItsParameters)
{
    const auto& c = GetParam();
    ViewRig rig (! c.is7170);   // start on the other channel: the view must move and re-attach
    rig.showChannel (c.is7170);
    const auto& other = c.is7170 ? channel777 : channel7170;

    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE (c.knobIds[(size_t) i]);
        auto& knob = Access::knob (rig.view, i);
        EXPECT_EQ (knob.getBounds(), Rect (c.knobX[(size_t) i], c.row, 48, 48));

        const auto otherBefore = rig.raw (other.knobIds[(size_t) i]);
        // Moves to 80 % of the range, for example 8 on a knob from 0 to 10. The check after it
        // makes sure that this is not the default, since a knob that drives nothing could
        // otherwise pass by already agreeing with its parameter.
        knob.setValue (knob.getMinimum() + (knob.getMaximum() - knob.getMinimum()) * 0.8, juce::sendNotificationSync);
        EXPECT_NE (knob.getValue(), rig.parameter (c.knobIds[(size_t) i]).convertFrom0to1 (rig.parameter (c.knobIds[(size_t) i]).getDefaultValue()));
        EXPECT_NEAR (rig.raw (c.knobIds[(size_t) i]), knob.getValue(), 1.0e-4);
        // The other channel's parameter must stay put. It would move too if the attachment from
        // before the channel change were still alive.
        EXPECT_EQ (rig.raw (other.knobIds[(size_t) i]), otherBefore);
    }

    EXPECT_EQ (Access::knob (rig.view, 0).getTooltip(), c.tooltips[0]);
    EXPECT_EQ (Access::knob (rig.view, 1).getTooltip(), c.tooltips[1]);
    EXPECT_EQ (Access::knob (rig.view, 6).getTooltip(), "Amp Output (post power amp)");
}

TEST_P (AmpViewChannel, SwitchesDriveTheChannelsParametersAndSafeAlwaysTheLimiter)
{
    const auto& c = GetParam();
    ViewRig rig (! c.is7170);
    rig.showChannel (c.is7170);

    // Five switches have one parameter per channel. The safe switch drives the same "safeMode" on
    // both, so its id is written out here and is not part of ChannelCase.
    const std::pair<AmpView::Toggle, const char*> cases[] {
        { AmpView::bright, c.bright }, { AmpView::hpf, c.hpf }, { AmpView::tight, c.tight },
        { AmpView::sag, c.sag }, { AmpView::powerAmp, c.powerAmp }, { AmpView::safe, "safeMode" },
    };

    for (const auto& [toggle, id] : cases)
    {
        SCOPED_TRACE (id);
        const auto before = rig.raw (id) > 0.5f;
        Access::toggle (rig.view, toggle).triggerClick();
        ASSERT_TRUE (uitest::runPostedMessages());   // triggerClick posts the click
        EXPECT_NE (rig.raw (id) > 0.5f, before);

        // ... and the parameter leads the switch back.
        rig.parameter (id).setValueNotifyingHost (before ? 1.0f : 0.0f);
        // Read without running the message loop: a change made on this thread has to reach the
        // button before setValueNotifyingHost returns.
        EXPECT_EQ (Access::toggle (rig.view, toggle).getToggleState(), before);
    }
}

// The generator records where it drew each socket; the rendered cap must turn about that point.
TEST_P (AmpViewChannel, EachKnobCapIsCentredOnItsSocketInTheFacePlate)
{
    const auto& c = GetParam();
    ViewRig rig (c.is7170);

    for (int i = 0; i < 9; ++i)
    {
        const auto control = "knob" + juce::String (i);
        // Stays null when no entry has both the picture and the control name, and the assertion
        // below then ends the test before the pointer is used.
        const ArtSocket* socket = nullptr;

        for (const auto& s : artSockets)
            if (juce::String (s.picture) == c.picture && control == s.control)
                socket = &s;

        ASSERT_NE (socket, nullptr) << control;
        auto& knob = Access::knob (rig.view, i);
        // At scale 1 one image pixel is one view pixel, so the knob's position can simply be added
        // to the centre found in the image.
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), false, 1.0f);

        // Alpha-weighted centre of the painted cap, in view coordinates.
        double sum = 0.0, sx = 0.0, sy = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Each pixel counts by its opacity and at its middle, hence the 0.5. A symmetrical
                // cap in a 48 pixel knob gives sx / sum = 24, so a knob at x = 208 turns about
                // 232.
                const auto a = (double) image.getPixelAt (x, y).getFloatAlpha();
                sum += a, sx += a * (x + 0.5), sy += a * (y + 0.5);
            }

        // Requires at least half of the 48 x 48 square, 1152 fully opaque pixels or the
        // equivalent. A round cap of full width covers about 1810. It also keeps the divisions
        // below away from a sum of 0.
        ASSERT_GT (sum, 48.0 * 48.0 * 0.5) << control << ": no cap painted";
        EXPECT_NEAR (knob.getX() + sx / sum, socket->centreX, 1.0) << control;
        EXPECT_NEAR (knob.getY() + sy / sum, socket->centreY, 1.0) << control;
    }
}

// The generated name becomes part of the test name, so it has to be unique for each channel and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (BothChannels, AmpViewChannel, ::testing::Values (channel7170, channel777),
                          [] (const auto& info) { return info.param.is7170 ? "ch7170" : "ch777"; });

//==============================================================================
struct LampCase
{
    bool is7170;
    juce::Point<int> at;
    bool rightButton;
    bool hits;
};

class AmpViewLamp : public ::testing::TestWithParam<LampCase> {};

TEST_P (AmpViewLamp, AClickInsideTheLampFlipsTheAmpBypassInOneGesture)
{
    const auto& c = GetParam();
    ViewRig rig (c.is7170);
    ParameterLog log (rig.parameter ("tabBypassAmp"));
    const auto mods = c.rightButton ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) : uitest::leftButton;

    rig.click (c.at, mods);
    // Checked after one click, so the log holds a single gesture. The host needs the begin and end
    // around the value to record the change as one step. A miss must leave the log empty, without
    // even a gesture that changes nothing.
    EXPECT_EQ (log.events, c.hits ? juce::StringArray ({ "begin", "value 1", "end" }) : juce::StringArray());

    rig.click (c.at, mods);
    // A hit flips the bypass back to 0 and a miss has left it there, so the same check serves both
    // kinds of case.
    EXPECT_EQ (rig.raw ("tabBypassAmp"), 0.0f);
}

// Left and top edges belong to the lamp, right and bottom edges do not. The 7170's lamp starts at
// (768, 304) and is 144 x 112, so (911, 415) hits while x = 912 and y = 416 miss. On the 777 the
// limits are 960 and 400. The point (800, 360) is inside the 7170's lamp but misses on the 777,
// which shows that the channel picks the rectangle.
INSTANTIATE_TEST_SUITE_P (Edges, AmpViewLamp, ::testing::Values (
    LampCase { true, { 768, 304 }, false, true }, LampCase { true, { 911, 415 }, false, true },
    LampCase { true, { 912, 360 }, false, false }, LampCase { true, { 840, 416 }, false, false },
    LampCase { true, { 767, 360 }, false, false }, LampCase { true, { 840, 360 }, true, false },
    LampCase { true, { 896, 320 }, false, true },   // the 777's lamp is not the 7170's
    LampCase { false, { 832, 240 }, false, true }, LampCase { false, { 959, 399 }, false, true },
    LampCase { false, { 960, 320 }, false, false }, LampCase { false, { 896, 400 }, false, false },
    LampCase { false, { 800, 360 }, false, false }, LampCase { false, { 896, 320 }, true, false }));

TEST (AmpViewLampPicture, ShowsTheLitLampsOfTheAmpsState)
{
    for (const bool is7170 : { true, false })
    {
        SCOPED_TRACE (is7170 ? "7170" : "777");
        ViewRig rig (is7170);
        const auto lamp = is7170 ? Rect (768, 304, 144, 112) : Rect (832, 240, 128, 160);
        // The 7170's AMP ON lamp is the right half; the 777 has one lamp in the middle.
        const auto probe = is7170 ? juce::Point<int> (876, 348) : juce::Point<int> (896, 312);

        // The amp starts without bypass, so the first picture has the lamp lit. The click on the
        // lamp's centre then turns the bypass on for the second one.
        const auto on = uitest::snapshot (rig.view);
        rig.click (lamp.getCentre());
        const auto off = uitest::snapshot (rig.view);
        uitest::writePng (off, juce::String ("amp-view-bypassed-") + (is7170 ? "7170" : "777") + ".png");

        // Lit is brighter than unlit.
        EXPECT_GT (on.getPixelAt (probe.x, probe.y).getBrightness(), off.getPixelAt (probe.x, probe.y).getBrightness() + 0.2f);
        // Outside the lamp nothing changes.
        EXPECT_EQ (on.getPixelAt (lamp.getX() - 4, lamp.getY() - 4), off.getPixelAt (lamp.getX() - 4, lamp.getY() - 4));
    }
}

//==============================================================================
struct ValveCase
{
    bool is7170;
    bool sixL6;
};

class AmpViewAdvancedCard : public ::testing::TestWithParam<ValveCase> {};

TEST_P (AmpViewAdvancedCard, ShowsSixSwitchesInOneRowOfAFixedWidthCard)
{
    const auto& c = GetParam();
    ViewRig rig (c.is7170);
    auto& view = rig.view;
    const auto* powerAmpId = c.is7170 ? "amp7170PowerAmp6L6" : "kleanPowerAmp6L6";
    rig.parameter (powerAmpId).setValueNotifyingHost (c.sixL6 ? 1.0f : 0.0f);
    // The button's text does not follow the parameter by itself, so it is refreshed after the
    // value is set.
    view.updatePowerAmpButtonText();

    auto& card = Access::card (view);
    auto& plus = Access::advancedButton (view);
    EXPECT_FALSE (card.isVisible());
    EXPECT_EQ (plus.getButtonText(), "+");

    plus.triggerClick();
    ASSERT_TRUE (uitest::runPostedMessages());
    ASSERT_TRUE (card.isVisible());
    EXPECT_EQ (plus.getButtonText(), "-");
    EXPECT_TRUE (plus.getToggleState());

    auto& powerAmp = Access::toggle (view, AmpView::powerAmp);
    EXPECT_EQ (powerAmp.getButtonText(), c.sixL6 ? "6L6" : "EL84");
    EXPECT_EQ (powerAmp.getToggleState(), c.sixL6);

    const AmpView::Toggle order[] { AmpView::hpf, AmpView::tight, AmpView::bright, AmpView::sag, AmpView::powerAmp, AmpView::safe };
    const auto font = makeMontserratMediumFont (18.0f);
    // Left edge of the first switch: the card starts at 96 and has a margin of 16. The loop adds
    // the width of each switch and a gap of 8.
    auto x = 96 + 16;

    for (auto t : order)
    {
        auto& button = Access::toggle (view, t);
        SCOPED_TRACE (button.getButtonText());
        // The power-amp switch is measured with "EL84" even while it reads "6L6". Its width
        // therefore stays the same when the text changes, and the card does not have to be
        // resized.
        const auto text = t == AmpView::powerAmp ? juce::String ("EL84") : button.getButtonText();
        const auto width = (int) std::ceil (font.getStringWidthFloat (text)) + 16;

        EXPECT_TRUE (button.isVisible());
        EXPECT_EQ (button.getBounds(), Rect (x, 516 + 8, width, 24));
        // Card and switches are siblings in the view, and a higher child index is further in
        // front. Behind the card the switches would be covered and could not be clicked.
        EXPECT_GT (view.getIndexOfChildComponent (&button), view.getIndexOfChildComponent (&card));
        x += width + 8;
    }

    // The card ends one margin after the last switch, whatever the power-amp text.
    EXPECT_EQ (card.getBounds(), Rect (96, 516, x - 8 + 16 - 96, 40));
    uitest::writePng (uitest::snapshot (view), juce::String ("amp-view-card-") + (c.is7170 ? "7170-" : "777-")
                                                   + (c.sixL6 ? "6L6" : "EL84") + ".png");

    powerAmp.triggerClick();
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_EQ (rig.raw (powerAmpId) > 0.5f, ! c.sixL6);
    view.updatePowerAmpButtonText();   // the editor does this when it hears the parameter
    EXPECT_EQ (powerAmp.getButtonText(), c.sixL6 ? "EL84" : "6L6");
    EXPECT_EQ (card.getBounds().getWidth(), x - 8 + 16 - 96);

    // Called directly and not through the button, so no message has to be delivered before the
    // state is read.
    view.toggleAdvancedCard();
    EXPECT_FALSE (card.isVisible());
    EXPECT_EQ (plus.getButtonText(), "+");
    EXPECT_FALSE (plus.getToggleState());

    // As siblings of the card the switches are not hidden along with it, so the view has to hide
    // them one by one.
    for (auto t : order)
        EXPECT_FALSE (Access::toggle (view, t).isVisible());
}

INSTANTIATE_TEST_SUITE_P (BothValves, AmpViewAdvancedCard, ::testing::Values (
    ValveCase { true, true }, ValveCase { true, false }, ValveCase { false, true }, ValveCase { false, false }),
    [] (const auto& info) { return juce::String (info.param.is7170 ? "ch7170_" : "ch777_").toStdString() + (info.param.sixL6 ? "6L6" : "EL84"); });

//==============================================================================
class AmpViewSwitchText : public uitest::ManualClockTest {};

// The text fades on a click or a parameter change (attachments send a click), never on hover.
TEST_F (AmpViewSwitchText, FadesOnClicksAndParameterChangesButNotOnHover)
{
    ViewRig rig;
    rig.view.toggleAdvancedCard();
    auto& safe = Access::toggle (rig.view, AmpView::safe);
    juce::Colour colour;

    // Passes the pointer over the button and away again without a press.
    safe.setState (juce::Button::buttonOver);
    safe.setState (juce::Button::buttonNormal);
    EXPECT_FALSE (getColourFlash (&safe, colour));

    rig.parameter ("safeMode").setValueNotifyingHost (1.0f);   // as the host would
    ASSERT_TRUE (getColourFlash (&safe, colour));
    EXPECT_EQ (colour, juce::Colour (0xff6c6e6f));             // from the grey towards white
    // The fade lasts 150 ms on the manual clock. At exactly 150 it is over and no colour is
    // reported any more.
    advance (150);
    EXPECT_FALSE (getColourFlash (&safe, colour));

    safe.triggerClick();
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_EQ (rig.raw ("safeMode"), 0.0f);
    ASSERT_TRUE (getColourFlash (&safe, colour));
    EXPECT_EQ (colour, juce::Colours::white);                  // from white back to the grey

    // The power-amp switch stays white when off.
    auto& powerAmp = Access::toggle (rig.view, AmpView::powerAmp);
    advance (150);
    // Writes the opposite of the current value, so it is a change whatever the power amp starts
    // as. The rig shows the 7170 by default, which is why this channel's id is used.
    rig.parameter ("amp7170PowerAmp6L6").setValueNotifyingHost (rig.raw ("amp7170PowerAmp6L6") > 0.5f ? 0.0f : 1.0f);
    // One millisecond before the end of the fade. A fade towards the grey would be almost there by
    // now, so white at this point shows that both ends are white.
    advance (149);
    ASSERT_TRUE (getColourFlash (&powerAmp, colour));
    EXPECT_EQ (colour, juce::Colours::white);
}

TEST (AmpViewWrappedClick, RunsTheHandlerItReplaced)
{
    ViewRig rig;
    auto& hpf = Access::toggle (rig.view, AmpView::hpf);
    int runs = 0;
    // Built by hand from a button and the handler it replaced, to call it without a click. Running
    // the callback must still run that handler.
    AmpView::ToggleStateCallback callback { &hpf, [&runs] { ++runs; } };
    callback();
    EXPECT_EQ (runs, 1);

    AmpView::ToggleStateCallback orphan { nullptr, [&runs] { ++runs; } };
    orphan();
    EXPECT_EQ (runs, 1);   // no button: nothing runs
}

//==============================================================================
TEST (AmpViewChannelButton, FlipsTheChannelInOneGestureAndTheEditorRebindsTheKnobs)
{
    // Uses the whole editor and not ViewRig, because here the editor itself must notice the
    // parameter and rebind the view; nothing in the test calls bindChannelControls.
    editortest::EditorRig rig;
    auto& view = *dynamic_cast<AmpView*> (GravlokEditorTestAccess::view (*rig.editor, 1));
    ParameterLog log (rig.parameter ("channelSwitch"));
    // The starting channel is read and not assumed, and the expectations below are chosen from it.
    // Leaving the 7170 must log "begin,value 0,end" and going to it "begin,value 1,end".
    const auto was7170 = rig.raw ("channelSwitch") > 0.5f;

    Access::channelButton (view).triggerClick();
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_EQ (log.events.joinIntoString (","), juce::String ("begin,value ") + (was7170 ? "0" : "1") + ",end");

    auto& knob = Access::knob (view, 0);
    // The first knob must have moved to the new channel's first position. Turning it to its
    // maximum then has to put 10 into that channel's parameter, which shows that the attachment
    // moved along with the layout.
    EXPECT_EQ (knob.getBounds(), was7170 ? Rect (136, 336, 48, 48) : Rect (208, 352, 48, 48));
    knob.setValue (knob.getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ (rig.raw (was7170 ? "kleanVol1" : "amp7170Gain"), 10.0f);

    const auto picture = uitest::snapshot (view);
    uitest::writePng (picture, "amp-view-after-channel-button.png");
    // The other head's badge sits on the button.
    EXPECT_GT (picture.getPixelAt (904, 536).getAlpha(), 0);
}
} // namespace
