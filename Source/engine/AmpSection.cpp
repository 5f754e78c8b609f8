/*
 * Runs one mono channel through the amplifier in two halves. processThroughValves cleans the
 * input, lets processEntry measure the envelope and advance the fades, then runs the active
 * preamp, the inverter and the power valves. processVoicing adds the linear stages and the output
 * level, reading the presence and depth the first half stored, so it must come second. The halves
 * may run at different rates; process joins them when the rates agree. Call prepare before any
 * audio, then updateFromSettings to seed the knobs and refresh the filters.
 */
#include "AmpSection.h"

namespace AmpCore
{

namespace
{
    // Far above any playing level; keeps the rational curves' squares finite.
    constexpr float inputLimit = 1000.0f;

    // NaN and infinity become silence here, before they can lodge in the state of a recursive
    // filter and spoil every later sample.
    void sanitise (float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            x[i] = std::isfinite (x[i]) ? juce::jlimit (-inputLimit, inputLimit, x[i]) : 0.0f;
    }

    // The exact comparison with 0 works because a finished ramp is set to its target, not merely
    // brought near it.
    bool settledAtZero (const juce::SmoothedValue<float>& fade) noexcept
    {
        return ! fade.isSmoothing() && fade.getCurrentValue() == 0.0f;
    }

    void setRampLengths (double rate, ToneKnobs& tone, juce::SmoothedValue<float>& presence, juce::SmoothedValue<float>& depth,
                         juce::SmoothedValue<float>& bright, juce::SmoothedValue<float>& tight) noexcept
    {
        for (auto* knobSmoother : { &tone.bass, &tone.mid, &tone.treble, &presence, &depth })
            knobSmoother->reset (rate, 0.023);

        bright.reset (rate, 0.025);
        tight.reset (rate, 0.025);
    }
}

AmpSection::AmpSection()
{
    // The gain keeps this duration through later prepares, so it is set just once.
    output.setRampDurationSeconds (0.023);
}

void AmpSection::PeakFollower::prepare (double rate) noexcept
{
    // As the framework computes its coefficients: a double exponent, rounded to float.
    const auto expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / rate;
    // At 48 kHz attack is exp (-0.131), about 0.877, and release about 0.998; the nearer to 1, the
    // slower the level moves.
    attack = (float) std::exp (expFactor / (double) 1.0f);
    release = (float) std::exp (expFactor / (double) 80.0f);
}

void AmpSection::PeakFollower::process (const float* x, float* out, int n) noexcept
{
    auto y = level;

    for (int i = 0; i < n; ++i)
    {
        const auto input = std::abs (x[i]);
        const auto cte = input > y ? attack : release;
        // Keeps the share cte of the old distance to the input: with 0.877, a jump from 0 to 1
        // gives 0.123 after one sample.
        y = input + cte * (y - input);
        out[i] = y;
    }

    // A level that has all but died away is stored as 0, so silence leaves no denormal behind.
    juce::dsp::util::snapToZero (y);
    level = y;
}

void AmpSection::prepare (const juce::dsp::ProcessSpec& monoSpec, int voicingDivisor)
{
    const juce::dsp::ProcessSpec processSpec { monoSpec.sampleRate, monoSpec.maximumBlockSize, 1 };
    sampleRate = processSpec.sampleRate;
    divisor = juce::jmax (1, voicingDivisor);
    // With a sample rate of 192 kHz and a divisor of 4, the voicing runs at 48 kHz.
    const auto voicingRate = sampleRate / divisor;

    envelopeFollower.prepare (sampleRate);
    setRampLengths (sampleRate, tone, presence, depth, brightFade, tightFade);
    AmpFilterDesign::prepareFilter (brightShelf);

    // These buffers set the longest block processThroughValves accepts and the length process cuts
    // to.
    const auto maxBlock = (size_t) processSpec.maximumBlockSize;
    envelope.assign (maxBlock, 0.0f);
    tight.assign (maxBlock, 0.0f);
    brightCopy.assign (maxBlock, 0.0f);

    stack777.prepare (sampleRate);
    stack7170.prepare (sampleRate);
    preamp777.prepare (processSpec);
    preamp7170.prepare (processSpec);
    power.prepare (processSpec, voicingRate);
    output.prepare ({ voicingRate, processSpec.maximumBlockSize, 1 });

    designFixed (sampleRate);
    reset();
}

void AmpSection::reset() noexcept
{
    envelopeFollower.level = 0.0f;
    brightShelf.reset();

    for (auto* smoother : { &tone.bass, &tone.mid, &tone.treble, &presence, &depth, &brightFade, &tightFade })
        smoother->setCurrentAndTargetValue (0.0f);

    // Makes the next updateFromSettings jump the knobs to their settings; otherwise they would
    // ramp up from 0.
    toneSeeded = false;
    stack777.reset();
    stack7170.reset();
    preamp777.reset();
    preamp7170.reset();
    power.reset();
    restartGain (output, 0.0f);
}

void AmpSection::designFixed (double rate) noexcept
{
    AmpFilterDesign::assign (brightShelf, AmpFilterDesign::highShelf (rate, 3000.0f, 0.5f, 4.0f));
    stack777.invalidate (rate);
    stack7170.invalidate (rate, rate / divisor);
    preamp7170.designFixed (rate);
    power.designFixed (rate, rate / divisor);
}

void AmpSection::updateFromSettings (const EngineSettings& s, double newRate) noexcept
{
    // An unusable rate is ignored and the last good one stays in force.
    if (isUsableSampleRate (newRate) && newRate != sampleRate)
    {
        sampleRate = newRate;
        designFixed (sampleRate);
    }

    if (! toneSeeded)
    {
        tone.bass.setCurrentAndTargetValue (knob (s.ampBass));
        tone.mid.setCurrentAndTargetValue (knob (s.ampMid));
        tone.treble.setCurrentAndTargetValue (knob (s.ampTreble));
        presence.setCurrentAndTargetValue (knob (s.ampPresence));
        depth.setCurrentAndTargetValue (knob (s.ampDepth));
        toneSeeded = true;
    }

    preamp7170.updateFilters (s);
    power.updateFilters();

    // The stacks are designed from where the ramps stand now, not from their targets, so a turning
    // knob moves the filters in steps, one per refresh.
    const auto bass = tone.bass.getCurrentValue(), mid = tone.mid.getCurrentValue(), treble = tone.treble.getCurrentValue();
    const auto stage = clampedStage (s.stage);
    stack777.update (bass, mid, treble);
    stack7170.placeMid (stage.midPosition);
    stack7170.update (bass, mid, treble, stage.trebleMode);
}

bool AmpSection::isPresenceOrDepthRamping() const noexcept
{
    return presence.isSmoothing() || depth.isSmoothing();
}

void AmpSection::processEntry (float* x, int n, const EngineSettings& s, AmpBlockContext& block) noexcept
{
    // Taken before the bright shelf, so switching bright does not change the envelope.
    envelopeFollower.process (x, envelope.data(), n);

    tone.bass.setTargetValue (knob (s.ampBass));
    tone.mid.setTargetValue (knob (s.ampMid));
    tone.treble.setTargetValue (knob (s.ampTreble));
    presence.setTargetValue (knob (s.ampPresence));
    depth.setTargetValue (knob (s.ampDepth));

    // Presence and depth take one value per block.
    blockPresence = presence.getNextValue();
    blockDepth = depth.getNextValue();
    // One value was taken above, so skipping n - 1 advances each ramp by exactly one block.
    presence.skip (n - 1);
    depth.skip (n - 1);

    tightFade.setTargetValue (s.ampTight ? 1.0f : 0.0f);

    for (int i = 0; i < n; ++i)
        tight[(size_t) i] = tightFade.getNextValue();

    power.setValveTarget (s.powerAmp6L6);

    brightFade.setTargetValue (s.ampBright ? 1.0f : 0.0f);
    block.idlePathsSleep = divisor > 1;
    block.tightAsleep = block.idlePathsSleep && settledAtZero (tightFade);

    // The target is set before this test: switching bright on already counts as smoothing, so the
    // shelf runs from the fade's first sample, starting from cleared state.
    if (block.idlePathsSleep && settledAtZero (brightFade))
    {
        brightShelf.reset();
    }
    else
    {
        std::copy (x, x + n, brightCopy.data());
        processFilter (brightShelf, brightCopy.data(), n);

        // Blends from dry to shelved: a fade of 0.25 leaves x three quarters dry.
        for (int i = 0; i < n; ++i)
            x[i] += (brightCopy[(size_t) i] - x[i]) * brightFade.getNextValue();
    }

    block.envelope = envelope.data();
    block.tight = tight.data();
    // The 0..10 knob becomes 0..24 dB, so 5 gives 12 dB.
    block.bloomDb = 2.4f * knob (s.ampBloom);
    // Read after the new targets are set, so a knob moved for this block already counts as
    // ramping.
    block.toneRamping = tone.isRamping();
}

void AmpSection::process (float* x, int n, const EngineSettings& s, bool active7170) noexcept
{
    jassert (divisor == 1);
    const auto maxBlock = (int) envelope.size();

    // Before prepare the buffers are empty, and the audio passes through unchanged.
    if (n <= 0 || maxBlock == 0)
        return;

    // Longer blocks than prepared are outside the caller's contract; cut them rather than overrun.
    if (n > maxBlock)
    {
        jassertfalse;

        // With 512 prepared, 1200 samples run as 512, 512 and 176.
        for (int start = 0; start < n; start += maxBlock)
            process (x + start, juce::jmin (maxBlock, n - start), s, active7170);

        return;
    }

    processThroughValves (x, n, s, active7170);
    processVoicing (x, n, s, active7170);
}

void AmpSection::processThroughValves (float* x, int n, const EngineSettings& s, bool active7170) noexcept
{
    // A block that is too long is left unprocessed here; only process cuts it up.
    if (n <= 0 || n > (int) envelope.size())
        return;

    const juce::ScopedNoDenormals noDenormals;
    sanitise (x, n);

    AmpBlockContext block;
    processEntry (x, n, s, block);

    const auto midPosition = clampedStage (s.stage).midPosition;
    stack7170.placeMid (midPosition);

    if (active7170)
    {
        preamp7170.process (x, n, s, block, tone, stack7170);
    }
    else
    {
        preamp777.process (x, n, s, block, tone, stack777);

        // The 777 voicing follows the valve blend while it fades, not only at refreshes.
        power.updateFilters();
    }

    power.processInverter (x, n, s, active7170);

    // Two of the mid filter's positions are run by this class: this one, and the one after the
    // power amp in processVoicing.
    if (active7170 && midPosition == ToneStack7170::postPhaseInverter)
        stack7170.processMid (x, n);

    power.processPower (x, n, s, active7170, block, blockDepth);
}

void AmpSection::processVoicing (float* x, int n, const EngineSettings& s, bool active7170) noexcept
{
    if (n <= 0)
        return;

    const juce::ScopedNoDenormals noDenormals;
    power.processAfterValves (x, n, active7170, blockPresence, blockDepth);

    if (active7170)
    {
        power.processVoicing7170 (x, n);
        stack7170.processVoicing (x, n);

        if (clampedStage (s.stage).midPosition == ToneStack7170::postPowerAmp)
            stack7170.processMid (x, n);
    }

    // Each channel's fixed trim comes off in dB first: a setting of 0 dB gives about 0.668 on the
    // 7170 and 0.794 on the other. The 7170 is therefore silent from -96.5 dB down. The gain ramps
    // to a new value, so changing channel makes no jump in level.
    output.setGainLinear (AmpFilterDesign::decibelsToGain (active7170 ? s.amp7170OutputDb - 3.5f : s.kleanOutputDb - 2.0f));
    processGain (output, x, n);
}

} // namespace AmpCore
