/*
 * Sorts parameter changes into dirty flags by section and copies parameter values into the
 * settings the engines take. parameterChanged raises the flags, passes new cabinet indices on and
 * updates the modified mark. refreshEngineSettings rebuilds the whole set, starting from the
 * parameter tree and then laying stage values, channel choices and bypasses over it;
 * refreshRackSettings rereads the rack and bypass fields alone. pushRackAndUnmudSettings and
 * updateOutputGainTargets then carry the results to the processing units. The settle counter is a
 * separate countdown, armed by a prepare or a full refresh.
 */
#include "processor/GravlokAudioProcessor.h"

// The array is sized by numRawParams: an extra name fails to compile, but a missing one leaves a
// null pointer at the end.
const std::array<const char*, GravlokAudioProcessor::numRawParams> GravlokAudioProcessor::rawParamIds {
    "inputGain", "tabBypassPedals", "tabBypassAmp", "tabBypassCab", "tabBypassSfx", "unmudOn", "unmudThresh",
    "monoStereoMode", "cabEqBypass", "cabEqHPF", "cabEqLPF", "eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k",
    "eq4k", "eq8k", "kleanSagOn", "amp7170SagOn", "kleanHPF", "amp7170HPF", "kleanBright", "amp7170Bright",
    "ampKleanOutput", "amp7170Output", "cab1Index", "cab2Index", "cab1Delay", "cab2Delay", "delayRackSync",
    "delayRackTime", "delayRackDivision", "delayRackFeedback", "delayRackModMode", "delayRackModDepth",
    "delayRackStereoMode", "delayRackMix", "delayRackLevel", "delayRackOn", "reverbRackPredelay",
    "reverbRackDecay", "reverbRackShimmer", "reverbRackHpf", "reverbRackLpf", "reverbRackMix", "reverbRackOn",
    "chorusRackRate", "chorusRackDepth", "chorusRackMix", "chorusRackPrePost", "chorusRackOn"
};

namespace
{
bool isOneOf (const juce::String& id, std::initializer_list<const char*> ids) noexcept
{
    for (const auto* candidate : ids)
        if (id == candidate)
            return true;

    return false;
}

void raise (std::atomic<bool>& flag) noexcept
{
    // Relaxed order promises nothing about other memory, so whoever sees the flag has to load the
    // new values atomically itself.
    flag.store (true, std::memory_order_relaxed);
}
} // namespace

//==============================================================================
void GravlokAudioProcessor::parameterChanged (const juce::String& id, float)
{
    // The first match wins, so the order of the tests matters: cabEqHPF has to be caught here,
    // before the cab prefix below would claim it for cabRoom. The threshold unmudThresh shares
    // this flag, while unmudOn falls through to general.
    if (id.startsWith ("cabEq") || id.startsWith ("eq") || id == "unmudThresh")
    {
        raise (changeFlags.cabEq);
    }
    else if (id.startsWith ("delayRack") || id.startsWith ("reverbRack") || id.startsWith ("chorusRack"))
    {
        raise (changeFlags.racks);
    }
    else
    {
        if (isOneOf (id, { "kleanBass", "kleanMid", "kleanTreble", "amp7170Bass", "amp7170Mid", "amp7170Treble" }))
            raise (changeFlags.tone);
        else if (isOneOf (id, { "kleanPresence", "kleanDepth", "amp7170Presence", "amp7170Depth" }))
            raise (changeFlags.presenceDepth);
        else if (id.startsWith ("cab") || id.contains ("Room"))
            raise (changeFlags.cabRoom);
        else
            raise (changeFlags.general);

        if (isOneOf (id, { "tabBypassPedals", "tabBypassAmp", "tabBypassCab", "tabBypassSfx" }))
            raise (changeFlags.general);

        if (id == "cab1Index" || id == "cab2Index")
        {
            const auto cab1 = (int) rawValueOr (Raw::cab1Index, 1.0f);
            const auto cab2 = (int) rawValueOr (Raw::cab2Index, 1.0f);

            for (auto& engine : channelEngines)
                engine.setCabIndices (cab1, cab2);

            // handleAsyncUpdate rebuilds the convolvers on the message thread, so the thread that
            // set the parameter does not do it here.
            triggerAsyncUpdate();
        }
    }

    // Runs after each of the branches above, so the modified mark follows a parameter whichever
    // flag it raised.
    updateModifiedMask (id);
}

void GravlokAudioProcessor::markStageValuesChanged() noexcept
{
    raise (changeFlags.stageCard);
}

void GravlokAudioProcessor::markCabEqDirty() noexcept
{
    raise (changeFlags.cabEq);
}

// For when many parameters may have changed at once, as after a state restore, where single
// notifications are not relied on.
void GravlokAudioProcessor::requestFullRefresh() noexcept
{
    for (auto* flag : { &changeFlags.general, &changeFlags.tone, &changeFlags.presenceDepth,
                        &changeFlags.cabRoom, &changeFlags.cabEq, &changeFlags.racks })
        raise (*flag);

    armSettleCounter();
}

// Takes one from the counter and tells whether there was one to take: a count of 2 gives true
// twice, then false. A failed swap reloads count, so a counter armed again in between is not
// overwritten with an old value, and the count does not drop below zero.
bool GravlokAudioProcessor::consumeSettleCount() noexcept
{
    auto count = settleCounter.load();

    while (count > 0)
        if (settleCounter.compare_exchange_weak (count, count - 1))
            return true;

    return false;
}

void GravlokAudioProcessor::armSettleCounter() noexcept
{
    // Set, not added: arming twice in a row still gives settleBlocks.
    settleCounter = settleBlocks;
}

//==============================================================================
float GravlokAudioProcessor::rawValueOr (Raw id, float fallback) const noexcept
{
    const auto* binding = rawParams[(size_t) id];
    // A parameter without a binding reads as the caller's fallback, so the fallback has to be a
    // usable value in the parameter's own units.
    return binding != nullptr ? binding->load (std::memory_order_relaxed) : fallback;
}

bool GravlokAudioProcessor::isRawFlagOn (Raw id) const noexcept
{
    // Switches are stored as floats, with 0.5 as the dividing line; one without a binding reads as
    // off.
    return rawValueOr (id, 0.0f) > 0.5f;
}

CabEqStage::Targets GravlokAudioProcessor::readCabEqTargets() const noexcept
{
    // Listed in the order of bandDb. The loop below runs to bandDb.size(), so a band added there
    // needs an entry here or the read goes past the end.
    static constexpr Raw bandIds[] = { Raw::eq60, Raw::eq125, Raw::eq250, Raw::eq500,
                                       Raw::eq1k, Raw::eq2k, Raw::eq4k, Raw::eq8k };
    CabEqStage::Targets targets;
    targets.highPassHz = rawValueOr (Raw::cabEqHPF, 80.0f);
    targets.lowPassHz = rawValueOr (Raw::cabEqLPF, 9000.0f);

    for (size_t b = 0; b < targets.bandDb.size(); ++b)
        targets.bandDb[b] = rawValueOr (bandIds[b], 0.0f);

    return targets;
}

bool GravlokAudioProcessor::hasMonoInAndOut() const noexcept
{
    return getTotalNumInputChannels() == 1 && getTotalNumOutputChannels() == 1;
}

//==============================================================================
void GravlokAudioProcessor::refreshEngineSettings (bool forceEqDesign) noexcept
{
    // Has to come first, because the lines below override parts of what it writes.
    settings.updateFromParameters (parameters);

    // These values come from the stageValues atomics and not from the parameter tree, so they are
    // copied in separately.
    auto& stage = settings.stage;
    stage.s1 = stageValues.s1.load();
    stage.s2 = stageValues.s2.load();
    stage.s3 = stageValues.s3.load();
    stage.s4StageOn = stageValues.s4StageOn.load();
    stage.s4Gain = stageValues.s4Gain.load();
    stage.s4Sat = stageValues.s4Sat.load();
    stage.s0Gain = stageValues.s0Gain.load();
    stage.inverterGain = stageValues.inverterGain.load();
    stage.stageGainC = stageValues.stageGainC.load();
    stage.stageFreqA = stageValues.stageFreqA.load();
    stage.stageFreqB = stageValues.stageFreqB.load();
    stage.preBloomMult = stageValues.preBloomMult.load();
    stage.postBloomMult = stageValues.postBloomMult.load();
    stage.newTriode = stageValues.newTriode.load();
    stage.hideCabEqText = stageValues.hideCabEqText.load();
    stage.midPosition = stageValues.midPosition.load();
    stage.trebleMode = stageValues.trebleMode.load();

    // With one channel in and one out there is no second side to spread the echoes to.
    if (hasMonoInAndOut())
        settings.delayStereo = false;

    const auto is7170 = settings.channel7170;
    settings.ampHighPass = isRawFlagOn (is7170 ? Raw::amp7170HPF : Raw::kleanHPF);
    settings.ampBright = isRawFlagOn (is7170 ? Raw::amp7170Bright : Raw::kleanBright);
    // Switching sag off means 0 on the 7170 channel, but on the klean channel it still leaves 4
    // against 7 when on.
    settings.sagAmount = is7170 ? (isRawFlagOn (Raw::amp7170SagOn) ? 6.0f : 0.0f)
                                : (isRawFlagOn (Raw::kleanSagOn) ? 7.0f : 4.0f);
    settings.kleanOutputDb = rawValueOr (Raw::ampKleanOutput, 0.0f);
    settings.amp7170OutputDb = rawValueOr (Raw::amp7170Output, 0.0f);

    // On the other channel this step leaves both corner frequencies untouched.
    if (is7170)
    {
        settings.preampHighPassHz = juce::jlimit (20.0f, 20000.0f, stageValues.hpfAfterS1Hz.load());
        settings.preampLowPassHz = juce::jlimit (20.0f, 20000.0f, stageValues.lpfAfterS1Hz.load());
    }

    // A section bypass switches its units off in settings alone. The parameters keep their values,
    // so lifting the bypass brings the user's choices back at the next full refresh.
    if (settings.bypassPedals)
        settings.overdriveOn = settings.compressorOn = settings.boosterOn = false;

    // Can only switch the bypass on; without bypassCab, cabBypass keeps its own setting.
    if (settings.bypassCab)
        settings.cabBypass = true;

    if (settings.bypassRacks)
        settings.delayOn = settings.reverbOn = settings.chorusOn = false;

    // Only a block asks the play head (processChunk): a prepare leaves the transport at rest
    // and keeps the tempo the last block read.
    settings.tempoBpm = hostBpm;

    if (forceEqDesign)
        cabEq.designNow (readCabEqTargets());
}

// Reads the bound atomics directly and leaves the amp, stage and EQ settings alone.
void GravlokAudioProcessor::refreshRackSettings() noexcept
{
    settings.delaySync = isRawFlagOn (Raw::delayRackSync);
    settings.delayTimeMs = rawValueOr (Raw::delayRackTime, 250.0f);
    settings.delayDivision = (int) std::lround (rawValueOr (Raw::delayRackDivision, 5.0f));
    settings.delayFeedback = rawValueOr (Raw::delayRackFeedback, 0.3f);
    settings.delayModVibrato = isRawFlagOn (Raw::delayRackModMode);
    settings.delayModDepth = rawValueOr (Raw::delayRackModDepth, 0.5f);
    settings.delayStereo = isRawFlagOn (Raw::delayRackStereoMode) && ! hasMonoInAndOut();
    settings.delayMix = rawValueOr (Raw::delayRackMix, 0.25f);
    settings.delayLevelDb = rawValueOr (Raw::delayRackLevel, 0.0f);
    settings.delayOn = isRawFlagOn (Raw::delayRackOn);
    settings.reverbPredelayMs = rawValueOr (Raw::reverbRackPredelay, 22.0f);
    settings.reverbDecay = rawValueOr (Raw::reverbRackDecay, 0.5f);
    settings.reverbShimmer = rawValueOr (Raw::reverbRackShimmer, 0.0f);
    settings.reverbHighPassHz = rawValueOr (Raw::reverbRackHpf, 100.0f);
    settings.reverbLowPassHz = rawValueOr (Raw::reverbRackLpf, 6000.0f);
    settings.reverbMix = rawValueOr (Raw::reverbRackMix, 0.25f);
    settings.reverbOn = isRawFlagOn (Raw::reverbRackOn);
    settings.chorusRateHz = rawValueOr (Raw::chorusRackRate, 0.15f);
    settings.chorusDepth = rawValueOr (Raw::chorusRackDepth, 0.25f);
    settings.chorusMix = rawValueOr (Raw::chorusRackMix, 0.5f);
    settings.chorusPost = isRawFlagOn (Raw::chorusRackPrePost);
    settings.chorusOn = isRawFlagOn (Raw::chorusRackOn);
    settings.bypassPedals = isRawFlagOn (Raw::tabBypassPedals);
    settings.bypassAmp = isRawFlagOn (Raw::tabBypassAmp);
    settings.bypassCab = isRawFlagOn (Raw::tabBypassCab);
    settings.bypassRacks = isRawFlagOn (Raw::tabBypassSfx);

    if (settings.bypassCab)
        settings.cabBypass = true;

    settings.tempoBpm = hostBpm;

    // Has to follow the reads of the three switches above, which would otherwise turn the units
    // back on.
    if (settings.bypassRacks)
        settings.delayOn = settings.reverbOn = settings.chorusOn = false;
}

void GravlokAudioProcessor::setUnmudThreshold (float thresholdDb) noexcept
{
    for (auto& unit : unmud)
    {
        unit.params.thresholdDb = juce::jlimit (-24.0f, 0.0f, thresholdDb);
        unit.params.rangeDb = 12.0f;
    }
}

void GravlokAudioProcessor::pushRackAndUnmudSettings() noexcept
{
    rackEngine.updateParameters (settings, stereoSpec);

    // Without a bound parameter the units keep the threshold they have, instead of being set to
    // the fallback.
    if (rawParams[(size_t) Raw::unmudThresh] != nullptr)
        setUnmudThreshold (rawValueOr (Raw::unmudThresh, -6.0f));
}

void GravlokAudioProcessor::updateOutputGainTargets() noexcept
{
    // 0 dB gives 1 and -6 dB about 0.5. From -100 dB down the result is exact silence, where the
    // formula would still leave 0.00001.
    const auto gain = settings.outputGainDb <= -100.0f ? 0.0f : std::pow (10.0f, settings.outputGainDb / 20.0f);
    outputGainStereo.setGainLinear (gain);
    outputGainMono.setGainLinear (gain);
}
