/*
 * Produces a modulated stereo echo from two delay lines whose output is filtered, saturated and
 * fed back. The control calls set ramp targets or request a crossfade; process advances the ramps
 * per block and processSamples then works sample by sample. For each sample it settles the
 * modulation and its bounds, the read position, the ducking gains and the feedback shape, renders
 * the channels from that shared state, and finally steps the shared counters. Later steps read
 * what earlier ones stored, so their order matters. prepare must run first.
 */
#include "DelayRack.h"
#include "DspHelpers.h"
#include "FirstTouch.h"
#include "RackRamp.h"

namespace AmpCore
{

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float halfPi = juce::MathConstants<float>::halfPi;
constexpr float silent = 0.000001f;
constexpr float defaultTimeMs = 250.0f;
constexpr float secondDriftStart = 1.1623893f;
constexpr float minusFourDb = 0.63095734f;
constexpr float minusThreeDb = 0.70794578f;
constexpr float echoCornerHz = 7000.0f;
constexpr float darkEchoCornerHz = 4000.0f;

/** Unity small-signal gain, output never beyond 1 / 0.35. The input is limited first because the
    rational stage overflows for huge values; its output there is already at the ceiling. */
float saturate (float u) noexcept
{
    u = juce::jlimit (-1.0e4f, 1.0e4f, u);
    const auto u2 = u * u;
    // For u = 3 the rational part gives 3 * 36 / 108 = 1 and the result is 1 / 1.35, about 0.74.
    // Beyond that it grows towards u / 9, and the division below is what bounds the output.
    const auto v = u * (u2 + 27.0f) / (9.0f * u2 + 27.0f);
    return v / (1.0f + 0.35f * std::abs (v));
}

void setUp (juce::SmoothedValue<float>& value, double rate, double seconds, float start) noexcept
{
    // Setting the length alone would keep the old target, so the start value is written to both
    // current and target.
    value.reset (rate, seconds);
    value.setCurrentAndTargetValue (start);
}

int samplesFor (double rate, double seconds) noexcept
{
    // At least one sample is returned, so the lengths can be used as divisors and countdowns. 50
    // ms at 48 kHz is 2400 samples.
    return juce::jmax (1, (int) std::llround (juce::jmax (rate, 1.0) * seconds));
}
} // namespace

// The ramps of one block, read at a position t inside it. The wet share is kept as two end points
// because it is the product of mix and output gain, limited at each end and then interpolated.
struct DelayRack::BlockValues
{
    RackRamp feedback, stereoLfo, depth, time, haas, engage, motion, modRate;
    float wetStart = 0.0f, wetEnd = 0.0f;
};

/** What the channels of one sample share: read positions, gains and the feedback shape. */
struct DelayRack::SampleState
{
    float maxPos = 5.0f;
    float increments[2] {}, depths[2] {}, drifts[2] {};
    float stereoAmount = 0.0f, rightOffset = 0.0f;
    // divisionFade is set only together with fading; it marks the crossfades whose echoes also
    // fade out and back in.
    bool fading = false, divisionFade = false;
    float gainFrom = 1.0f, gainTo = 0.0f, centre = 0.0f;
    float ramp = 1.0f, fadeIn = 1.0f, feedbackGain = 0.0f, echoDuck = 1.0f;
    float feedbackScale = 0.0f, drive = 1.0f;
    float haasShare = 0.0f, dryGain = 1.0f, wetGain = 0.0f;
};

//==============================================================================
void DelayRack::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    maxBlockSize = processSpec.maximumBlockSize;
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    // Together with lastDesignHz below, this records the design made here, so process does not
    // repeat it while rate and corner stay the same.
    lastDesignRate = sampleRate;
    const juce::dsp::ProcessSpec mono { sampleRate, processSpec.maximumBlockSize, 1 };

    // The lines hold 5.5 seconds, 264000 samples at 48 kHz; read positions stop five samples short
    // of that.
    maxLineDelay = (int) (sampleRate * 5.5);

    for (auto* line : { &lineL, &lineR })
    {
        line->setMaximumDelayInSamples (maxLineDelay);
        line->prepare (mono);
    }

    const auto feedbackCornerHz = (float) limitCornerToRate (60.0, sampleRate);

    for (auto& filter : feedbackHighPass)
        filter.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, feedbackCornerHz, 0.707f);

    // Zero matches no cutoff in use, so the setEchoCutoff call inside clearLines really sets the
    // newly prepared filters.
    echoCutoff = 0.0f;

    for (auto& filter : echoLowPass)
    {
        filter.prepare (mono);
        filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        filter.setResonance (0.707f);
    }

    // The right channel's extra delay is fixed at 8 ms, 384 samples at 48 kHz, in a line with room
    // for 10 ms.
    haasLine.setMaximumDelayInSamples ((int) (sampleRate * 0.01));
    haasLine.prepare (mono);
    haasLine.setDelay ((float) std::round (sampleRate * 0.008));

    for (auto* line : { &lineL, &lineR })
        FirstTouch::line (*line, 1);

    FirstTouch::line (haasLine, 1);
    clearLines();

    setUp (timeMs, sampleRate, 0.025, defaultTimeMs);
    setUp (outputGain, sampleRate, 0.015, 0.0f);
    setUp (mix, sampleRate, 0.023, 0.0f);
    setUp (feedback, sampleRate, 0.023, 0.0f);
    setUp (level, sampleRate, 0.023, 1.0f);
    setUp (modDepth, sampleRate, 0.023, 0.0f);
    setUp (stereoLfo, sampleRate, 0.023, 0.0f);
    setUp (modRate, sampleRate, 0.023, 0.75f);
    // The ducks and fades are multipliers, so they rest at 1, where they change nothing.
    setUp (feedbackRamp, sampleRate, 0.01, 1.0f);
    setUp (moveDuck, sampleRate, 0.01, 1.0f);
    setUp (syncCrossfadeDuck, sampleRate, 0.012, 1.0f);
    setUp (divisionCrossfadeDuck, sampleRate, 0.008, 1.0f);
    setUp (divisionFadeIn, sampleRate, 0.01, 1.0f);
    setUp (timeMotion, sampleRate, 0.08, 0.0f);
    setUp (stereoHaas, sampleRate, 0.023, 0.0f);
    setUp (engage, sampleRate, 0.15, 0.0f);
    setUp (highPassHz, sampleRate, 0.023, 60.0f);

    lastDesignHz = 60.0f;
    // The ceiling is 0.01 dB below full scale, about 0.9988. The release closes the remaining gap
    // with a time constant of 200 ms.
    limiterThreshold = std::pow (10.0f, -0.0005f);
    limiterRelease = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.2)));
    limiterEnv[0] = limiterEnv[1] = 1.0f;

    sync = lastStereo = tail = firstEcho = false;
    lastChannels = 0;
    clearCrossfadeState();
    crossfadeLength = samplesFor (sampleRate, 0.05);
    minGap = samplesFor (sampleRate, 0.006);
    setAllDelays ((float) (sampleRate * defaultTimeMs / 1000.0));

    dryBuffer.setSize (2, (int) processSpec.maximumBlockSize);
    FirstTouch::buffer (dryBuffer);
    resetPhases();
}

// Returns signal, time and crossfades to a settled state. The output gain, mix, feedback and level
// ramps are left alone, so the settings survive.
void DelayRack::reset() noexcept
{
    const auto time = timeTargetOrDefault();
    timeMs.setCurrentAndTargetValue (time);
    setAllDelays ((float) (sampleRate * time / 1000.0));
    crossfadeLength = samplesFor (sampleRate, 0.05);
    minGap = samplesFor (sampleRate, 0.006);
    clearCrossfadeState();
    tail = false;
    clearLines();
    lastStereo = false;
    lastChannels = 0;
    feedbackRamp.setCurrentAndTargetValue (1.0f);
    firstEcho = false;
    highPassHz.setCurrentAndTargetValue (60.0f);
    // No real rate or corner matches these values, so the next block designs the feedback
    // high-pass again.
    lastDesignRate = 0.0;
    lastDesignHz = -1.0f;
    limiterEnv[0] = limiterEnv[1] = 1.0f;
    timeMotion.setCurrentAndTargetValue (0.0f);
    dryBuffer.clear();
    resetPhases();
}

// Clears the echoes and any crossfade but leaves the time ramp gliding and the filter design in
// place. process uses it when a tail has died away, and switchOn as its first step.
void DelayRack::restart() noexcept
{
    clearLines();
    resetPhases();
    limiterEnv[0] = limiterEnv[1] = 1.0f;
    timeMotion.setCurrentAndTargetValue (0.0f);
    tail = false;
    clearCrossfadeState();
    firstEcho = false;
    setAllDelays ((float) (sampleRate * timeTargetOrDefault() / 1000.0));
    feedbackRamp.setCurrentAndTargetValue (1.0f);
}

void DelayRack::clearLines() noexcept
{
    lineL.reset();
    lineR.reset();
    haasLine.reset();

    for (auto& filter : feedbackHighPass)
        filter.reset();

    for (auto& filter : echoLowPass)
        filter.reset();

    // The dark corner of a synced change may still be set, so the normal one is restored.
    setEchoCutoff (echoCornerHz);
}

// Drops running and waiting crossfades along with their ducks, hold times and armed channels, so
// nothing from an earlier change can shape the next echoes.
void DelayRack::clearCrossfadeState() noexcept
{
    for (auto* duck : { &moveDuck, &syncCrossfadeDuck, &divisionCrossfadeDuck, &divisionFadeIn })
        duck->setCurrentAndTargetValue (1.0f);

    crossfadeCounter = 0;
    cooldown = 0;
    pending = false;
    pendingReason = division;
    crossfadeReason = division;
    toneWindow = 0;
    moveHold = 0;

    for (int c = 0; c < 2; ++c)
    {
        armed[c] = false;
        armTimeout[c] = 0;
        lastWet[c] = 0.0f;
    }
}

void DelayRack::resetPhases() noexcept
{
    lfoPhase[0] = lfoPhase[1] = 0.0f;
    driftPhase[0] = 0.0f;
    // The second drift starts at a different angle, so the two channels do not wander in step.
    driftPhase[1] = secondDriftStart;
}

void DelayRack::setAllDelays (float samples) noexcept
{
    // With all positions equal, neither a crossfade nor a limited read can start from an outdated
    // place.
    currentDelay = heldDelay = targetDelay = crossfadeFrom = crossfadeTo = pendingTarget = samples;
}

float DelayRack::timeTargetOrDefault() const noexcept
{
    const auto target = timeMs.getTargetValue();
    // A target of 1 ms or less counts as not set, so a time of 0 gives 250 ms.
    return target > 1.0f ? target : defaultTimeMs;
}

void DelayRack::setEchoCutoff (float hz) noexcept
{
    const auto limited = (float) limitCornerToRate (hz, sampleRate);

    // applyDucks calls this for every sample; the comparison keeps the filter update to actual
    // changes.
    if (limited == echoCutoff)
        return;

    echoCutoff = limited;

    for (auto& filter : echoLowPass)
        filter.setCutoffFrequency (limited);
}

void DelayRack::designFeedbackHighPass (double rate, float cornerHz) noexcept
{
    const auto coefficients = makeBilinearHighPass (rate, cornerHz, inverseQ0707);

    for (auto& filter : feedbackHighPass)
        *filter.coefficients = coefficients;

    // process compares against these two values, so the filter is redesigned only when the rate
    // changes or the corner moves by more than 0.01 Hz.
    lastDesignRate = rate;
    lastDesignHz = cornerHz;
}

//==============================================================================
void DelayRack::setTargets (float newTimeMs, float newMix, float newFeedback, float levelGain, float newDepth) noexcept
{
    timeMs.setTargetValue (newTimeMs);
    mix.setTargetValue (newMix);
    feedback.setTargetValue (newFeedback);
    level.setTargetValue (levelGain);
    modDepth.setTargetValue (newDepth);
}

// The request waits until moveReadPosition finds no crossfade or cooldown running, and a newer
// target replaces a waiting one. Differences under half a sample keep the waiting target: after
// 12000, a request for 12000.3 changes only the reason.
void DelayRack::requestCrossfade (float targetSamples, int reason) noexcept
{
    if (! std::isfinite (targetSamples))
        return;

    if (! pending || std::abs (pendingTarget - targetSamples) >= 0.5f)
    {
        pendingTarget = targetSamples;
        pending = true;
    }

    pendingReason = reason;
}

void DelayRack::startToneWindow (double rate) noexcept
{
    // The window lasts 25 ms and is counted down in applyDucks, where it darkens the echoes only
    // in sync mode and for a division change.
    toneWindow = samplesFor (rate, 0.025);
}

void DelayRack::switchOn() noexcept
{
    tail = false;
    restart();

    // The lines are empty, so gliding from an old time would only warp the first echo.
    timeMs.setCurrentAndTargetValue (timeTargetOrDefault());

    // This has to follow restart, which sets feedbackRamp to 1. setOn then opens the output and
    // the feedback, while feedbackRamp waits for the first echo.
    for (auto* gate : { &feedbackRamp, &outputGain, &engage })
        gate->setCurrentAndTargetValue (0.0f);

    firstEcho = true;
}

// Mutes like switchOn but leaves the lines, phases and delay positions as they are.
void DelayRack::noteTransportStart() noexcept
{
    tail = false;

    for (auto* gate : { &outputGain, &engage, &feedbackRamp })
        gate->setCurrentAndTargetValue (0.0f);

    firstEcho = true;
}

void DelayRack::setOn (bool on) noexcept
{
    // outputGain fades the wet signal over 15 ms, whereas engage scales only the feedback and
    // moves over 150 ms. During a tail engage heads for zero even when on, so the repeats die out.
    outputGain.setTargetValue (on ? 1.0f : 0.0f);
    engage.setTargetValue (on && ! tail ? 1.0f : 0.0f);
}

bool DelayRack::isActive() const noexcept
{
    return tail || outputGain.isSmoothing() || outputGain.getTargetValue() > 0.0001f;
}

//==============================================================================
void DelayRack::process (const juce::dsp::ProcessContextReplacing<float>& context,
                         const juce::dsp::ProcessSpec& processSpec, bool vibrato, bool stereo) noexcept
{
    auto block = context.getOutputBlock();
    const auto n = (int) block.getNumSamples();
    const auto channelCount = (int) block.getNumChannels();

    if (n == 0 || channelCount == 0 || (juce::uint32) n > maxBlockSize)
        return;

    const auto numChannels = juce::jmin (2, channelCount);
    const auto rate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : sampleRate;

    // The right side's memory belongs to an earlier layout and would be heard as stale sound.
    // After prepare or reset lastChannels is 0, which matches neither case.
    if ((lastChannels == 1 && numChannels == 2) || (lastChannels == 2 && numChannels == 1))
    {
        lineR.reset();
        feedbackHighPass[1].reset();
        haasLine.reset();
        lfoPhase[1] = lfoPhase[0];
    }

    lastChannels = numChannels;

    if (stereo != lastStereo)
    {
        // The two oscillators run at slightly different speeds in stereo and drift apart, so each
        // mode change starts them aligned.
        lfoPhase[1] = lfoPhase[0];
        lastStereo = stereo;
    }

    stereoHaas.setTargetValue (stereo ? 1.0f : 0.0f);
    stereoLfo.setTargetValue (stereo ? 1.0f : 0.0f);
    modRate.setTargetValue (vibrato ? 0.25f : 0.75f);

    BlockValues values;
    const auto gain = RackRamp::advance (outputGain, n);
    const auto wet = RackRamp::advance (mix, n);
    values.feedback = RackRamp::advance (feedback, n);
    const auto levelRamp = RackRamp::advance (level, n);
    values.depth = RackRamp::advance (modDepth, n);
    values.time = RackRamp::advance (timeMs, n);
    values.haas = RackRamp::advance (stereoHaas, n);
    values.engage = RackRamp::advance (engage, n);
    values.stereoLfo = RackRamp::advance (stereoLfo, n);
    values.modRate = RackRamp::advance (modRate, n);
    const auto corner = RackRamp::advance (highPassHz, n);

    // Fast time sweeps duck the echoes and calm the modulation; the speed is in ms per second.
    const auto blockSeconds = (double) n / rate;
    const auto speed = rate > 1.0 && blockSeconds > 1e-9
                     ? (float) (std::abs (values.time.end - values.time.start) / blockSeconds) : 0.0f;
    // A move from 250 to 251 ms in 512 samples at 48 kHz is about 94 ms per second. Free-running
    // this gives (94 - 30) / 110, about 0.58; in sync mode (94 - 60) / 180, about 0.19.
    const auto slowest = sync ? 60.0f : 30.0f;
    const auto fastest = sync ? 240.0f : 140.0f;
    timeMotion.setTargetValue (juce::jlimit (0.0f, 1.0f, (speed - slowest) / (fastest - slowest)));
    values.motion = RackRamp::advance (timeMotion, n);

    const auto highPassCorner = juce::jlimit (20.0f, juce::jmax (20.0f, (float) limitCornerToRate (20000.0, rate)), corner.end);

    if (rate != lastDesignRate || std::abs (highPassCorner - lastDesignHz) > 0.01f)
        designFeedbackHighPass (rate, highPassCorner);

    values.wetStart = juce::jlimit (0.0f, 1.0f, wet.start * gain.start);
    values.wetEnd = juce::jlimit (0.0f, 1.0f, wet.end * gain.end);
    const auto meanWet = juce::jlimit (0.0f, 1.0f, 0.5f * (values.wetStart + values.wetEnd));

    // A tail ends here once its wet share is negligible and the output gain has settled.
    if (tail && meanWet <= silent && ! outputGain.isSmoothing())
        restart();

    // With the wet path shut for the whole block the input passes unchanged. The ramps were
    // advanced above, so the settings keep moving while nothing is heard.
    if (gain.start <= silent && gain.end <= silent)
    {
        limiterEnv[0] = limiterEnv[1] = 1.0f;
        return;
    }

    const juce::ScopedNoDenormals noDenormals;
    processSamples (block, numChannels, rate, values);

    // The level scales the finished mix, dry signal included, and is skipped when it stays at
    // unity.
    if (std::abs (levelRamp.start - 1.0f) > silent || std::abs (levelRamp.end - 1.0f) > silent)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = block.getChannelPointer ((size_t) c);

            for (int k = 0; k < n; ++k)
                samples[k] *= levelRamp.at (RackRamp::position (k, n));
        }
    }
}

void DelayRack::processSamples (juce::dsp::AudioBlock<float>& block, int numChannels, double rate,
                                const BlockValues& values) noexcept
{
    const auto n = (int) block.getNumSamples();

    // The dry path takes the sanitised input, so nothing non-finite leaves this stage.
    for (int k = 0; k < n; ++k)
    {
        const auto left = finiteOr (block.getSample (0, k), 0.0f);
        dryBuffer.setSample (0, k, left);
        dryBuffer.setSample (1, k, numChannels > 1 ? finiteOr (block.getSample (1, k), left) : 0.0f);
    }

    // The minimum of 5 leaves a valid range above the lowest read position, 4, even for a tiny
    // line.
    const auto maxPos = (float) juce::jmax (maxLineDelay - 5, 5);

    for (int k = 0; k < n; ++k)
    {
        const auto t = RackRamp::position (k, n);
        SampleState state;
        // Read once per sample, before the channels, so both use the same value even if the first
        // echo releases the ramp in between.
        state.ramp = feedbackRamp.getNextValue();
        state.maxPos = maxPos;
        const auto motion = juce::jlimit (0.0f, 1.0f, values.motion.at (t));
        const auto readBounds = modulate (state, values, t, motion, rate);

        // In double so whole-sample times (250 ms at 44.1 kHz) land exactly on a sample.
        const auto wanted = juce::jlimit (readBounds.getStart(), readBounds.getEnd(),
                                          (float) (rate * (double) values.time.at (t) / 1000.0));
        // The limits from modulate must exist before the position is settled, and applyDucks needs
        // the fade flags set here.
        moveReadPosition (state, wanted, readBounds, numChannels, rate);
        applyDucks (state, values.engage.at (t), motion, rate);
        shapeFeedback (state, values.feedback.at (t));

        state.haasShare = values.haas.at (t);
        const auto wetShare = juce::jlimit (0.0f, 1.0f, values.wetStart + (values.wetEnd - values.wetStart) * t);
        // Equal-power gains: a wet share of 0.5 gives about 0.71 for both dry and wet.
        state.dryGain = std::cos (wetShare * halfPi);
        state.wetGain = std::sin (wetShare * halfPi);

        for (int c = 0; c < numChannels; ++c)
            block.setSample (c, k, renderChannel (c, dryBuffer.getSample (c, k), state));

        // Runs after the channel loop because its counters belong to both channels and must step
        // once per sample.
        finishSample (state.divisionFade);
    }
}

juce::Range<float> DelayRack::modulate (SampleState& state, const BlockValues& values, float t,
                                        float motion, double rate) noexcept
{
    const auto stereoAmount = values.stereoLfo.at (t);
    const auto depth = values.depth.at (t);
    // At full motion the modulation depth falls to 0.35 in sync mode and 0.15 otherwise; the drift
    // falls to 0.15 and 0.
    const auto depthFactor = 1.0f - motion * (sync ? 0.65f : 0.85f);
    const auto driftFactor = 1.0f - motion * (sync ? 0.85f : 1.0f);

    // In stereo the right channel runs slightly faster, deeper and phase-shifted.
    const auto increment = values.modRate.at (t) * twoPi / (float) rate;
    const auto spread = juce::jlimit (0.0f, 1.0f, stereoAmount);
    // Full depth is 2.5 ms either way, 120 samples at 48 kHz.
    const auto depthSamples = depth * 2.5f * (float) (rate / 1000.0) * depthFactor;
    const auto driftAmount = driftFactor * spread * 0.7f;

    state.stereoAmount = stereoAmount;
    state.increments[0] = increment * (1.0f - 0.01f * spread);
    state.increments[1] = increment * (1.0f + 0.01f * spread);
    state.rightOffset = stereoAmount * halfPi * (1.0f + depth);
    state.depths[0] = depthSamples * (1.0f - 0.04f * spread);
    state.depths[1] = depthSamples * (1.0f + 0.04f * spread);

    // The steps are radians per second over the rate, so the drifts turn at about 0.083 and 0.055
    // Hz. They advance in mono too, where their amount is zero.
    driftPhase[1] += 0.5215044f / (float) rate;
    driftPhase[0] += 0.3455752f / (float) rate;

    for (int c = 0; c < 2; ++c)
    {
        if (driftPhase[c] > twoPi)
            driftPhase[c] -= twoPi;

        state.drifts[c] = driftAmount * std::sin (driftPhase[c]);
    }

    // The read position keeps clear of the write head and of the line's end at every swing.
    const auto widest = juce::jmax (std::abs (state.depths[0]), std::abs (state.depths[1]));
    const auto lo = widest + 4.0f + driftAmount;
    const auto hi = state.maxPos - widest - driftAmount;

    if (hi > lo)
        return { lo, hi };

    // With no room for the swing, the modulation is dropped and the widest plain range is used.
    state.depths[0] = state.depths[1] = 0.0f;
    return { 4.0f, state.maxPos };
}

void DelayRack::moveReadPosition (SampleState& state, float wanted, juce::Range<float> bounds,
                                  int numChannels, double rate) noexcept
{
    const auto lo = bounds.getStart(), hi = bounds.getEnd();

    // While a crossfade runs its destination is fixed, and the time ramp is ignored until it ends.
    if (crossfadeCounter > 0)
        wanted = crossfadeTo;

    heldDelay = juce::jlimit (lo, hi, currentDelay);
    targetDelay = wanted;

    if (pending && crossfadeCounter <= 0 && cooldown <= 0)
    {
        pending = false;
        crossfadeTo = juce::jlimit (lo, hi, pendingTarget);
        crossfadeFrom = heldDelay;
        crossfadeLength = samplesFor (rate, 0.05);
        crossfadeCounter = crossfadeLength;
        // The cooldown covers the crossfade plus a 6 ms gap, 2400 + 288 samples at 48 kHz, so
        // requests in quick succession cannot run into each other.
        cooldown = juce::jmax (cooldown, crossfadeLength + minGap);
        crossfadeReason = pendingReason;

        if (crossfadeReason == division)
        {
            // The echoes fade out rather than stop, so neither the output nor the feedback
            // written into the lines steps; they return once faded and past a zero crossing.
            const auto fadeNow = divisionFadeIn.getCurrentValue();
            // Setting a new length snaps the ramp to its target, so the value saved above is put
            // back first and the fade-out starts from where the gain really is.
            divisionFadeIn.reset ((int) std::floor (rate * (sync ? 0.016 : 0.01)));
            divisionFadeIn.setCurrentAndTargetValue (fadeNow);
            divisionFadeIn.setTargetValue (0.0f);

            for (int c = 0; c < 2; ++c)
            {
                // Only rendered channels are armed, as finishSample holds back the return of the
                // echoes until neither is. The timeout bounds that wait.
                armed[c] = c < numChannels;
                armTimeout[c] = armed[c] ? samplesFor (rate, sync ? 0.018 : 0.01) : 0;
                lastWet[c] = 0.0f;
            }
        }
        else
        {
            divisionFadeIn.setCurrentAndTargetValue (1.0f);
        }
    }

    state.fading = crossfadeCounter > 0;
    state.divisionFade = state.fading && crossfadeReason == division;

    if (state.fading)
    {
        // p runs from 0 towards 1 as the counter falls: at 1200 of 2400 it is 0.5 and both gains
        // are about 0.71. During the fade centre only keeps track of the position; renderChannel
        // reads at the two end points.
        const auto p = juce::jlimit (0.0f, 1.0f, 1.0f - (float) crossfadeCounter / (float) juce::jmax (1, crossfadeLength));
        state.gainFrom = std::cos (p * halfPi);
        state.gainTo = std::sin (p * halfPi);
        state.centre = juce::jlimit (lo, hi, crossfadeFrom + (crossfadeTo - crossfadeFrom) * p);
    }
    else
    {
        state.centre = juce::jlimit (lo, hi, wanted);
        heldDelay = targetDelay = state.centre;
    }

    currentDelay = state.centre;
}

void DelayRack::applyDucks (SampleState& state, float engaged, float motion, double rate) noexcept
{
    // In free-running mode a fast sweep lowers the echoes by 4 dB, and the 30 ms hold keeps the
    // duck from fluttering when the speed hovers near the threshold.
    const auto fast = ! sync && motion >= 0.2f;

    if (fast)
        moveHold = samplesFor (rate, 0.03);
    else if (moveHold > 0)
        --moveHold;

    // The window is tested before it is counted down. Since a finished crossfade leaves its reason
    // at division, the window can extend the dark tone past the fade.
    const auto toneLow = sync && crossfadeReason == division && (state.fading || toneWindow > 0);

    if (toneWindow > 0)
        --toneWindow;

    setEchoCutoff (toneLow ? darkEchoCornerHz : echoCornerHz);

    moveDuck.setTargetValue (fast || moveHold > 0 ? minusFourDb : 1.0f);
    syncCrossfadeDuck.setTargetValue (sync && state.fading ? minusThreeDb : 1.0f);
    divisionCrossfadeDuck.setTargetValue (state.divisionFade ? minusThreeDb : 1.0f);
    // Each smoother is stepped exactly once per sample here. divisionFadeIn moves only during a
    // division fade and otherwise counts as 1.
    const auto moveGain = moveDuck.getNextValue();
    const auto syncGain = syncCrossfadeDuck.getNextValue();
    const auto divisionGain = divisionCrossfadeDuck.getNextValue();
    state.fadeIn = state.divisionFade ? divisionFadeIn.getNextValue() : 1.0f;

    const auto duckFeedback = 1.0f - motion * (sync ? 0.35f : 0.65f);
    // The move duck is left out of the feedback, so a sweep lowers what is heard without this cut
    // adding up in each repeat. A division change in sync mode heads for both 3 dB ducks together,
    // about half level.
    state.feedbackGain = engaged * duckFeedback * state.ramp * syncGain * divisionGain * state.fadeIn;
    state.echoDuck = moveGain * syncGain * divisionGain;
}

void DelayRack::shapeFeedback (SampleState& state, float feedbackAmount) noexcept
{
    // Above 100 % the saturator is driven harder instead of letting the loop run away.
    const auto amount = juce::jlimit (0.0f, 1.5f, feedbackAmount);
    state.feedbackScale = juce::jlimit (0.0f, 1.0f, amount) * 0.98f;
    state.drive = 1.0f;

    if (amount > 1.0f)
    {
        // An amount of 1.1 gives over = 0.2, a drive of 1.4 and a scale of 0.983. The drive
        // reaches its limit of 1.5 at an amount of 1.125, and the scale tops out at 0.995.
        const auto over = juce::jlimit (0.0f, 1.0f, (amount - 1.0f) * 2.0f);
        state.drive = juce::jmin (1.5f, 1.0f + 2.0f * over);
        state.feedbackScale = 0.98f + 0.015f * over;
    }
}

// Reads the echo first and writes input plus feedback afterwards. The low-pass, ducks and limiter
// act only on the output path, so repeats do not get darker by passing the low-pass again.
float DelayRack::renderChannel (int c, float input, const SampleState& state) noexcept
{
    lfoPhase[c] += state.increments[c];

    if (lfoPhase[c] > twoPi)
        lfoPhase[c] -= twoPi;

    auto lfo = std::sin (lfoPhase[c]);

    // The right channel blends from its own sine towards a phase-shifted one as stereo comes in,
    // so the change of mode does not jump.
    if (c == 1)
        lfo += (std::sin (lfoPhase[1] + state.rightOffset) - lfo) * state.stereoAmount;

    auto& line = c == 0 ? lineL : lineR;
    const auto offset = state.drifts[c] + lfo * state.depths[c];
    auto read = 0.0f;

    if (state.fading)
    {
        // Only the second read moves the line's read pointer. It has to advance once per sample,
        // in step with the single push below.
        const auto readFrom = line.popSample (0, juce::jlimit (4.0f, state.maxPos, offset + crossfadeFrom), false);
        const auto readTo = line.popSample (0, juce::jlimit (4.0f, state.maxPos, offset + crossfadeTo), true);
        read = state.gainFrom * readFrom + state.gainTo * readTo;
    }
    else
    {
        read = line.popSample (0, juce::jlimit (4.0f, state.maxPos, offset + state.centre), true);
    }

    auto echo = read;

    if (c == 1)
    {
        // The line is fed even at share 0, so it already holds current sound when stereo is turned
        // on. The feedback uses the undelayed read, so the extra 8 ms does not add up from repeat
        // to repeat.
        haasLine.pushSample (0, read);
        echo = (1.0f - state.haasShare) * read + state.haasShare * haasLine.popSample (0);
    }

    // The feedback follows the crossfaded read: switching it from the old read position to
    // the new one at the end of a crossfade would write a step into the line.
    auto highPassed = feedbackHighPass[c].processSample (read);

    if (! std::isfinite (highPassed))
    {
        // One bad value would stay in the filter's memory, so the memory is cleared along with the
        // sample.
        highPassed = 0.0f;
        feedbackHighPass[c].reset();
    }

    const auto driven = finiteOr (state.drive * highPassed, 0.0f);
    // The input enters the line at full level; only the returning echo is scaled. The result is
    // checked again because whatever is stored here comes back later.
    line.pushSample (0, finiteOr (input + state.feedbackScale * saturate (driven) * state.feedbackGain, 0.0f));

    const auto filtered = echoLowPass[c].processSample (0, finiteOr (echo, 0.0f));

    // The first filtered echo above 1e-5 opens feedbackRamp over 10 ms. Until then the ramp holds
    // both the wet signal and the feedback at zero after a start.
    if (firstEcho && std::abs (filtered) > 0.00001f)
    {
        firstEcho = false;
        feedbackRamp.setTargetValue (1.0f);
    }

    auto wet = filtered * state.ramp * state.echoDuck;

    if (state.divisionFade)
    {
        const auto previous = lastWet[c];
        const auto crossed = (previous <= 0.0f && filtered > 0.0f) || (previous >= 0.0f && filtered < 0.0f);

        if (armed[c] && (std::abs (filtered) < 0.0001f || crossed))
        {
            armed[c] = false;
            armTimeout[c] = 0;
        }

        wet *= state.fadeIn;
        lastWet[c] = filtered;
    }

    // Instant attack; the release never lets the gain rise above what this sample allows.
    const auto magnitude = std::abs (wet);
    // A wet sample of 2 allows a gain of about 0.5. The limiter acts on the echo alone; the dry
    // signal is added after it.
    const auto allowed = magnitude > limiterThreshold ? limiterThreshold / (magnitude + 1e-12f) : 1.0f;

    if (limiterEnv[c] > allowed)
        limiterEnv[c] = allowed;
    else
        limiterEnv[c] = juce::jmin (allowed, limiterEnv[c] + (1.0f - limiterEnv[c]) * limiterRelease);

    return state.dryGain * input + state.wetGain * finiteOr (wet * limiterEnv[c], 0.0f);
}

void DelayRack::finishSample (bool divisionFade) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        // A channel that is still armed when its time runs out is released, so the echoes cannot
        // stay muted waiting for it.
        if (armed[c] && --armTimeout[c] <= 0)
        {
            armed[c] = false;
            armTimeout[c] = 0;
        }
    }

    // The fade back in starts once both channels are released and the fade-out has ended; the
    // target test makes this happen only once. In sync mode 16 ms out, 16 ms in and a wait of at
    // most 18 ms fit inside the 50 ms crossfade.
    if (divisionFade && ! armed[0] && ! armed[1] && divisionFadeIn.getTargetValue() < 0.999f
        && ! divisionFadeIn.isSmoothing())
        divisionFadeIn.setTargetValue (1.0f);

    if (crossfadeCounter > 0 && --crossfadeCounter == 0)
    {
        // The destination becomes the position for all users, so the next crossfade starts from
        // where the echo is now read.
        heldDelay = currentDelay = crossfadeFrom = crossfadeTo;
        crossfadeReason = division;
    }

    if (cooldown > 0)
        --cooldown;
}

} // namespace AmpCore
