/*
 * Pins down the parameter layout that hosts see, by comparing a test host built from it with
 * tables of expected values. The tables cover order, names, groups and default texts, then raw
 * defaults, the shape of the ranges and the way typed text is read. Most tests share a fixture
 * with a fixed cabinet count of 24, while the CabIndexRange tests build their own hosts to try
 * other counts and the built-in catalogue. Conversions go through the parameters' own ranges and
 * text functions, without changing a parameter's value.
 */
#include "engine/FactoryCabs.h"
#include "processor/LayoutTestHost.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// The last test holds this against the built-in catalogue. The typed-text table relies on it too:
// 40 typed into cab2Index ends at 24.
constexpr int catalogueSize = 24;

// One expected parameter. defaultText is what the parameter prints for its default value, unit
// included, not the raw number: kleanVol1 holds 5.0 and prints "50 %".
struct ParameterRow
{
    const char* id;
    const char* name;
    const char* group;
    const char* defaultText;
};

// The whole host-visible layout in its order: hosts store projects and automation by this.
const ParameterRow layoutRows[] {
    { "inputGain", "Input", "general", "0.0 dB" },
    { "outputGain", "Output", "general", "0.0 dB" },
    { "gateThreshold", "Gate", "general", "OFF" },
    { "tabBypassPedals", "Pedals Bypass", "general", "Off" },
    { "tabBypassAmp", "Amps Bypass", "general", "Off" },
    { "tabBypassCab", "Cabs Bypass", "general", "Off" },
    { "tabBypassSfx", "Racks Bypass", "general", "Off" },
    { "channelSwitch", "Amp Selected", "amps", "7170" },
    { "kleanVol1", "777 Amp Vol1", "amps", "50 %" },
    { "kleanVol2", "777 Amp Vol2", "amps", "50 %" },
    { "kleanBass", "777 Amp Bass", "amps", "50 %" },
    { "kleanMid", "777 Amp Mid", "amps", "50 %" },
    { "kleanTreble", "777 Amp Treble", "amps", "50 %" },
    { "kleanMaster", "777 Amp Master", "amps", "50 %" },
    { "kleanPresence", "777 Amp Presence", "amps", "50 %" },
    { "kleanDepth", "777 Amp Depth", "amps", "50 %" },
    { "ampKleanOutput", "777 Amp Output", "amps", "0.0 dB" },
    { "kleanBright", "777 Advanced Bright", "amps", "Off" },
    { "kleanHPF", "777 Advanced HPF", "amps", "On" },
    { "kleanSagOn", "777 Advanced SAG", "amps", "Off" },
    { "kleanDjent", "777 Advanced Tight", "amps", "Off" },
    { "amp7170Gain", "7170 Amp Gain", "amps", "50 %" },
    { "amp7170Bloom", "7170 Amp Bloom", "amps", "50 %" },
    { "amp7170Bass", "7170 Amp Bass", "amps", "50 %" },
    { "amp7170Mid", "7170 Amp Mid", "amps", "50 %" },
    { "amp7170Treble", "7170 Amp Treble", "amps", "50 %" },
    { "amp7170Master", "7170 Amp Master", "amps", "50 %" },
    { "amp7170Presence", "7170 Amp Presence", "amps", "50 %" },
    { "amp7170Depth", "7170 Amp Depth", "amps", "50 %" },
    { "amp7170Output", "7170 Amp Output", "amps", "0.0 dB" },
    { "amp7170Bright", "7170 Advanced Bright", "amps", "Off" },
    { "amp7170HPF", "7170 Advanced HPF", "amps", "On" },
    { "amp7170SagOn", "7170 Advanced SAG", "amps", "Off" },
    { "amp7170Djent", "7170 Advanced Tight", "amps", "Off" },
    { "kleanPowerAmp6L6", "777 Advanced Power Amp", "amps", "6L6" },
    { "amp7170PowerAmp6L6", "7170 Advanced Power Amp", "amps", "6L6" },
    { "delayRackSync", "TIME Delay Sync", "delay", "Off" },
    { "delayRackTime", "TIME Delay Time", "delay", "250 ms" },
    { "delayRackFeedback", "TIME Delay Feedback", "delay", "50 %" },
    { "delayRackModMode", "TIME Delay Modulation Type", "delay", "Chorus" },
    { "delayRackModDepth", "TIME Delay Modulation Depth", "delay", "50 %" },
    { "delayRackStereoMode", "TIME Delay Mono or Stereo", "delay", "Stereo" },
    { "delayRackMix", "TIME Delay Mix", "delay", "25 %" },
    { "delayRackLevel", "TIME Delay Level", "delay", "0.0 dB" },
    { "delayRackOn", "TIME Delay Power", "delay", "Off" },
    { "delayRackDivision", "TIME Delay Division", "delay", "1/4" },
    { "reverbRackPredelay", "FLOOD Reverb Predelay", "reverb", "22 ms" },
    { "reverbRackDecay", "FLOOD Reverb Decay", "reverb", "3.00 s" },
    { "reverbRackShimmer", "FLOOD Reverb Shimmer", "reverb", "0 %" },
    { "reverbRackHpf", "FLOOD Reverb HPF", "reverb", "100 Hz" },
    { "reverbRackLpf", "FLOOD Reverb LPF", "reverb", "6.00 kHz" },
    { "reverbRackMix", "FLOOD Reverb Mix", "reverb", "25 %" },
    { "reverbRackOn", "FLOOD Reverb Power", "reverb", "Off" },
    { "chorusRackRate", "CIRCLE Chorus Rate", "chorus", "0.15 Hz" },
    { "chorusRackDepth", "CIRCLE Chorus Depth", "chorus", "25 %" },
    { "chorusRackMix", "CIRCLE Chorus Mix", "chorus", "50 %" },
    { "chorusRackPrePost", "CIRCLE Chorus Pre or Post", "chorus", "Post" },
    { "chorusRackOn", "CIRCLE Chorus Power", "chorus", "Off" },
    { "compPedalCompression", "VIRA Comp", "pedals", "50 %" },
    { "compPedalOutput", "VIRA Level", "pedals", "0.0" },
    { "dynaCompMode", "VIRA Power", "pedals", "Off" },
    { "overdrivePedalDrive", "RADID Drive", "pedals", "50 %" },
    { "overdrivePedalTone", "RADID Tone", "pedals", "50 %" },
    { "overdrivePedalVolume", "RADID Level", "pedals", "0.0" },
    { "overdrivePedalBite", "RADID Bite", "pedals", "50 %" },
    { "overdrivePedalVintageMode", "RADID Mode", "pedals", "Modern" },
    { "tsDriveMode", "RADID Power", "pedals", "Off" },
    { "graDriveDb", "ZIZ Drive", "pedals", "18.0 dB" },
    { "graFreq", "ZIZ Frequency", "pedals", "1.00 kHz" },
    { "graAmount", "ZIZ Amount", "pedals", "50 %" },
    { "graOn", "ZIZ Power", "pedals", "Off" },
    { "cab1Index", "Cab 1", "cabs", "1" },
    { "cab2Index", "Cab 2", "cabs", "2" },
    { "cab1On", "Cab 1 Power", "cabs", "On" },
    { "cab1PhaseFlip", "Cab 1 Phase", "cabs", "Normal" },
    { "cab1Vol", "Cab 1 Level", "cabs", "0.0" },
    { "cab1Delay", "Cab 1 Delay", "cabs", "0.000" },
    { "cab2On", "Cab 2 Power", "cabs", "On" },
    { "cab2PhaseFlip", "Cab 2 Phase", "cabs", "Normal" },
    { "cab2Vol", "Cab 2 Level", "cabs", "0.0" },
    { "cab2Delay", "Cab 2 Delay", "cabs", "0.000" },
    { "cabBlend", "Cab XY Blender", "cabs", "0.00" },
    { "shortRoomMix", "Room Level", "cabs", "0.00" },
    { "cabBypass", "Bypass Cabs", "cabs", "Off" },
    { "unmudOn", "UNMUD Power", "eq", "Off" },
    { "unmudThresh", "UNMUD Threshold", "eq", "-6.0 dB" },
    { "cabEqHPF", "EQ HPF", "eq", "80 Hz" },
    { "cabEqLPF", "EQ LPF", "eq", "9.00 kHz" },
    { "eq60", "EQ 60 Hz", "eq", "0.0 dB" },
    { "eq125", "EQ 125 Hz", "eq", "0.0 dB" },
    { "eq250", "EQ 250 Hz", "eq", "0.0 dB" },
    { "eq500", "EQ 500 Hz", "eq", "0.0 dB" },
    { "eq1k", "EQ 1 kHz", "eq", "0.0 dB" },
    { "eq2k", "EQ 2 kHz", "eq", "0.0 dB" },
    { "eq4k", "EQ 4 kHz", "eq", "0.0 dB" },
    { "eq8k", "EQ 8 kHz", "eq", "0.0 dB" },
    { "cabEqBypass", "EQ Power", "eq", "Off" },
    { "safeMode", "Limiter", "advanced", "Off" },
    { "hpfInputNew", "Input Hi-pass", "advanced", "140" },
    { "preampLowPassFreq", "Preamp Low-pass", "advanced", "7500" },
    { "preampHighPassFreq", "Preamp Hi-pass", "advanced", "150" },
    { "monoStereoMode", "MO/ST", "advanced", "MO" },
};

// Each id missing here is expected to be automatable, so a new row in layoutRows needs an entry
// only if hosts must not automate it.
const std::set<juce::String> notAutomatableIds { "cab1Index", "cab2Index", "hpfInputNew", "preampLowPassFreq",
                                                 "preampHighPassFreq" };

// Finds the top-level group that holds the parameter directly; one inside a nested group, or in no
// group at all, gives nullptr.
const juce::AudioProcessorParameterGroup* groupOf (const juce::AudioProcessor& processor,
                                                   const juce::AudioProcessorParameter& parameter)
{
    // The const_cast only lets contains() compare pointers, because the group's array holds
    // non-const ones; nothing is written through it.
    for (auto* group : processor.getParameterTree().getSubgroups (false))
        if (group->getParameters (false).contains (const_cast<juce::AudioProcessorParameter*> (&parameter)))
            return group;

    return nullptr;
}

class ParameterLayoutTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with a host at its
    // defaults.
    testsupport::LayoutTestHost host { catalogueSize };

    float valueAt (const juce::String& id, float normalised)
    {
        // The conversion clamps and snaps to the range's step, so the expected values in the
        // tables are snapped ones. The parameter itself does not move.
        return host.parameter (id).convertFrom0to1 (normalised);
    }

    /** The text a host shows after typing: typed text to a normalised value and back. */
    juce::String textAfterTyping (const juce::String& id, const juce::String& typed)
    {
        auto& parameter = host.parameter (id);
        // Two conversions in a row, so clamping and snapping done on the way in show up in the
        // text. A length of 0 asks for the text uncut.
        return parameter.getText (parameter.getValueForText (typed), 0);
    }
};
} // namespace

//==============================================================================
TEST_F (ParameterLayoutTest, ListsEveryParameterInOrderWithNameGroupAndDefaultText)
{
    const auto& parameters = host.getParameters();
    // Fatal on purpose: the loop indexes layoutRows by the host's count, and a longer list would
    // read past the end of the table.
    ASSERT_EQ (parameters.size(), (int) std::size (layoutRows));

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& row = layoutRows[i];
        // Ids and ranges belong to RangedAudioParameter, so a parameter of another type ends the
        // test here instead of being dereferenced as null.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr) << row.id;
        SCOPED_TRACE (row.id);

        EXPECT_EQ (parameter->getParameterID(), juce::String (row.id));
        EXPECT_EQ (parameter->getName (100), juce::String (row.name));
        // The unit is already part of the text, as in "0.0 dB"; a label as well would make hosts
        // show it twice.
        EXPECT_EQ (parameter->getLabel(), juce::String());
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 0), juce::String (row.defaultText));
        // JUCE's Audio Unit wrapper sorts parameters by version hint, so changing a hint can
        // change the order seen there even though this table's order still holds.
        EXPECT_EQ (parameter->getVersionHint(), juce::String (row.id) == "gateThreshold" ? 1 : 0);
        // count() is 0 for an id outside the set, which is the automatable case.
        EXPECT_EQ (parameter->isAutomatable(), notAutomatableIds.count (row.id) == 0);
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto* group = groupOf (host, *parameter);
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getID(), juce::String (row.group));
    }
}

TEST_F (ParameterLayoutTest, BuildsNineGroupsInOrder)
{
    // The sizes add up to 102, the number of rows in layoutRows, so a parameter added there must
    // also raise its group's size here.
    struct GroupRow { const char* id; const char* name; int size; };
    const GroupRow expected[] { { "general", "General", 7 }, { "amps", "Amps", 29 },   { "delay", "Delay", 10 },
                                { "reverb", "Reverb", 7 },   { "chorus", "Chorus", 5 }, { "pedals", "Pedals", 13 },
                                { "cabs", "Cabs", 13 },      { "eq", "EQ", 13 },        { "advanced", "Advanced", 5 } };

    // Without recursion, so only top-level groups are counted; a group nested in another would
    // show up only in its parent's size below.
    const auto groups = host.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), (int) std::size (expected));

    for (int i = 0; i < groups.size(); ++i)
    {
        EXPECT_EQ (groups[i]->getID(), juce::String (expected[i].id));
        EXPECT_EQ (groups[i]->getName(), juce::String (expected[i].name));
        EXPECT_EQ (groups[i]->getSeparator(), juce::String ("/"));
        // Recursive, unlike the lookup in groupOf, so parameters of nested groups would count
        // towards the size.
        EXPECT_EQ (groups[i]->getParameters (true).size(), expected[i].size) << expected[i].id;
    }
}

TEST_F (ParameterLayoutTest, RawDefaultsAreInTheEnginesUnits)
{
    // Raw values can differ from what is shown: delayRackFeedback holds 0.5 for "50 %",
    // delayRackDivision holds 5 for "1/4", and cabEqBypass holds 1 while its text reads "Off".
    struct DefaultRow { const char* id; float value; };
    const DefaultRow expected[] { { "gateThreshold", 0.0f },      { "channelSwitch", 1.0f },     { "kleanVol1", 5.0f },
                                  { "delayRackTime", 250.0f },    { "delayRackFeedback", 0.5f }, { "delayRackDivision", 5.0f },
                                  { "reverbRackHpf", 100.0f },    { "reverbRackLpf", 6000.0f },  { "chorusRackRate", 0.15f },
                                  { "graDriveDb", 18.0f },        { "graFreq", 1000.0f },        { "cab1Index", 1.0f },
                                  { "cab2Index", 2.0f },          { "unmudThresh", -6.0f },      { "cabEqHPF", 80.0f },
                                  { "cabEqLPF", 9000.0f },        { "cabEqBypass", 1.0f },       { "hpfInputNew", 140.0f },
                                  { "preampLowPassFreq", 7500.0f }, { "preampHighPassFreq", 150.0f }, { "monoStereoMode", 0.0f } };

    for (const auto& row : expected)
    {
        // The first check reads the value the state holds after construction, the second converts
        // the declared default back through the range. A default that is off the range's step or
        // outside its limits would make them miss the table.
        EXPECT_NEAR (host.state.getRawParameterValue (row.id)->load(), row.value, 1.0e-4f) << row.id;
        EXPECT_NEAR (valueAt (row.id, host.parameter (row.id).getDefaultValue()), row.value, 1.0e-4f) << row.id;
    }
}

TEST_F (ParameterLayoutTest, SkewedRangesPutTheirCentreAtMidTravel)
{
    // A plain linear range gives the middle of its limits, such as 5 for the amplifier knobs; a
    // skewed one gives the centre it was set up with, such as 500 ms for the delay time. The two
    // equaliser filters have a fixed skew instead: 0.5^(1/0.3) is about 0.0992, so 20 + 380 *
    // 0.0992 = 57.7 snaps to 58, and 1000 + 19000 * 0.0992 gives 2885.
    struct MidRow { const char* id; float value; };
    const MidRow expected[] { { "delayRackTime", 500.0f }, { "reverbRackHpf", 500.0f }, { "reverbRackLpf", 3000.0f },
                              { "graFreq", 1000.0f },      { "chorusRackRate", 0.5f },  { "kleanVol1", 5.0f },
                              { "amp7170Gain", 5.0f },     { "inputGain", 0.0f },       { "gateThreshold", -50.0f },
                              // fixed skew 0.3: 20 + 380 * 0.5^(1/0.3) and 1000 + 19000 * 0.5^(1/0.3), snapped
                              { "cabEqHPF", 58.0f },       { "cabEqLPF", 2885.0f } };

    for (const auto& row : expected)
        EXPECT_NEAR (valueAt (row.id, 0.5f), row.value, 1.0e-3f) << row.id;
}

TEST_F (ParameterLayoutTest, ChorusRateRunsInTwoLinearHalves)
{
    struct RateRow { float proportion; float rate; };
    // The lower half of the travel covers 0.1 to 0.5 Hz and the upper half 0.5 to 5 Hz. So 0.25 is
    // halfway through the lower part, 0.1 + 0.4 / 2 = 0.3, and 0.75 halfway through the upper, 0.5
    // + 4.5 / 2 = 2.75.
    const RateRow expected[] { { 0.0f, 0.1f }, { 0.25f, 0.3f }, { 0.5f, 0.5f }, { 0.75f, 2.75f }, { 1.0f, 5.0f } };

    for (const auto& row : expected)
        EXPECT_NEAR (valueAt ("chorusRackRate", row.proportion), row.rate, 1.0e-5f) << row.proportion;

    // The default of 0.15 Hz is an eighth of the way through the lower part, 0.05 / 0.4, and an
    // eighth of half the travel is 0.0625.
    EXPECT_NEAR (host.parameter ("chorusRackRate").getDefaultValue(), 0.0625f, 1.0e-6f);
    // The step is a hundredth of a hertz in spite of the bent mapping, so 0.155 goes to 0.16.
    EXPECT_NEAR (host.parameter ("chorusRackRate").getNormalisableRange().snapToLegalValue (0.155f), 0.16f, 1.0e-6f);
}

TEST_F (ParameterLayoutTest, AmpKnobsAreContinuousWhilePedalKnobsSnapToHundredths)
{
    auto& ampKnob = host.parameter ("kleanTreble");
    auto& pedalKnob = host.parameter ("overdrivePedalTone");

    // 3.337 lies between two hundredths, so the round trip tells the two kinds of knob apart: a
    // stepped one returns 3.34. The tolerance of 1.0e-5 is far smaller than that 0.003 gap.
    EXPECT_NEAR (ampKnob.convertFrom0to1 (ampKnob.convertTo0to1 (3.337f)), 3.337f, 1.0e-5f);
    EXPECT_NEAR (pedalKnob.convertFrom0to1 (pedalKnob.convertTo0to1 (3.337f)), 3.34f, 1.0e-5f);
}

TEST_F (ParameterLayoutTest, TypedTextGoesThroughEachParametersParser)
{
    struct TypedRow { const char* id; const char* typed; const char* shown; };
    // Values beyond a range stop at its end: 20 gives 10.00 s, 99 gives 30.0 dB, and 0 gives a
    // feedback of 1 %. A bare number is read in the parameter's own scale, so 7 on
    // compPedalCompression is 70 %, while 0.5 on delayRackMix is half a percent and shows as 1 %.
    // The gate's default of 0 shows as OFF, so typing "0 dB" has to land on a different value to
    // show "0.0 dB". Text without a number, such as "abc", reads as 0.
    const TypedRow expected[] {
        { "inputGain", "-6.5 dB", "-6.5 dB" },       { "gateThreshold", "OFF", "OFF" },
        { "gateThreshold", "-60 dB", "-60.0 dB" },   { "gateThreshold", "0 dB", "0.0 dB" },
        { "delayRackTime", "250ms", "250 ms" },
        { "delayRackFeedback", "150 %", "150 %" },   { "delayRackFeedback", "0", "1 %" },
        { "delayRackMix", "25", "25 %" },            { "delayRackMix", "0.5", "1 %" },
        { "reverbRackDecay", "3 s", "3.00 s" },      { "reverbRackDecay", "20", "10.00 s" },
        { "reverbRackLpf", "6 kHz", "6.00 kHz" },    { "graFreq", "440 Hz", "440 Hz" },
        { "chorusRackRate", "0.15 Hz", "0.15 Hz" },  { "chorusRackRate", "2.5", "2.50 Hz" },
        { "kleanMid", "70 %", "70 %" },              { "compPedalCompression", "7", "70 %" },
        { "amp7170Gain", "abc", "0 %" },             { "outputGain", "99", "30.0 dB" },
        { "channelSwitch", "777", "7170" },          { "channelSwitch", "0", "777" },
        { "cabEqBypass", "Off", "On" },              { "cabEqBypass", "on", "Off" },
        { "delayRackDivision", "1/8T", "1/8T" },     { "monoStereoMode", "ST", "ST" },
        { "cab2Index", "7", "7" },                   { "cab2Index", "40", "24" },
        { "compPedalOutput", "-3.24", "-3.2" },      { "hpfInputNew", "2000", "1000" },
    };

    for (const auto& row : expected)
        EXPECT_EQ (textAfterTyping (row.id, row.typed), juce::String (row.shown)) << row.id << " typed " << row.typed;
}

//==============================================================================
TEST (CabIndexRange, NeverCollapsesToASingleValue)
{
    // The maximum is the catalogue size but at least 2, and the second cabinet starts at 2 only if
    // the catalogue has two entries. A size of 1 therefore gives a range of 1 to 2 with both
    // defaults at 1, and zero or a negative size gives the same.
    struct RangeRow { int catalogueSize; int maximum; int cab2Default; };
    const RangeRow expected[] { { -3, 2, 1 }, { 0, 2, 1 }, { 1, 2, 1 }, { 2, 2, 2 }, { 24, 24, 2 } };

    for (const auto& row : expected)
    {
        const auto range = cabIndexRangeFor (row.catalogueSize);
        EXPECT_EQ (range.minimum, 1) << row.catalogueSize;
        EXPECT_EQ (range.maximum, row.maximum) << row.catalogueSize;
        EXPECT_EQ (range.cab1Default, 1) << row.catalogueSize;
        EXPECT_EQ (range.cab2Default, row.cab2Default) << row.catalogueSize;
    }
}

TEST (CabIndexRange, LayoutParametersStayFiniteForEveryCatalogueSize)
{
    // With 0 or 1 entries a range of 1 to 1 would divide by its zero width when normalising, and
    // the result would not be finite. The size of 24 is the ordinary case beside them.
    for (const auto size : { 0, 1, 24 })
    {
        testsupport::LayoutTestHost host { size };
        const auto range = cabIndexRangeFor (size);

        for (auto* id : { "cab1Index", "cab2Index" })
        {
            auto& parameter = host.parameter (id);
            // Exact comparison is fine here, as small whole numbers have exact float values.
            EXPECT_EQ (parameter.getNormalisableRange().end, (float) range.maximum) << id << " " << size;
            EXPECT_TRUE (std::isfinite (parameter.getDefaultValue())) << id << " " << size;
            EXPECT_TRUE (std::isfinite (parameter.getValue())) << id << " " << size;
        }

        // These go through the state and not only the range helper, which shows that the layout
        // really uses the defaults the helper returns.
        EXPECT_EQ (host.state.getRawParameterValue ("cab1Index")->load(), 1.0f);
        EXPECT_EQ (host.state.getRawParameterValue ("cab2Index")->load(), (float) range.cab2Default);
    }
}

TEST (CabIndexRange, FollowsTheBuiltInCatalogue)
{
    // Built without a size, so the ranges have to come from the built-in catalogue and not from a
    // count handed in by the test.
    testsupport::LayoutTestHost host;
    // Checked before the ranges, so adding or removing a cabinet fails here first and points to
    // catalogueSize as the number to bring into step.
    ASSERT_EQ (getFactoryCabs().size(), (size_t) catalogueSize);

    for (auto* id : { "cab1Index", "cab2Index" })
    {
        EXPECT_EQ (host.parameter (id).getNormalisableRange().start, 1.0f) << id;
        EXPECT_EQ (host.parameter (id).getNormalisableRange().end, (float) catalogueSize) << id;
    }
}
