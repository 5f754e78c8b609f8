/*
 * Checks that the gate knob and its readout convert between the stored threshold and the shown
 * level in both directions, so that typing back the displayed text leaves the parameter where it
 * was.
 */
#include "EditorTestSupport.h"

namespace
{
using Access = GravlokEditorTestAccess;
using editortest::EditorRig;

// The top bar shows and takes the level the gate opens at, while the stored value stays -40.
TEST (EditorGateText, KnobAndReadoutShowTheOpeningLevel)
{
    EditorRig rig;
    auto& knob = dynamic_cast<juce::Slider&> (Access::gateKnob (*rig.editor));
    auto& label = dynamic_cast<juce::Label&> (Access::gateLabel (*rig.editor));

    EXPECT_EQ (knob.getTextFromValue (-40.0), "-60.0 dB");
    EXPECT_NEAR (knob.getValueFromText ("-60 dB"), -40.0, 1.0e-6);
    EXPECT_EQ (knob.getTextFromValue (0.0), "OFF");

    // setValueNotifyingHost() takes a normalised value, hence the conversion; the knob may follow
    // only once messages run.
    rig.parameter ("gateThreshold").setValueNotifyingHost (rig.parameter ("gateThreshold").convertTo0to1 (-40.0f));
    ASSERT_TRUE (uitest::pumpUntil ([&knob] { return knob.getValue() == -40.0; }));

    knob.mouseDown (editortest::pressOn (knob, juce::ModifierKeys::leftButtonModifier, { 44.0f, 44.0f }));
    EXPECT_EQ (label.getText(), "-60.0 dB");
    // The raw value is read after the release, so a press that wrote the shown -60 back into the
    // parameter would be caught.
    knob.mouseUp (editortest::pressOn (knob, {}, { 44.0f, 44.0f }));
    EXPECT_EQ (rig.raw ("gateThreshold"), -40.0f);
}
} // namespace
