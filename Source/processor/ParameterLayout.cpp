/*
 * Builds the processor's parameter tree, one function per group, from small helpers that pair a
 * range with text functions and add the parameter to its group. createParameterLayout takes the
 * factory cabinet count, turns it into a selector range and hands the finished groups to the
 * layout in a fixed order. Some ids are literals and others are joined from a prefix and a label,
 * so editing a label in those lists changes a stored id as well as a visible name. The builders
 * share no mutable state.
 */
#include "processor/ParameterLayout.h"

#include "engine/FactoryCabs.h"
#include "processor/ValueTexts.h"

#include <algorithm>
#include <utility>

namespace
{
using Group = juce::AudioProcessorParameterGroup;
using FloatRange = juce::NormalisableRange<float>;
using FloatAttributes = juce::AudioParameterFloatAttributes;
using BoolAttributes = juce::AudioParameterBoolAttributes;

FloatRange linearRange (float start, float end, float step)
{
    return { start, end, step };
}

// Skews the range so that centre sits at half travel. With 20 to 2000 and a centre of 500,
// proportion 0.5 gives 500, where a linear range would give 1010.
FloatRange centredRange (float start, float end, float step, float centre)
{
    FloatRange range { start, end, step };
    range.setSkewForCentre (centre);
    return range;
}

FloatRange chorusRateRange()
{
    // The mapping and the snapping come from functions here, so the range's interval field stays
    // 0. Code that reads the interval sees a continuous range although values are snapped.
    return { 0.1f, 5.0f, chorusRateFromProportion, chorusRateToProportion, snapToHundredth };
}

// Sets both directions together: format makes the displayed text and parse reads typed text. The
// two must agree, or text copied from the display would set another value.
FloatAttributes texts (FloatAttributes::StringFromValue format, FloatAttributes::ValueFromString parse)
{
    return FloatAttributes().withStringFromValueFunction (std::move (format))
                            .withValueFromStringFunction (std::move (parse));
}

FloatAttributes knobTexts()          { return texts (formatKnobPercent, parseKnobPercent); }
FloatAttributes decibelTexts()       { return texts (formatDecibels, parseParameterNumber); }
FloatAttributes millisecondTexts()   { return texts (formatMilliseconds, parseParameterNumber); }
FloatAttributes percentTexts()       { return texts (formatPercentOfUnit, parsePercentOfUnit); }
FloatAttributes frequencyTexts()     { return texts (formatFrequency, parseFrequency); }
// Leaves the text functions unset, so these parameters use JUCE's default number text.
FloatAttributes notAutomatable()     { return FloatAttributes().withAutomatable (false); }

// The text for true comes first, whatever the default state is. Only the display is replaced;
// typed text still goes through JUCE's own parsing for switches.
BoolAttributes switchTexts (const char* textForTrue, const char* textForFalse)
{
    return BoolAttributes().withStringFromValueFunction (makeSwitchText (textForTrue, textForFalse));
}

// Takes a whole ParameterID so a caller can choose the version hint. The helpers for switches,
// choices and cabinet selectors fix the hint at 0.
void addFloat (Group& group, const juce::ParameterID& id, const juce::String& name, FloatRange range,
               float defaultValue, const FloatAttributes& attributes = {})
{
    group.addChild (std::make_unique<juce::AudioParameterFloat> (id, name, range, defaultValue, attributes));
}

void addBool (Group& group, const juce::String& id, const juce::String& name, bool defaultValue,
              const BoolAttributes& attributes = {})
{
    group.addChild (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, defaultValue, attributes));
}

// defaultIndex counts from 0 in choices, and the parameter's value is such an index. Inserting or
// reordering entries would therefore give existing values another meaning.
void addChoice (Group& group, const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                int defaultIndex)
{
    group.addChild (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, defaultIndex));
}

// An integer parameter whose limits depend on the catalogue size, so the same normalised value can
// mean another cabinet when the count changes. Hosts are told not to automate it.
void addCabIndex (Group& group, const juce::String& id, const juce::String& name, const CabIndexRange& range,
                  int defaultValue)
{
    group.addChild (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 0 }, name, range.minimum,
                                                               range.maximum, defaultValue,
                                                               juce::AudioParameterIntAttributes().withAutomatable (false)));
}

// The last argument is the separator JUCE places between group names when it joins nested ones; it
// isn't part of any parameter id.
std::unique_ptr<Group> makeGroup (const char* id, const char* name)
{
    return std::make_unique<Group> (id, name, "/");
}

//==============================================================================
std::unique_ptr<Group> createGeneralGroup()
{
    auto group = makeGroup ("general", "General");
    addFloat (*group, { "inputGain", 0 }, "Input", linearRange (-30.0f, 30.0f, 0.01f), 0.0f,
              texts (formatDecibelsNoNegativeZero, parseParameterNumber));
    addFloat (*group, { "outputGain", 0 }, "Output", linearRange (-30.0f, 30.0f, 0.1f), 0.0f, decibelTexts());
    // Carries version hint 1, unlike the other parameters in this layout, which carry 0. The
    // default of 0 is the top of the range, not its middle.
    addFloat (*group, { "gateThreshold", 1 }, "Gate", linearRange (-100.0f, 0.0f, 0.1f), 0.0f,
              texts (formatGateThreshold, parseGateThreshold));
    addBool (*group, "tabBypassPedals", "Pedals Bypass", false);
    addBool (*group, "tabBypassAmp", "Amps Bypass", false);
    addBool (*group, "tabBypassCab", "Cabs Bypass", false);
    addBool (*group, "tabBypassSfx", "Racks Bypass", false);
    return group;
}

/** The eight continuous knobs of one amplifier channel (any position, not only steps), then its output level. */
void addAmpKnobs (Group& group, const juce::String& idPrefix, const juce::String& namePrefix,
                  const juce::StringArray& knobs, const juce::String& outputId)
{
    // Each label becomes part of both the id and the name: prefix "klean" and knob "Vol1" give
    // "kleanVol1", shown as "777 Amp Vol1". The interval of 0 means no steps, and a centre of 5 in
    // 0 to 10 works out to a skew of 1, so travel is linear.
    for (const auto& knob : knobs)
        addFloat (group, { idPrefix + knob, 0 }, namePrefix + knob, centredRange (0.0f, 10.0f, 0.0f, 5.0f), 5.0f,
                  knobTexts());

    // The id arrives complete because it doesn't follow the prefix pattern: the "klean" knobs go
    // with "ampKleanOutput".
    addFloat (group, { outputId, 0 }, namePrefix + "Output", linearRange (-30.0f, 30.0f, 0.1f), 0.0f, decibelTexts());
}

/** Bright, HPF, SAG and Tight of one amplifier channel. */
void addAmpAdvanced (Group& group, const juce::String& idPrefix, const juce::String& namePrefix)
{
    addBool (group, idPrefix + "Bright", namePrefix + "Bright", false);
    addBool (group, idPrefix + "HPF", namePrefix + "HPF", true);
    addBool (group, idPrefix + "SagOn", namePrefix + "SAG", false);
    // The id suffix and the visible name differ here, so searching for "Tight" won't find the id,
    // which is "kleanDjent" or "amp7170Djent".
    addBool (group, idPrefix + "Djent", namePrefix + "Tight", false);
}

std::unique_ptr<Group> createAmpsGroup()
{
    auto group = makeGroup ("amps", "Amps");
    // True selects the 7170 and is the default, although the 777 parameters are added first below.
    addBool (*group, "channelSwitch", "Amp Selected", true, switchTexts ("7170", "777"));

    addAmpKnobs (*group, "klean", "777 Amp ",
                 { "Vol1", "Vol2", "Bass", "Mid", "Treble", "Master", "Presence", "Depth" }, "ampKleanOutput");
    addAmpAdvanced (*group, "klean", "777 Advanced ");

    addAmpKnobs (*group, "amp7170", "7170 Amp ",
                 { "Gain", "Bloom", "Bass", "Mid", "Treble", "Master", "Presence", "Depth" }, "amp7170Output");
    addAmpAdvanced (*group, "amp7170", "7170 Advanced ");

    // Both power amp switches follow the two complete channels. Moving each one next to its own
    // channel would change the parameter order.
    addBool (*group, "kleanPowerAmp6L6", "777 Advanced Power Amp", true, switchTexts ("6L6", "EL84"));
    addBool (*group, "amp7170PowerAmp6L6", "7170 Advanced Power Amp", true, switchTexts ("6L6", "EL84"));
    return group;
}

std::unique_ptr<Group> createDelayGroup()
{
    auto group = makeGroup ("delay", "Delay");
    addBool (*group, "delayRackSync", "TIME Delay Sync", false);
    // Half travel is 500, so the lower quarter of the range gets half the control. The default of
    // 250 lies below that point.
    addFloat (*group, { "delayRackTime", 0 }, "TIME Delay Time", centredRange (20.0f, 2000.0f, 1.0f, 500.0f), 250.0f,
              millisecondTexts());
    // The range runs past 1, up to 1.5, and starts at 0.01, so the value is never exactly zero. It
    // shares the percent formatter with the other fractions but has a parser of its own.
    addFloat (*group, { "delayRackFeedback", 0 }, "TIME Delay Feedback", linearRange (0.01f, 1.5f, 0.001f), 0.5f,
              texts (formatPercentOfUnit, parseFeedbackPercent));
    addBool (*group, "delayRackModMode", "TIME Delay Modulation Type", false, switchTexts ("Vibrato", "Chorus"));
    addFloat (*group, { "delayRackModDepth", 0 }, "TIME Delay Modulation Depth", linearRange (0.0f, 1.0f, 0.01f), 0.5f,
              percentTexts());
    addBool (*group, "delayRackStereoMode", "TIME Delay Mono or Stereo", true, switchTexts ("Stereo", "Mono"));
    addFloat (*group, { "delayRackMix", 0 }, "TIME Delay Mix", linearRange (0.0f, 1.0f, 0.01f), 0.25f, percentTexts());
    addFloat (*group, { "delayRackLevel", 0 }, "TIME Delay Level", linearRange (-12.0f, 12.0f, 0.1f), 0.0f, decibelTexts());
    addBool (*group, "delayRackOn", "TIME Delay Power", false);
    // Default index 5 is "1/4", counting "1/1" as 0.
    addChoice (*group, "delayRackDivision", "TIME Delay Division",
               { "1/1", "1/2D", "1/2", "1/2T", "1/4D", "1/4", "1/4T", "1/8D", "1/8", "1/8T", "1/16D", "1/16", "1/16T", "1/32" },
               5);
    return group;
}

std::unique_ptr<Group> createReverbGroup()
{
    auto group = makeGroup ("reverb", "Reverb");
    addFloat (*group, { "reverbRackPredelay", 0 }, "FLOOD Reverb Predelay", linearRange (0.0f, 200.0f, 1.0f), 22.0f,
              millisecondTexts());
    // The value itself is a fraction from 0 to 1; seconds appear only in the text functions. Code
    // that reads the parameter gets the fraction.
    addFloat (*group, { "reverbRackDecay", 0 }, "FLOOD Reverb Decay", linearRange (0.0f, 1.0f, 0.01f), 0.5f,
              texts (formatDecaySeconds, parseDecaySeconds));
    addFloat (*group, { "reverbRackShimmer", 0 }, "FLOOD Reverb Shimmer", linearRange (0.0f, 1.0f, 0.01f), 0.0f,
              percentTexts());
    // Both filters span 20 to 20000 but are skewed differently: half travel is 500 here and 3000
    // for the LPF below. Equal normalised values therefore mean different frequencies.
    addFloat (*group, { "reverbRackHpf", 0 }, "FLOOD Reverb HPF", centredRange (20.0f, 20000.0f, 1.0f, 500.0f), 100.0f,
              frequencyTexts());
    addFloat (*group, { "reverbRackLpf", 0 }, "FLOOD Reverb LPF", centredRange (20.0f, 20000.0f, 1.0f, 3000.0f), 6000.0f,
              frequencyTexts());
    addFloat (*group, { "reverbRackMix", 0 }, "FLOOD Reverb Mix", linearRange (0.0f, 1.0f, 0.01f), 0.25f, percentTexts());
    addBool (*group, "reverbRackOn", "FLOOD Reverb Power", false);
    return group;
}

std::unique_ptr<Group> createChorusGroup()
{
    auto group = makeGroup ("chorus", "Chorus");
    // The default of 0.15 lies near the bottom of the 0.1 to 5 range and already fits steps of a
    // hundredth.
    addFloat (*group, { "chorusRackRate", 0 }, "CIRCLE Chorus Rate", chorusRateRange(), 0.15f,
              texts (formatHertz, parseFrequency));
    addFloat (*group, { "chorusRackDepth", 0 }, "CIRCLE Chorus Depth", linearRange (0.0f, 1.0f, 0.01f), 0.25f,
              percentTexts());
    addFloat (*group, { "chorusRackMix", 0 }, "CIRCLE Chorus Mix", linearRange (0.0f, 1.0f, 0.01f), 0.5f, percentTexts());
    addBool (*group, "chorusRackPrePost", "CIRCLE Chorus Pre or Post", true, switchTexts ("Post", "Pre"));
    addBool (*group, "chorusRackOn", "CIRCLE Chorus Power", false);
    return group;
}

std::unique_ptr<Group> createPedalsGroup()
{
    // Has steps of 0.01, unlike the amplifier knobs, which cover the same 0 to 10 without steps.
    const auto pedalKnob = linearRange (0.0f, 10.0f, 0.01f);

    auto group = makeGroup ("pedals", "Pedals");
    addFloat (*group, { "compPedalCompression", 0 }, "VIRA Comp", pedalKnob, 5.0f, knobTexts());
    // No text functions are given, so this level and the RADID one show JUCE's default number text
    // rather than the decibel format.
    addFloat (*group, { "compPedalOutput", 0 }, "VIRA Level", linearRange (-16.0f, 16.0f, 0.1f), 0.0f);
    // Despite its id this is the pedal's power switch; "tsDriveMode" plays the same part for
    // RADID, whose actual mode switch is "overdrivePedalVintageMode".
    addBool (*group, "dynaCompMode", "VIRA Power", false);
    addFloat (*group, { "overdrivePedalDrive", 0 }, "RADID Drive", pedalKnob, 5.0f, knobTexts());
    addFloat (*group, { "overdrivePedalTone", 0 }, "RADID Tone", pedalKnob, 5.0f, knobTexts());
    addFloat (*group, { "overdrivePedalVolume", 0 }, "RADID Level", linearRange (-12.0f, 12.0f, 0.1f), 0.0f);
    addFloat (*group, { "overdrivePedalBite", 0 }, "RADID Bite", pedalKnob, 5.0f, knobTexts());
    addBool (*group, "overdrivePedalVintageMode", "RADID Mode", false, switchTexts ("Vintage", "Modern"));
    addBool (*group, "tsDriveMode", "RADID Power", false);
    addFloat (*group, { "graDriveDb", 0 }, "ZIZ Drive", linearRange (0.0f, 36.0f, 0.01f), 18.0f, decibelTexts());
    // Centre and default are both 1000, so the knob starts at half travel.
    addFloat (*group, { "graFreq", 0 }, "ZIZ Frequency", centredRange (30.0f, 5000.0f, 1.0f, 1000.0f), 1000.0f,
              frequencyTexts());
    addFloat (*group, { "graAmount", 0 }, "ZIZ Amount", linearRange (0.0f, 1.0f, 0.001f), 0.5f, percentTexts());
    addBool (*group, "graOn", "ZIZ Power", false);
    return group;
}

std::unique_ptr<Group> createCabsGroup (const CabIndexRange& cabRange)
{
    auto group = makeGroup ("cabs", "Cabs");
    // Both selectors are added before the loop, giving the order cab1Index, cab2Index, then the
    // four settings of cabinet 1 and the four of cabinet 2.
    addCabIndex (*group, "cab1Index", "Cab 1", cabRange, cabRange.cab1Default);
    addCabIndex (*group, "cab2Index", "Cab 2", cabRange, cabRange.cab2Default);

    for (auto* cab : { "1", "2" })
    {
        // The joined ids are "cab1On", "cab1PhaseFlip", "cab1Vol" and "cab1Delay", then the same
        // with 2. The strings in the loop list are thus part of stored ids.
        const auto id = juce::String ("cab") + cab;
        const auto name = juce::String ("Cab ") + cab;
        addBool (*group, id + "On", name + " Power", true);
        addBool (*group, id + "PhaseFlip", name + " Phase", false, switchTexts ("Flip", "Normal"));
        addFloat (*group, { id + "Vol", 0 }, name + " Level", linearRange (-60.0f, 10.0f, 0.1f), 0.0f);
        addFloat (*group, { id + "Delay", 0 }, name + " Delay", linearRange (0.0f, 2.0f, 0.001f), 0.0f);
    }

    addFloat (*group, { "cabBlend", 0 }, "Cab XY Blender", linearRange (0.0f, 1.0f, 0.01f), 0.0f);
    addFloat (*group, { "shortRoomMix", 0 }, "Room Level", linearRange (0.0f, 1.0f, 0.01f), 0.0f);
    // A separate parameter from "tabBypassCab" in the general group, which has a similar name.
    // Setting one doesn't change the other.
    addBool (*group, "cabBypass", "Bypass Cabs", false);
    return group;
}

std::unique_ptr<Group> createEqGroup()
{
    auto group = makeGroup ("eq", "EQ");
    addBool (*group, "unmudOn", "UNMUD Power", false);
    addFloat (*group, { "unmudThresh", 0 }, "UNMUD Threshold", linearRange (-24.0f, 0.0f, 0.1f), -6.0f, decibelTexts());
    // The fourth argument is a skew factor, not a centre value as in centredRange. A factor of 0.3
    // puts half travel at about 58 Hz here and about 2885 Hz for the LPF below.
    addFloat (*group, { "cabEqHPF", 0 }, "EQ HPF", FloatRange (20.0f, 400.0f, 1.0f, 0.3f), 80.0f, frequencyTexts());
    addFloat (*group, { "cabEqLPF", 0 }, "EQ LPF", FloatRange (1000.0f, 20000.0f, 1.0f, 0.3f), 9000.0f, frequencyTexts());

    // Pairs of id and visible name, in the order the parameters are added. All eight get the same
    // range of 12 dB either way and start flat.
    const std::pair<const char*, const char*> bands[] { { "eq60", "EQ 60 Hz" }, { "eq125", "EQ 125 Hz" },
                                                        { "eq250", "EQ 250 Hz" }, { "eq500", "EQ 500 Hz" },
                                                        { "eq1k", "EQ 1 kHz" }, { "eq2k", "EQ 2 kHz" },
                                                        { "eq4k", "EQ 4 kHz" }, { "eq8k", "EQ 8 kHz" } };

    for (const auto& [id, name] : bands)
        addFloat (*group, { id, 0 }, name, linearRange (-12.0f, 12.0f, 0.1f), 0.0f, decibelTexts());

    // Inverted against its name: true means bypassed and is shown as "Off". The default of true
    // therefore leaves the EQ off, and code reading it must negate it to learn whether the EQ
    // runs.
    addBool (*group, "cabEqBypass", "EQ Power", true, switchTexts ("Off", "On"));
    return group;
}

std::unique_ptr<Group> createAdvancedGroup()
{
    auto group = makeGroup ("advanced", "Advanced");
    addBool (*group, "safeMode", "Limiter", false);
    // This filter and the two preamp ones below are closed to automation, while the limiter switch
    // and the mono or stereo choice in this group are not.
    addFloat (*group, { "hpfInputNew", 0 }, "Input Hi-pass", linearRange (10.0f, 1000.0f, 1.0f), 140.0f, notAutomatable());
    addFloat (*group, { "preampLowPassFreq", 0 }, "Preamp Low-pass", linearRange (1000.0f, 20000.0f, 1.0f), 7500.0f,
              notAutomatable());
    addFloat (*group, { "preampHighPassFreq", 0 }, "Preamp Hi-pass", linearRange (10.0f, 1000.0f, 1.0f), 150.0f,
              notAutomatable());
    addChoice (*group, "monoStereoMode", "MO/ST", { "MO", "ST" }, 0);
    return group;
}
} // namespace

//==============================================================================
CabIndexRange cabIndexRangeFor (int factoryCabCount) noexcept
{
    // A count of 5 gives 1 to 5 with defaults 1 and 2. A count of 1, 0 or less gives 1 to 2 with
    // both defaults at 1, so neither default points at the added second position.
    const auto n = std::max (1, factoryCabCount);
    return { 1, std::max (2, n), 1, std::min (2, n) };
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    return createParameterLayout ((int) getFactoryCabs().size());
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (int factoryCabCount)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The argument order sets the group order. C++ may run the calls in another order, which is
    // harmless because each builds only its own group; the layout takes ownership of them.
    layout.add (createGeneralGroup(),
                createAmpsGroup(),
                createDelayGroup(),
                createReverbGroup(),
                createChorusGroup(),
                createPedalsGroup(),
                createCabsGroup (cabIndexRangeFor (factoryCabCount)),
                createEqGroup(),
                createAdvancedGroup());
    return layout;
}
