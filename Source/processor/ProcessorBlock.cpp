/*
 * Runs the audio callback: a host block is cut into pieces no longer than the prepared size, and
 * each piece passes through metering, the channel engines, cab EQ, rack, output gain and limiter.
 * Only the first piece of a host block takes the change flags and moves the tempo; later pieces
 * work with the settings it left. Bypassed blocks take the same path and differ only in the final
 * mix. The scratch buffers are members used by several steps in turn, so the order of the steps
 * matters.
 */
#include "processor/GravlokAudioProcessor.h"

namespace
{
// A buffer that refers to more channels than the framework's built-in pointer table would
// allocate one; our layouts never have more than two.
constexpr int maxSubBlockChannels = 31;

constexpr double tempoRampSeconds = 0.3;
constexpr double tunerMuteSeconds = 0.03;

/** A one-channel buffer over the first numSamples of samples; refers, never allocates. */
juce::AudioBuffer<float> viewOf (float* samples, int numSamples) noexcept
{
    // The buffer copies the channel pointer out of the array it is given, so the address of a
    // parameter is enough here. The samples themselves must outlive the view.
    return juce::AudioBuffer<float> (&samples, 1, numSamples);
}

juce::dsp::AudioBlock<float> blockOf (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels)
                                                .getSubBlock (0, (size_t) numSamples);
}

void copyChannel (juce::AudioBuffer<float>& destination, int destinationChannel,
                  const juce::AudioBuffer<float>& source, int sourceChannel, int numSamples) noexcept
{
    destination.copyFrom (destinationChannel, 0, source, sourceChannel, 0, numSamples);
}

/** Whether the host's transport rolls. The framework lets its play head be asked only inside a
    block (a host may destroy it before the processor): the block's functions alone call this. */
bool isHostPlaying (juce::AudioPlayHead* playHead)
{
    // No play head, or one without a position, counts as stopped.
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            return position->getIsPlaying();

    return false;
}
} // namespace

//==============================================================================
void GravlokAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processPieces (buffer, false);
}

void GravlokAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processPieces (buffer, true);
}

void GravlokAudioProcessor::processPieces (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    // Hosts may send empty blocks; there is nothing to process and no flag to take.
    if (numSamples <= 0)
        return;

    if (blockGate.load() != blocksRunning)
    {
        // Only the waiting state may turn into the running one. A plain store here could overwrite
        // the gate while a restore holds it.
        auto expected = (int) noBlockYet;

        // A restore is preparing the engines again: silence rather than a wait.
        if (! blockGate.compare_exchange_strong (expected, blocksRunning))
        {
            buffer.clear();
            return;
        }

        // The first block since prepare: a transport already rolling is a start for the racks,
        // as for a fresh instance.
        wasPlaying = false;
    }

    // A length of zero or less can't be used as a step for the loop below, so such a block goes
    // through whole.
    const auto pieceLength = maxBlockSize;

    if (pieceLength <= 0 || numSamples <= pieceLength)
    {
        processPiece (buffer, numSamples, bypassed);
        return;
    }

    const auto numChannels = buffer.getNumChannels();

    if (numChannels == 0)
        return;

    if (numChannels > maxSubBlockChannels)
    {
        buffer.clear();
        return;
    }

    // With pieces of 512, a block of 1200 samples runs as 512, 512 and 176. The first piece
    // carries the full 1200 and the others 0, which is how processChunk tells them apart.
    for (int offset = 0; offset < numSamples; offset += pieceLength)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, offset,
                                        std::min (pieceLength, numSamples - offset));
        processPiece (piece, offset == 0 ? numSamples : 0, bypassed);
    }
}

void GravlokAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int hostBlockLength, bool bypassed) noexcept
{
    // The chain runs while bypassed too, so a return from bypass fades to a warm chain.
    const auto n = buffer.getNumSamples();
    const auto channels = buffer.getNumChannels();
    // The untouched input has to be stored now, because processChunk works in place and overwrites
    // it.
    hostBypass.write (buffer.getArrayOfReadPointers(), std::min (getTotalNumInputChannels(), channels), n);
    processChunk (buffer, hostBlockLength);

    // The delay entry follows the oversampling choice, as the latency told to the host does.
    // Without a sample rate the chunk has already been silenced and there is nothing to mix.
    if (sampleRate > 0.0)
        hostBypass.mix (buffer.getArrayOfWritePointers(), std::min (getTotalNumOutputChannels(), channels), n, bypassed,
                        bypassDelays[(size_t) oversampling.load (std::memory_order_relaxed)]);
}

void GravlokAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int hostBlockLength) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();

    if (sampleRate <= 0.0)
    {
        buffer.clear();
        return;
    }

    const auto first = hostBlockLength > 0;
    const auto channels = buffer.getNumChannels();
    const auto ins = std::min (getTotalNumInputChannels(), channels);
    const auto outs = std::min (getTotalNumOutputChannels(), channels);

    if (tunerFifo != nullptr && tunerRunning.load (std::memory_order_relaxed) && n >= 1 && channels > 0)
    {
        // The tuner hears the first channel with the input gain applied: +6 dB gives a factor of
        // about 1.995, and -100 dB or less gives silence. The gain goes onto a copy, since the
        // chain still needs the buffer as it came. At unity the copy is saved.
        const auto gainDb = rawValueOr (Raw::inputGain, 0.0f);
        const auto gain = gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;

        if (std::abs (gain - 1.0f) > 1.0e-6f)
        {
            scratchMono.copyFrom (0, 0, buffer, 0, 0, n);
            scratchMono.applyGain (0, 0, n, gain);
            pushTunerInput (scratchMono.getReadPointer (0), n);
        }
        else
        {
            pushTunerInput (buffer.getReadPointer (0), n);
        }
    }

    // Output channels without an input may arrive holding anything, and the input meter below
    // reads every channel of the buffer.
    for (int ch = ins; ch < outs; ++ch)
        buffer.clear (ch, 0, n);

    const auto cabTab = isRawFlagOn (Raw::tabBypassCab);
    const auto unmudOn = isRawFlagOn (Raw::unmudOn);

    // Switching off sets the amount to 0 instead of dropping the unit at once; routeSignal keeps
    // running it for as long as it reports itself active.
    for (auto& unit : unmud)
    {
        unit.params.thresholdDb = juce::jlimit (-24.0f, 0.0f, rawValueOr (Raw::unmudThresh, -6.0f));
        unit.params.rangeDb = 12.0f;
        unit.params.amount = unmudOn ? 1.0f : 0.0f;
        unit.params.link = 0.0f;
    }

    auto refreshed = false, racksChanged = false, settled = false, cabRoom = false;
    // Remembered before the refresh, which may replace both indices; the comparison further down
    // depends on the old values.
    const auto previousCab1 = settings.cab1Index;
    const auto previousCab2 = settings.cab2Index;

    if (first)
    {
        // Each flag is taken into its own variable first. Exchanges chained with || would stop at
        // the first true one and leave the rest set for another refresh in a later block.
        const auto general = changeFlags.general.exchange (false);
        const auto tone = changeFlags.tone.exchange (false);
        const auto presenceDepth = changeFlags.presenceDepth.exchange (false);
        cabRoom = changeFlags.cabRoom.exchange (false);
        racksChanged = changeFlags.racks.exchange (false);
        const auto stageCard = changeFlags.stageCard.exchange (false);
        settled = consumeSettleCount();
        refreshed = general || tone || presenceDepth || cabRoom || stageCard || settled;

        if (refreshed)
        {
            refreshEngineSettings (false);

            const auto playing = isHostPlaying (getPlayHead());
            settings.hostPlaying = playing;
            // True only when the transport rolls now and did not at the last refresh, so
            // wasPlaying must be updated after this line. The engines read the result just below.
            settings.playbackStarted = playing && ! wasPlaying;
            wasPlaying = playing;

            for (auto& engine : channelEngines)
                engine.updateFromSettings (settings, sampleRate);

            updateOutputGainTargets();
        }
        else if (racksChanged)
        {
            refreshRackSettings();
        }
    }

    // Read for every piece without waiting for a flag, and held within 0 to 2.
    settings.cab1Delay = juce::jlimit (0.0f, 2.0f, rawValueOr (Raw::cab1Delay, settings.cab1Delay));
    settings.cab2Delay = juce::jlimit (0.0f, 2.0f, rawValueOr (Raw::cab2Delay, settings.cab2Delay));

    if (first)
    {
        // The indices are compared as well as the flag, because a refresh caused by another flag
        // can also bring in a new cab.
        if (cabRoom || settings.cab1Index != previousCab1 || settings.cab2Index != previousCab2)
        {
            for (auto& engine : channelEngines)
                engine.setCabIndices (settings.cab1Index, settings.cab2Index);

            // Leaves the rest of the change to the message thread, where the asynchronous callback
            // runs.
            triggerAsyncUpdate();
        }

        // Comes after the refresh, since it reads the delay switches, and before the rack push, so
        // that the push finds the new tempo in settings.
        updateHostTempo (hostBlockLength, refreshed, racksChanged);

        if (racksChanged || settled)
            pushRackAndUnmudSettings();
    }

    // Measured before the chain changes the buffer, so the input gain is added to the reading in
    // decibels.
    updateLevelMeter (inputLevel, inputMeter, buffer, n, rawValueOr (Raw::inputGain, 0.0f));

    const auto rackActive = rackEngine.needsProcessing (settings);

    // While the rack is in use its settings are read again at each host block, even when no flag
    // announced a change.
    if (first && rackActive && ! racksChanged && ! refreshed)
    {
        refreshRackSettings();
        rackEngine.updateParameters (settings, stereoSpec);
    }

    // Either switch alone is enough to turn the EQ off.
    cabEq.setEnabled (! (cabTab || isRawFlagOn (Raw::cabEqBypass)));

    for (auto& engine : channelEngines)
        engine.setOversampling (oversampling.load (std::memory_order_relaxed));

    // The routing reads channel 0 without a test of its own, so a buffer without channels must not
    // get there.
    if (channels > 0)
        routeSignal (buffer, n, ins, outs, unmudOn, rackActive);

    // Runs ahead of the limiter so that a NaN or an infinity from the chain can't enter it, and
    // again behind it to bound what it returns.
    sanitiseOutput (buffer, outs, n);
    limiter.process (buffer, outs, n, settings.limiterOn);
    sanitiseOutput (buffer, outs, n);

    // The same condition that makes routeSignal use both engines; in the other cases only the
    // first unmud unit counts for the indicator.
    const auto dual = ins >= 2 && outs >= 2 && ! isRawFlagOn (Raw::monoStereoMode);
    updateUnmudIndicator (n, unmudOn, dual);
    applyTunerMute (buffer, n);
    sanitiseOutput (buffer, outs, n);

    // Taken behind the tuner mute, so the meter falls with the muted output. The output gain is
    // already in the samples, hence 0 dB.
    updateLevelMeter (outputLevel, outputMeter, buffer, n, 0.0f);
    processedSamples.fetch_add (n);
}

//==============================================================================
void GravlokAudioProcessor::updateHostTempo (int hostBlockLength, bool refreshed, bool racksChanged) noexcept
{
    // The ramp keeps its place while sync or delay is off and glides on from there when both are
    // on again.
    if (! (settings.delaySync && settings.delayOn))
        return;

    // A missing, non-finite or implausibly low tempo leaves the last good one in force.
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                if (const auto tempo = (float) *bpm; std::isfinite (tempo) && tempo > 1.0f)
                    hostBpm = tempo;

    const auto target = hostBpm > 1.0f ? hostBpm : 120.0f;

    // The first tempo is set at once; otherwise the delay would glide to it from the ramp's
    // initial value.
    if (! tempoStarted)
    {
        tempoRamp.reset (sampleRate > 0.0 ? sampleRate : 44100.0, tempoRampSeconds);
        tempoRamp.setCurrentAndTargetValue (target);
        tempoStarted = true;
    }
    else
    {
        tempoRamp.setTargetValue (target);
    }

    // The ramp moves once per host block, by the whole block.
    settings.tempoBpm = tempoRamp.getNextValue();
    // getNextValue has already moved one step, so a block of 512 skips 511 more. At 48 kHz the 0.3
    // seconds are 14400 samples, about 28 such blocks.
    tempoRamp.skip (hostBlockLength - 1);

    if (! refreshed && ! racksChanged)
        rackEngine.updateParameters (settings, stereoSpec);
}

// Two inputs and two outputs with the mode flag off get one engine each. Every other layout goes
// through engine 0 as a mono signal, which is widened to stereo only for the rack. The result
// always ends up in buffer.
void GravlokAudioProcessor::routeSignal (juce::AudioBuffer<float>& buffer, int n, int ins, int outs,
                                         bool unmudOn, bool rackActive) noexcept
{
    // When set, this leads two inputs into one summed mono signal, not into two separate channels.
    const auto stereoSelected = isRawFlagOn (Raw::monoStereoMode);
    const auto targets = readCabEqTargets();

    if (ins >= 2 && outs >= 2 && ! stereoSelected)
    {
        runChannelEngine (0, buffer.getWritePointer (0), n);
        runChannelEngine (1, buffer.getWritePointer (1), n);
        cabEq.process (buffer, n, 2, targets);

        // One active unit is enough to run both, so the two channels get the same treatment.
        if (unmudOn || unmud[0].isActive() || unmud[1].isActive())
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                copyChannel (scratchMono, 0, buffer, ch, n);
                runUnmud (ch, scratchMono.getWritePointer (0), n);
                copyChannel (buffer, ch, scratchMono, 0, n);
            }
        }

        if (rackActive)
            runRack (buffer, n);

        applyOutputGain (outputGainStereo, buffer, 2, n);
        return;
    }

    if (outs >= 2 && stereoSelected && ins >= 2)
    {
        // Half of each side, so a signal equal on both keeps its level.
        scratchMono.copyFrom (0, 0, buffer.getReadPointer (0), n, 0.5f);
        scratchMono.addFrom (0, 0, buffer, 1, 0, n, 0.5f);
    }
    else
    {
        copyChannel (scratchMono, 0, buffer, 0, n);
    }

    runChannelEngine (0, scratchMono.getWritePointer (0), n);
    cabEq.process (scratchMono, n, 1, targets);

    if (unmudOn || unmud[0].isActive())
        runUnmud (0, scratchMono.getWritePointer (0), n);

    if (rackActive)
    {
        // The rack works on two channels, so both start from the same mono signal and may differ
        // afterwards.
        copyChannel (scratchStereo, 0, scratchMono, 0, n);
        copyChannel (scratchStereo, 1, scratchMono, 0, n);
        runRack (scratchStereo, n);

        if (outs < 2)
        {
            // A single output gets the average of both rack channels, so neither side is lost and
            // equal sides keep their level.
            scratchMix.copyFrom (0, 0, scratchStereo.getReadPointer (0), n, 0.5f);
            scratchMix.addFrom (0, 0, scratchStereo, 1, 0, n, 0.5f);
            applyOutputGain (outputGainMono, scratchMix, 1, n);
            copyChannel (buffer, 0, scratchMix, 0, n);
        }
        else
        {
            applyOutputGain (outputGainStereo, scratchStereo, 2, n);
            copyChannel (buffer, 0, scratchStereo, 0, n);
            copyChannel (buffer, 1, scratchStereo, 1, n);
        }

        return;
    }

    applyOutputGain (outputGainMono, scratchMono, 1, n);

    // At least channel 0 is written, even when the layout counts no output.
    for (int ch = 0; ch < std::max (1, std::min (outs, 2)); ++ch)
        copyChannel (buffer, ch, scratchMono, 0, n);
}

void GravlokAudioProcessor::runChannelEngine (int index, float* samples, int numSamples) noexcept
{
    // The block keeps the address of the local pointer, so it must not outlive this call.
    juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) numSamples);
    channelEngines[(size_t) index].process (juce::dsp::ProcessContextReplacing<float> (block), settings);
}

void GravlokAudioProcessor::runUnmud (int index, float* samples, int numSamples) noexcept
{
    auto view = viewOf (samples, numSamples);
    unmud[(size_t) index].process (view);
}

void GravlokAudioProcessor::runRack (juce::AudioBuffer<float>& stereo, int numSamples) noexcept
{
    auto block = blockOf (stereo, 2, numSamples);
    rackEngine.process (juce::dsp::ProcessContextReplacing<float> (block), stereoSpec, settings);
}

void GravlokAudioProcessor::applyOutputGain (juce::dsp::Gain<float>& gain, juce::AudioBuffer<float>& target,
                                             int numChannels, int numSamples) noexcept
{
    auto block = blockOf (target, numChannels, numSamples);
    gain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

//==============================================================================
void GravlokAudioProcessor::sanitiseOutput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < std::min (numChannels, buffer.getNumChannels()); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            // Written without branches so the loop vectorises: NaN and infinity fail the first test.
            const auto x = samples[i];
            // For example 6 becomes 4 and -5 becomes -4, while 40 is beyond 32 and becomes 0 in
            // the next line: moderate overshoot is clipped, a runaway value is silenced. A NaN
            // passes through both comparisons here and is caught there.
            const auto limited = x < -4.0f ? -4.0f : (4.0f < x ? 4.0f : x);
            samples[i] = std::abs (x) <= 32.0f ? limited : 0.0f;
        }
    }
}

void GravlokAudioProcessor::updateUnmudIndicator (int numSamples, bool unmudOn, bool dual) noexcept
{
    // A non-finite value, or one at or below the no-cut mark, is reported as 0 dB.
    const auto reportedDb = [] (const AmpCore::Unmud& unit)
    {
        const auto value = unit.gainChangeDb;
        return (! std::isfinite (value) || value <= AmpCore::Unmud::noCutDb) ? 0.0f : value;
    };

    auto value = reportedDb (unmud[0]);

    // Cuts are negative, so the smaller value is the deeper cut of the two.
    if (dual)
        value = std::min (value, reportedDb (unmud[1]));

    const auto cut = unmudOn && value < -0.001f ? -value : 0.0f;
    // Up to 0.5 dB the target is 0; just above, it jumps to 0.55, reaches 1.0 at 6 dB and ends
    // near 1.49 at 12 dB.
    const auto target = cut > 0.5f ? (std::min (cut, 12.0f) - 0.5f) * 0.45f / 5.5f + 0.55f : 0.0f;
    const auto dt = sampleRate > 1.0 ? (float) (numSamples / sampleRate) : 0.0f;
    // The factors depend on the piece's duration, so the speed is the same for any block size. 512
    // samples at 48 kHz last 10.7 ms: a rise covers about 74% of the distance, a fall about 11%.
    const auto attack = std::exp (-dt / 0.008f);
    const auto release = std::exp (-dt / 0.09f);

    auto level = unmudIndicatorLevel.load (std::memory_order_relaxed);
    level = target > level ? (1.0f - attack) * target + attack * level
                           : (1.0f - release) * target + release * level;
    // The level is kept unclamped and only the published value is limited to 1, so after a deep
    // cut the indicator stays full a little longer.
    unmudIndicatorLevel.store (level, std::memory_order_relaxed);
    unmudIndicator.store (juce::jlimit (0.0f, 1.0f, level), std::memory_order_relaxed);
}

void GravlokAudioProcessor::applyTunerMute (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // Starts at full gain, so the first block is not faded in.
    if (! tunerMuteStarted)
    {
        tunerMuteRamp.reset (sampleRate, tunerMuteSeconds);
        tunerMuteRamp.setCurrentAndTargetValue (1.0f);
        tunerMuteStarted = true;
    }

    const auto muted = tunerRunning.load (std::memory_order_relaxed) && tunerOutputMute.load (std::memory_order_relaxed);
    tunerMuteRamp.setTargetValue (muted ? 0.0f : 1.0f);

    // Once the ramp rests, a muted buffer is cleared as a whole and an open one is left as it is.
    if (! tunerMuteRamp.isSmoothing())
    {
        if (tunerMuteRamp.getTargetValue() <= 0.5f)
            buffer.clear (0, numSamples);

        return;
    }

    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        // One value per sample for all channels, so the stereo image holds still during the fade.
        const auto g = tunerMuteRamp.getNextValue();

        if (g >= 0.9999f)
            continue;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            channels[ch][i] = g <= 1.0e-5f ? 0.0f : channels[ch][i] * g;
    }
}

void GravlokAudioProcessor::updateLevelMeter (std::atomic<float>& level, std::atomic<float>& meter,
                                              const juce::AudioBuffer<float>& buffer, int numSamples, float gainDb) noexcept
{
    auto peak = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);

        // Non-finite samples are passed over, so they can't stick in the stored level.
        for (int i = 0; i < numSamples; ++i)
            if (const auto magnitude = std::abs (samples[i]); magnitude > peak && std::isfinite (magnitude))
                peak = magnitude;
    }

    const auto previous = level.load (std::memory_order_relaxed);
    // Rises are immediate and falls follow a 0.1 second time constant: after 480 silent samples at
    // 48 kHz a level of 1.0 is down to about 0.905. Without a usable sample rate the factor is 1
    // and the level holds.
    const auto release = sampleRate > 1.0 ? (float) std::exp (-(numSamples / sampleRate) / 0.1) : 1.0f;

    if (peak < previous)
        peak = (1.0f - release) * peak + release * previous;

    level.store (peak, std::memory_order_relaxed);
    // Maps -60 to 0 dB onto 0 to 1. A peak of 0.1 is -20 dB and gives 0.667, or 0.767 with 6 dB of
    // gain. The gain enters only the published position, and the floor of 1e-7 keeps the logarithm
    // finite.
    meter.store ((juce::jlimit (-60.0f, 0.0f, 20.0f * std::log10 (std::max (peak, 1.0e-7f)) + gainDb) + 60.0f) / 60.0f,
                 std::memory_order_relaxed);
}

// The meter's scale without a gain: a level of 0.5 is about -6 dB and lands near 0.9.
float GravlokAudioProcessor::levelToMeterPosition (float level) noexcept
{
    return (juce::jlimit (-60.0f, 0.0f, 20.0f * std::log10 (std::max (level, 1.0e-7f))) + 60.0f) / 60.0f;
}
