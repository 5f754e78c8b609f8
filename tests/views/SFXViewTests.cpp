/*
 * Exercises the rack view inside a real editor, from mouse input and host changes through to
 * parameters, texts and pixels. The rig sets parameters in their own units and mouse events go
 * directly to the controls. Much of the work concerns the delay time knob, which edits
 * milliseconds or note divisions depending on the sync parameter; tests that set that parameter
 * themselves refresh the knob before using it. The decay tests hold the knob, its texts and the
 * reverb engine to one scale.
 */
#include "engine/ReverbRackVoicing.h"
#include "RackViewTestSupport.h"
#include "ui/UiTestSupport.h"
#include "views/ArtSockets.h"
#include "views/RackValueTexts.h"
#include "views/TabView.h"
#include "views/ViewLayout.h"

#include <BinaryData.h>
#include <thread>

using racktest::GestureCounter;
using racktest::RackRig;

namespace
{
// The index of a name is the raw value of delayRackDivision and the knob's value in synced mode,
// for example 5 for 1/4 and 8 for 1/8. Fourteen names give the knob its range of 0 to 13.
const juce::StringArray divisionNames { "1/1", "1/2D", "1/2", "1/2T", "1/4D", "1/4", "1/4T",
                                        "1/8D", "1/8", "1/8T", "1/16D", "1/16", "1/16T", "1/32" };

void altClick (RackRig& rig, InteractiveSlider& knob)
{
    // The framework's order: the knob's own handlers, then its mouse listeners (the view).
    const juce::Point<float> p (40.0f, 40.0f);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    knob.mouseDown (uitest::mouseEvent (knob, p, alt, p, false));
    const auto release = uitest::mouseEvent (knob, p, juce::ModifierKeys (juce::ModifierKeys::altModifier), p, false);
    knob.mouseUp (release);
    // Calling a handler directly does not reach the component's mouse listeners, so the view is
    // given the release by hand.
    rig.view->mouseUp (release);
}

// Leaves the knob held, so that a test can change parameters in mid-drag before it calls
// release().
void press (InteractiveSlider& knob)
{
    const juce::Point<float> p (40.0f, 40.0f);
    knob.mouseDown (uitest::mouseEvent (knob, p, uitest::leftButton, p, false));
}

void release (InteractiveSlider& knob)
{
    const juce::Point<float> p (40.0f, 40.0f);
    knob.mouseUp (uitest::mouseEvent (knob, p, {}, p, false));
}
} // namespace

//==============================================================================
TEST (RackViewDelayTime, ReRangesBetweenMillisecondsAndDivisions)
{
    RackRig rig;
    auto& knob = rig.knob (SFXView::delayTime);
    const auto& timeRange = rig.parameter ("delayRackTime").getNormalisableRange();
    rig.set ("delayRackSync", 0.0f);

    // Both modes get a value up front, so each switch of mode shows whether the knob picks up the
    // right one: 480 ms or index 8.
    rig.set ("delayRackTime", 480.0f);
    rig.set ("delayRackDivision", 8.0f);
    rig.view->refreshDelayTimeKnob();
    EXPECT_DOUBLE_EQ (knob.getMinimum(), 20.0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 2000.0);
    EXPECT_DOUBLE_EQ (knob.getInterval(), 1.0);
    EXPECT_NEAR (knob.getSkewFactor(), timeRange.skew, 1.0e-6);
    // For 500 to sit in the middle, (500 - 20) / 1980 = 0.242 has to map to 0.5, which takes a
    // skew of about 0.49.
    EXPECT_LT (knob.getSkewFactor(), 0.6);   // 500 ms sits at mid-travel
    EXPECT_DOUBLE_EQ (knob.getValue(), 480.0);

    rig.set ("delayRackSync", 1.0f);
    rig.view->refreshDelayTimeKnob();
    EXPECT_DOUBLE_EQ (knob.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 13.0);
    EXPECT_DOUBLE_EQ (knob.getInterval(), 1.0);
    EXPECT_DOUBLE_EQ (knob.getSkewFactor(), 1.0);
    EXPECT_DOUBLE_EQ (knob.getValue(), 8.0);

    rig.set ("delayRackSync", 0.0f);
    rig.view->refreshDelayTimeKnob();
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 2000.0);
    EXPECT_NEAR (knob.getSkewFactor(), timeRange.skew, 1.0e-6);
    EXPECT_DOUBLE_EQ (knob.getValue(), 480.0);

    // The sweep is read after the changes of range, which must leave it at 270 degrees.
    const auto rotary = knob.getRotaryParameters();
    EXPECT_NEAR (rotary.endAngleRadians - rotary.startAngleRadians, 1.5f * juce::MathConstants<float>::pi, 1.0e-5f);
    EXPECT_TRUE (rotary.stopAtEnd);
}

TEST (RackViewDelayTime, KnobWritesTheParameterOfItsMode)
{
    RackRig rig;
    auto& knob = rig.knob (SFXView::delayTime);
    rig.set ("delayRackSync", 0.0f);
    rig.view->refreshDelayTimeKnob();

    // Synchronous notification runs the knob's listeners before setValue returns, so the parameter
    // can be read at once. The interval of 1 rounds 731.4 to 731.
    knob.setValue (731.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.raw ("delayRackTime"), 731.0f);

    rig.set ("delayRackSync", 1.0f);
    rig.view->refreshDelayTimeKnob();

    for (int index = 0; index < divisionNames.size(); ++index)
    {
        knob.setValue (index, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (rig.raw ("delayRackDivision"), (float) index);
        EXPECT_EQ (rig.parameter ("delayRackDivision").getCurrentValueAsText(), divisionNames[index]);
        // The read-out is asked for by the time parameter's id in both modes; when synced it
        // answers with the division name.
        EXPECT_EQ (rackReadoutText (rig.processor.parameters, "delayRackTime"), divisionNames[index]);
    }

    EXPECT_FLOAT_EQ (rig.raw ("delayRackTime"), 731.0f);   // the other mode's value is left alone
}

TEST (RackViewDelayTime, ADragKeepsItsRangeAndItsGesture)
{
    RackRig rig;
    auto& knob = rig.knob (SFXView::delayTime);
    rig.set ("delayRackSync", 0.0f);
    rig.view->refreshDelayTimeKnob();
    GestureCounter time (rig.parameter ("delayRackTime")), division (rig.parameter ("delayRackDivision"));

    press (knob);
    EXPECT_EQ (time.begun, 1);
    rig.set ("delayRackSync", 1.0f);   // automation during the drag
    rig.set ("delayRackTime", 900.0f);
    // Changing the range now would hand the held knob to another parameter and leave the host with
    // a gesture begun but not ended. The refresh therefore has no effect on the range until the
    // knob is let go.
    rig.view->refreshDelayTimeKnob();
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 2000.0);

    release (knob);
    EXPECT_EQ (time.ended, 1);
    EXPECT_EQ (division.begun + division.ended, 0);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 13.0);   // the mode change lands after the release

    press (knob);
    release (knob);
    EXPECT_EQ (division.begun, 1);
    EXPECT_EQ (division.ended, 1);
}

TEST (RackViewDelayTime, AltClickReturnsToTheDefaultAsOneGesture)
{
    struct Case { bool synced; const char* id; float start, expected; const char* text; };
    // The defaults are index 5, which is 1/4, and 250 ms. Each start value differs from its
    // default, so the reset can be seen.
    const Case cases[] = { { true, "delayRackDivision", 1.0f, 5.0f, "1/4" }, { false, "delayRackTime", 1200.0f, 250.0f, "250ms" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        RackRig rig;
        rig.set ("delayRackSync", c.synced ? 1.0f : 0.0f);
        rig.set (c.id, c.start);
        rig.view->refreshDelayTimeKnob();
        auto& knob = rig.knob (SFXView::delayTime);
        GestureCounter gestures (rig.parameter (c.id));

        altClick (rig, knob);
        EXPECT_FLOAT_EQ (rig.raw (c.id), c.expected);
        EXPECT_DOUBLE_EQ (knob.getValue(), c.expected);
        EXPECT_EQ (rackReadoutText (rig.processor.parameters, "delayRackTime"), c.text);
        // The press may report a gesture besides that of the reset, so the check asks for balanced
        // begins and ends, not for exactly one pair.
        EXPECT_GE (gestures.begun, 1);
        EXPECT_EQ (gestures.begun, gestures.ended);
    }
}

TEST (RackViewDelayTime, SyncSwitchClickReRangesTheKnob)
{
    RackRig rig;
    rig.set ("delayRackSync", 0.0f);
    rig.view->refreshDelayTimeKnob();
    // The test calls no refresh after the click: the view has to re-range the knob by itself once
    // the posted messages have run.
    auto& sync = SFXViewTestAccess::sync (*rig.view);
    sync.mouseDown (uitest::mouseEvent (sync, { 10.0f, 10.0f }, uitest::leftButton, { 10.0f, 10.0f }, false));
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_FLOAT_EQ (rig.raw ("delayRackSync"), 1.0f);
    EXPECT_DOUBLE_EQ (rig.knob (SFXView::delayTime).getMaximum(), 13.0);
}

//==============================================================================
class RackViewStereoSwitch : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P (RackViewStereoSwitch, IsLockedInMonoOnlyForOneInAndOneOut)
{
    const auto [inputs, outputs] = GetParam();
    // One input with two outputs still counts as stereo, so both counts must be 1 for the lock.
    const auto mono = inputs == 1 && outputs == 1;
    RackRig rig (inputs, outputs);
    auto& stereo = SFXViewTestAccess::stereo (*rig.view);

    // The parameter asks for stereo in every layout, and in mono the button has to read off
    // regardless.
    rig.set ("delayRackStereoMode", 1.0f);
    rig.view->refreshStereoModeButton();
    EXPECT_EQ (stereo.getInnerButton().getToggleState(), ! mono);
    EXPECT_EQ (stereo.isEnabled(), ! mono);

    // The mono picture is drawn only while the switch reads off: otherwise the plate shows through.
    TabView plate (BinaryData::GRA_RACK_BG_png, (size_t) BinaryData::GRA_RACK_BG_pngSize);
    // The plate needs the view's size, so that the same area covers the same artwork in both
    // snapshots.
    plate.setSize (992, 576);
    const auto area = stereo.getBounds();
    EXPECT_EQ (! mono, uitest::samePixels (rig.view->createComponentSnapshot (area), plate.createComponentSnapshot (area)));

    // The parameter stands at 1, so a click takes it to 0 where the switch is enabled, while the
    // locked switch has to ignore the same event.
    stereo.mouseDown (uitest::mouseEvent (stereo, { 10.0f, 10.0f }, uitest::leftButton, { 10.0f, 10.0f }, false));
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_FLOAT_EQ (rig.raw ("delayRackStereoMode"), mono ? 1.0f : 0.0f);   // mono keeps the parameter's value
}

INSTANTIATE_TEST_SUITE_P (Layouts, RackViewStereoSwitch,
                          ::testing::Values (std::pair { 1, 1 }, std::pair { 1, 2 }, std::pair { 2, 2 }));

//==============================================================================
// One decay scale: the knob, its text, typed entry, read-out, host text and the reverb's own time.
TEST (RackViewDecay, KnobReadoutEntryHostAndEngineAgree)
{
    RackRig rig;
    auto& knob = rig.knob (SFXView::reverbDecay);
    auto& decay = rig.parameter ("reverbRackDecay");

    // This is the engine's side of the comparison. The loop puts the raw decay into element 0 and
    // leaves the other settings as they are here.
    auto voicing = AmpCore::FloodVoicing::makePrepareVoicing();
    AmpCore::FloodVoicing::applySettingsVoicing (voicing);

    struct Case { float raw; const char* text; };
    const Case cases[] = { { 0.0f, "0.10" }, { 0.25f, "1.23" }, { 0.5f, "3.00" }, { 0.75f, "5.80" }, { 1.0f, "10.00" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        rig.set ("reverbRackDecay", c.raw);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), juce::String (c.text) + " s");
        EXPECT_EQ (decay.getCurrentValueAsText(), juce::String (c.text) + " s");
        // The read-out has no space before the unit, unlike the knob and host texts.
        EXPECT_EQ (rackReadoutText (rig.processor.parameters, "reverbRackDecay"), juce::String (c.text) + "s");
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), c.raw, 1.0e-4);

        auto block = voicing;
        block[0] = c.raw;
        EXPECT_EQ (juce::String (AmpCore::mapReverbDecay (block).reverbTimeSeconds, 2), c.text);

        // Typing the host's text into the knob lands on the same raw value.
        const auto hostText = decay.getCurrentValueAsText();
        // Moves the parameter far away first, for example to 0.9 for a raw value of 0.25, so that
        // only the typed entry can bring it back. The text is rounded to two decimals, yet the raw
        // value must return to within a millionth, which calls for snapping to the parameter's
        // steps.
        rig.set ("reverbRackDecay", c.raw < 0.5f ? 0.9f : 0.1f);
        knob.setValue (knob.getValueFromText (hostText), juce::sendNotificationSync);
        EXPECT_NEAR (rig.raw ("reverbRackDecay"), c.raw, 1.0e-6f);
    }

    // Entries beyond the range are held at its ends, and text without a number gives the minimum,
    // just as 0 does.
    EXPECT_DOUBLE_EQ (knob.getValueFromText ("20"), 10.0);
    EXPECT_NEAR (knob.getValueFromText ("0"), 0.1, 1.0e-6);
    EXPECT_NEAR (knob.getValueFromText ("no number"), 0.1, 1.0e-6);
}

TEST (RackViewDecay, KnobFollowsAutomationFromAnotherThread)
{
    RackRig rig;
    // A change made off the message thread reaches the knob through the message queue, hence the
    // pumping below. Joining first makes sure that the value is written before the wait begins.
    std::thread host ([&] { rig.set ("reverbRackDecay", 0.75f); });
    host.join();
    auto& decay = rig.knob (SFXView::reverbDecay);
    EXPECT_TRUE (uitest::pumpUntil ([&decay] { return decay.getTextFromValue (decay.getValue()) == "5.80 s"; }));
    EXPECT_FLOAT_EQ (rig.raw ("reverbRackDecay"), 0.75f);   // following wrote nothing back
}

TEST (RackViewDecay, DoubleClickResetsParameterAndKnobAsOneGesture)
{
    RackRig rig;
    rig.set ("reverbRackDecay", 0.9f);
    auto& knob = rig.knob (SFXView::reverbDecay);
    GestureCounter gestures (rig.parameter ("reverbRackDecay"));

    const juce::Point<float> p (40.0f, 40.0f);
    // The last argument is the click count. No separate press or release is sent, so the single
    // gesture counted below comes from the reset alone.
    knob.mouseDoubleClick (uitest::mouseEvent (knob, p, uitest::leftButton, p, false, 2));
    EXPECT_FLOAT_EQ (rig.raw ("reverbRackDecay"), 0.5f);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "3.00 s");
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
}

//==============================================================================
TEST (RackViewReadouts, TextOfEveryKnob)
{
    RackRig rig;
    // When synced, the time row would read as a note division.
    rig.set ("delayRackSync", 0.0f);
    struct Case { const char* id; float value; const char* text; };
    // Values are in each parameter's own units: a feedback of 1.5 reads 150%, while decay is
    // stored as 0 to 1 and reads 3.00s at 0.5.
    const Case cases[] = {
        { "delayRackTime", 480.4f, "480ms" },      { "delayRackFeedback", 1.5f, "150%" },
        { "delayRackFeedback", 0.5f, "50%" },      { "delayRackModDepth", 0.37f, "37%" },
        { "delayRackMix", 0.25f, "25%" },          { "delayRackLevel", -3.5f, "-3.5dB" },
        { "delayRackLevel", 12.0f, "12.0dB" },     { "reverbRackPredelay", 22.0f, "22ms" },
        { "reverbRackDecay", 0.5f, "3.00s" },      { "reverbRackHpf", 100.0f, "100hz" },
        { "reverbRackLpf", 6000.0f, "6000hz" },    { "reverbRackMix", 0.25f, "25%" },
        { "reverbRackShimmer", 0.1f, "10%" },      { "chorusRackRate", 0.15f, "0.15hz" },
        { "chorusRackDepth", 0.25f, "25%" },       { "chorusRackMix", 0.5f, "50%" },
    };

    for (const auto& c : cases)
    {
        rig.set (c.id, c.value);
        EXPECT_EQ (rackReadoutText (rig.processor.parameters, c.id), c.text) << c.id;
    }

    EXPECT_EQ (rackReadoutText (rig.processor.parameters, "inputGain"), "");   // not a rack knob
    EXPECT_EQ (rackReadoutText (rig.processor.parameters, "noSuchParameter"), "");
}

// Each read-out shows its own knob's parameter once its knob moves.
TEST (RackViewReadouts, EveryOverlaySitsOnItsKnobAndReadsItsParameter)
{
    RackRig rig;
    // The order must follow SFXView::Knob, since k indexes both the ids and the knobs.
    const char* const ids[] = { "delayRackTime", "delayRackFeedback", "delayRackModDepth", "delayRackMix", "delayRackLevel",
                                "reverbRackPredelay", "reverbRackDecay", "reverbRackHpf", "reverbRackLpf", "reverbRackMix",
                                "reverbRackShimmer", "chorusRackRate", "chorusRackDepth", "chorusRackMix" };

    for (int k = 0; k < SFXView::numKnobs; ++k)
    {
        const auto knobIndex = (SFXView::Knob) k;
        auto& knob = rig.knob (knobIndex);
        auto& overlay = SFXViewTestAccess::readout (*rig.view, knobIndex);
        SCOPED_TRACE (ids[k]);
        EXPECT_EQ (overlay.getBounds(), knob.getBounds());
        EXPECT_FALSE (overlay.isVisible());
        // Children with a higher index are painted later, so the read-out lies over its knob.
        EXPECT_GT (rig.view->getIndexOfChildComponent (&overlay), rig.view->getIndexOfChildComponent (&knob));

        overlay.setVisible (true);
        // A share of the travel is a valid target whatever the knob's range and skew.
        knob.setValue (knob.proportionOfLengthToValue (0.3), juce::sendNotificationSync);
        // Two empty strings would compare equal, so the overlay must first be shown to have text.
        EXPECT_TRUE (overlay.getText().isNotEmpty());
        EXPECT_EQ (overlay.getText(), rackReadoutText (rig.processor.parameters, ids[k]));
    }
}

//==============================================================================
TEST (RackViewLayout, ControlsSitOnTheArtworksSockets)
{
    RackRig rig;
    const auto controls = SFXViewTestAccess::controls (*rig.view);
    ASSERT_EQ (controls.size(), ViewLayout::Rack::controls.size());

    for (const auto& [name, component] : controls)
    {
        SCOPED_TRACE (name);
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->getParentComponent(), rig.view);
        const auto bounds = ViewLayout::find (ViewLayout::Rack::controls, name.toRawUTF8());
        EXPECT_EQ (component->getBounds(), juce::Rectangle<int> (bounds.x, bounds.y, bounds.width, bounds.height));

        // Counting the matches makes a control with no socket, or with two, fail instead of
        // passing unchecked.
        int found = 0;
        for (const auto& socket : artSockets)
        {
            if (juce::String (socket.picture) != "GRA_RACK_BG.png" || name != socket.control)
                continue;
            ++found;
            EXPECT_NEAR (component->getBounds().toFloat().getCentreX(), socket.centreX, 0.5f);
            EXPECT_NEAR (component->getBounds().toFloat().getCentreY(), socket.centreY, 0.5f);
        }
        EXPECT_EQ (found, 1);
    }
}

// Pictures for people: the view in the suite's default state, with the decay read-out showing.
TEST (RackViewLayout, PaintsTheRackWithAReadoutOverItsKnob)
{
    RackRig rig;
    auto& knob = rig.knob (SFXView::reverbDecay);
    auto& overlay = SFXViewTestAccess::readout (*rig.view, SFXView::reverbDecay);
    const auto inside = knob.getBounds().getCentre() + juce::Point<int> (0, 22);   // in the disc, under the text
    // Sampled before the overlay appears, to get the brightness of the bare knob at that spot.
    const auto bare = uitest::snapshot (*rig.view).getPixelAt (inside.x, inside.y);

    overlay.setVisible (true);
    overlay.setAlpha (1.0f);
    knob.setValue (knob.proportionOfLengthToValue (0.75), juce::sendNotificationSync);
    EXPECT_EQ (overlay.getText(), "5.80s");

    const auto image = uitest::snapshot (*rig.view);
    uitest::writePng (image, "rack-view.png");
    EXPECT_EQ (image.getWidth(), 992);
    EXPECT_EQ (image.getHeight(), 576);
    // The read-out has to take away more than 40% of the brightness, for example from 0.50 to
    // below 0.30.
    EXPECT_LT (image.getPixelAt (inside.x, inside.y).getBrightness(), bare.getBrightness() * 0.6f);
}
