/*
 * Copies the current value of each bound host parameter into the plain fields of EngineSettings,
 * so one update gives one set of values to work from. The enum gives each parameter a slot, the id
 * table names the parameter for that slot, and binding turns the names into pointers to atomics
 * once. An update then resets the object, restores those pointers, makes sure they are bound and
 * reads the slots through Reader, which supplies a fallback where no usable value exists. The
 * channel switch has to be read before the amp controls, because it decides which half of each
 * channel pair they come from.
 */
#include "engine/EngineSettings.h"

#include <cmath>

namespace AmpCore
{

namespace
{
// The lookup order of EngineSettings::bindings; channel pairs list the 777 id before the 7170 id.
namespace bind
{
// The values are positions in bindingIds, so a new entry must go at the same place in both lists.
// An insertion before slot 28 also means renumbering the explicit values by hand.
enum Binding
{
    inputGain, outputGain, channelSwitch, gateThreshold,
    // each channel pair takes two slots
    powerAmp6L6 = 4, gain = 6, bloom = 8, bass = 10, mid = 12, treble = 14, master = 16,
    // Each name marks the first slot of its pair and the second has no name: tight is 26, slot 27
    // is its 7170 partner, and single slots resume at 28.
    presence = 18, depth = 20, bright = 22, highPass = 24, tight = 26,
    tsDriveMode = 28,
    overdriveVintage, dynaCompMode, hpfInputNew, preampLowPass, preampHighPass,
    overdriveVolume, overdriveDrive, overdriveTone, overdriveBite, compCompression, compOutput,
    graDrive, graAmount, graFreq, graOn, safeMode,
    cab1Index, cab1On, cab1Vol, cab1Phase, cab1Delay,
    cab2Index, cab2On, cab2Vol, cab2Phase, cab2Delay,
    cabBlend, cabBypass, shortRoomMix,
    delayOn, delayTime, delayFeedback, delayLevel, delayMix, delayModDepth, delayModMode, delayStereoMode,
    delaySync, delayDivision,
    reverbOn, reverbPredelay, reverbDecay, reverbMix, reverbHpf, reverbLpf, reverbShimmer,
    chorusOn, chorusRate, chorusDepth, chorusMix, chorusPrePost,
    monoStereoMode, tabBypassPedals, tabBypassAmp, tabBypassCab, tabBypassSfx,
    bindingCount
};
} // namespace bind

// Catches a count that differs from numBindings, but not a wrong order. Too few strings in the
// table below would still compile, leaving null ids at its end.
static_assert (bind::bindingCount == EngineSettings::numBindings);

// Order matters more than spelling here: two swapped ids would both bind, and each field would
// silently read the other's parameter.
constexpr const char* bindingIds[EngineSettings::numBindings] = {
    "inputGain", "outputGain", "channelSwitch", "gateThreshold",
    "kleanPowerAmp6L6", "amp7170PowerAmp6L6", "kleanVol1", "amp7170Gain", "kleanVol2", "amp7170Bloom",
    "kleanBass", "amp7170Bass", "kleanMid", "amp7170Mid", "kleanTreble", "amp7170Treble",
    "kleanMaster", "amp7170Master", "kleanPresence", "amp7170Presence", "kleanDepth", "amp7170Depth",
    "kleanBright", "amp7170Bright", "kleanHPF", "amp7170HPF", "kleanDjent", "amp7170Djent",
    "tsDriveMode", "overdrivePedalVintageMode", "dynaCompMode", "hpfInputNew", "preampLowPassFreq",
    "preampHighPassFreq", "overdrivePedalVolume", "overdrivePedalDrive", "overdrivePedalTone",
    "overdrivePedalBite", "compPedalCompression", "compPedalOutput", "graDriveDb", "graAmount", "graFreq",
    "graOn", "safeMode", "cab1Index", "cab1On", "cab1Vol", "cab1PhaseFlip", "cab1Delay", "cab2Index",
    "cab2On", "cab2Vol", "cab2PhaseFlip", "cab2Delay", "cabBlend", "cabBypass", "shortRoomMix",
    "delayRackOn", "delayRackTime", "delayRackFeedback", "delayRackLevel", "delayRackMix",
    "delayRackModDepth", "delayRackModMode", "delayRackStereoMode", "delayRackSync", "delayRackDivision",
    "reverbRackOn", "reverbRackPredelay", "reverbRackDecay", "reverbRackMix", "reverbRackHpf",
    "reverbRackLpf", "reverbRackShimmer", "chorusRackOn", "chorusRackRate", "chorusRackDepth",
    "chorusRackMix", "chorusRackPrePost", "monoStereoMode", "tabBypassPedals", "tabBypassAmp",
    "tabBypassCab", "tabBypassSfx"
};

/** Reads bound values, replacing a missing binding or a non-finite value with the fallback. */
struct Reader
{
    // A reference, so a Reader must not outlive the settings object whose bindings it reads.
    const std::array<std::atomic<float>*, EngineSettings::numBindings>& bindings;

    // The value is loaded once and that same copy is tested and returned, so a concurrent change
    // cannot slip in between. Relaxed order keeps each load whole but does not tie parameters
    // together: one update may see a new value of one and an old value of another. No range is
    // enforced.
    float number (int index, float fallback) const noexcept
    {
        if (const auto* binding = bindings[(size_t) index])
            if (const auto value = binding->load (std::memory_order_relaxed); std::isfinite (value))
                return value;

        return fallback;
    }

    bool flag (int index, bool fallback) const noexcept
    {
        // The fallback passes through the same threshold as 1 or 0. The comparison is strict, so
        // exactly 0.5 reads as false.
        return number (index, fallback ? 1.0f : 0.0f) > 0.5f;
    }

    int integer (int index, int fallback) const noexcept
    {
        // Rounds instead of truncating, so a choice stored as 1.9999 gives 2, not 1.
        return (int) std::lround (number (index, (float) fallback));
    }
};
} // namespace

void EngineSettings::bindParameters (juce::AudioProcessorValueTreeState& parameters)
{
    // Once bound, later calls do nothing, even with a different parameter tree; the pointers stay
    // those of the first one, which must therefore outlive their use.
    if (parametersBound)
        return;

    // An id the tree does not know yields a null pointer, which Reader later turns into the
    // fallback.
    for (size_t i = 0; i < bindings.size(); ++i)
        bindings[i] = parameters.getRawParameterValue (bindingIds[i]);

    parametersBound = true;
}

// Fields pass through their defaults before they are filled, so nothing else should read the
// object during the call.
void EngineSettings::updateFromParameters (juce::AudioProcessorValueTreeState& parameters)
{
    // Saved because the reset below overwrites the whole object, bindings included; without this
    // every update would repeat the lookups by name.
    const auto keptBindings = bindings;
    const auto wasBound = parametersBound;
    *this = EngineSettings {};
    bindings = keptBindings;
    parametersBound = wasBound;

    // Looks the ids up on the first update only, and must come before the first read.
    bindParameters (parameters);

    const Reader read { bindings };

    // With the switch on, gain (6) becomes slot 7, "amp7170Gain"; with it off it stays 6,
    // "kleanVol1". A missing switch selects the 7170 side.
    channel7170 = read.flag (bind::channelSwitch, true);
    // Channel pairs sit side by side, 777 first.
    const auto ofChannel = [this] (int index777) { return channel7170 ? index777 + 1 : index777; };

    inputGainDb = read.number (bind::inputGain, 0.0f);
    // Only the selected channel's slot is read; the other channel's setting has no effect until
    // the switch changes.
    ampGain = read.number (ofChannel (bind::gain), 5.0f);
    ampBloom = read.number (ofChannel (bind::bloom), 5.0f);
    ampBass = read.number (ofChannel (bind::bass), 5.0f);
    ampMid = read.number (ofChannel (bind::mid), 5.0f);
    ampTreble = read.number (ofChannel (bind::treble), 5.0f);
    ampMaster = read.number (ofChannel (bind::master), 5.0f);
    ampPresence = read.number (ofChannel (bind::presence), 5.0f);
    ampDepth = read.number (ofChannel (bind::depth), 5.0f);
    outputGainDb = read.number (bind::outputGain, 0.0f);
    gateThresholdDb = read.number (bind::gateThreshold, 0.0f);
    ampBright = read.flag (ofChannel (bind::bright), false);
    ampHighPass = read.flag (ofChannel (bind::highPass), true);
    overdriveOn = read.flag (bind::tsDriveMode, false);
    overdriveVintage = read.flag (bind::overdriveVintage, false);
    compressorOn = read.flag (bind::dynaCompMode, false);
    powerAmp6L6 = read.flag (ofChannel (bind::powerAmp6L6), true);
    ampTight = read.flag (ofChannel (bind::tight), false);
    inputHighPassHz = read.number (bind::hpfInputNew, 140.0f);
    preampLowPassHz = read.number (bind::preampLowPass, 7500.0f);
    preampHighPassHz = read.number (bind::preampHighPass, 150.0f);

    overdriveLevelDb = read.number (bind::overdriveVolume, 0.0f);
    overdriveDrive = read.number (bind::overdriveDrive, 5.0f);
    overdriveTone = read.number (bind::overdriveTone, 5.0f);
    overdriveBite = read.number (bind::overdriveBite, 5.0f);
    compressorAmount = read.number (bind::compCompression, 5.0f);
    compressorLevelDb = read.number (bind::compOutput, 0.0f);
    boosterDriveDb = read.number (bind::graDrive, 0.0f);
    boosterAmount = read.number (bind::graAmount, 0.0f);
    boosterFreqHz = read.number (bind::graFreq, 1000.0f);
    boosterOn = read.flag (bind::graOn, false);
    limiterOn = read.flag (bind::safeMode, false);

    cab1Index = read.integer (bind::cab1Index, 1);
    cab2Index = read.integer (bind::cab2Index, 2);
    cab1On = read.flag (bind::cab1On, true);
    cab2On = read.flag (bind::cab2On, true);
    cab1LevelDb = read.number (bind::cab1Vol, 0.0f);
    cab2LevelDb = read.number (bind::cab2Vol, 0.0f);
    cab1PhaseFlip = read.flag (bind::cab1Phase, false);
    cab2PhaseFlip = read.flag (bind::cab2Phase, false);
    cab1Delay = read.number (bind::cab1Delay, 0.0f);
    cab2Delay = read.number (bind::cab2Delay, 0.0f);
    cabBlend = read.number (bind::cabBlend, 0.0f);
    cabBypass = read.flag (bind::cabBypass, false);
    roomLevel = read.number (bind::shortRoomMix, 0.0f);

    // The settings of an effect are read whether or not it is on, so they are already current when
    // it is switched on.
    delayOn = read.flag (bind::delayOn, false);
    reverbOn = read.flag (bind::reverbOn, false);
    chorusOn = read.flag (bind::chorusOn, false);
    delayTimeMs = read.number (bind::delayTime, 250.0f);
    delayFeedback = read.number (bind::delayFeedback, 0.3f);
    delayLevelDb = read.number (bind::delayLevel, 0.0f);
    delayMix = read.number (bind::delayMix, 0.25f);
    delayModDepth = read.number (bind::delayModDepth, 0.5f);
    delayModVibrato = read.flag (bind::delayModMode, false);
    delayStereo = read.flag (bind::delayStereoMode, true);
    reverbPredelayMs = read.number (bind::reverbPredelay, 22.0f);
    reverbDecay = read.number (bind::reverbDecay, 0.5f);
    reverbMix = read.number (bind::reverbMix, 0.25f);
    reverbHighPassHz = read.number (bind::reverbHpf, 100.0f);
    reverbLowPassHz = read.number (bind::reverbLpf, 6000.0f);
    reverbShimmer = read.number (bind::reverbShimmer, 0.0f);
    chorusRateHz = read.number (bind::chorusRate, 0.15f);
    chorusDepth = read.number (bind::chorusDepth, 0.25f);
    chorusMix = read.number (bind::chorusMix, 0.5f);
    chorusPost = read.flag (bind::chorusPrePost, true);
    delaySync = read.flag (bind::delaySync, false);
    // Fallback 5 is the 1.0 beat entry of DelayRack::DivisionBeats. The index is not limited here,
    // and that table accepts only 0 to 13.
    delayDivision = read.integer (bind::delayDivision, 5);

    stereoMode = read.flag (bind::monoStereoMode, false);
    // With a fallback of false, a missing binding leaves its section in circuit.
    bypassPedals = read.flag (bind::tabBypassPedals, false);
    bypassAmp = read.flag (bind::tabBypassAmp, false);
    bypassCab = read.flag (bind::tabBypassCab, false);
    bypassRacks = read.flag (bind::tabBypassSfx, false);
}

} // namespace AmpCore
