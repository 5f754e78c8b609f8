/*
 * Runs the reverb stage on one block at a time: a dry copy is kept while a gained stereo copy
 * passes through predelay, core, bloom reverb and tone filters, and the two are then mixed with
 * equal power. The setters mainly move smoother targets, which process advances by a block per
 * call. switchOn, beginTail and reset steer the stage through start, fade-out and rest, with a
 * gate that holds the output dry while the core fills. Non-finite samples are replaced along the
 * way and lead to startRecovery, which clears state and mutes the wet signal for a while. prepare
 * has to run first, as it sizes the buffers.
 */
#include "ReverbRack.h"
#include "FirstTouch.h"
#include "DspHelpers.h"
#include "RackRamp.h"
#include "ReverbRackVoicing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AmpCore
{

namespace
{
// The wet path is stereo whatever the block's channel count: mono input is doubled, and outputs
// past the second get no reverb.
constexpr int workChannels = 2;
constexpr float silentGain = 0.0001f;
constexpr float bloomSendScale = 0.74f * 0.50118723f;   // -3 dB

// The feedback factor of the high-pass in applyTone: about 0.987 for 100 Hz at 48 kHz. The
// low-pass below takes one minus the same expression, the share of new input per sample, about
// 0.649 for 8 kHz.
float highPassCoefficientFor (float hz, double rate) noexcept
{
    return (float) std::exp (-juce::MathConstants<double>::twoPi * limitCornerToRate (hz, rate) / std::max (rate, 1.0));
}

float lowPassCoefficientFor (float hz, double rate) noexcept
{
    return 1.0f - (float) std::exp (-juce::MathConstants<double>::twoPi * limitCornerToRate (hz, rate) / std::max (rate, 1.0));
}

// No dry level, because applyBloomAndTone adds the work signal to the bloom output itself.
juce::Reverb::Parameters bloomParameters() noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = 0.8f;
    p.damping = 0.44f;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    return p;
}

int nearestSampleCount (double rate, double seconds) noexcept
{
    return std::max (0, (int) std::llround (rate * seconds));
}

// A NaN fails the comparison and an infinity exceeds the largest float, so one compare catches
// both.
inline bool isFinite (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max();
}

/** Leaves the block as it came in, except that nothing non-finite leaves the stage. */
void passThrough (juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t c = 0; c < block.getNumChannels(); ++c)
        zeroNonFinite (block.getChannelPointer (c), (int) block.getNumSamples());
}
} // namespace

//==============================================================================
void ReverbRack::PredelayBuffer::allocate (int numChannels, int capacity)
{
    // At least four samples, since every interpolated read touches four points.
    size = std::max (4, capacity + 1);
    buffer.setSize (numChannels, size);
    FirstTouch::buffer (buffer);
    clear();
}

void ReverbRack::PredelayBuffer::clear() noexcept
{
    buffer.clear();
    position = 0;
}

ReverbRack::PredelayBuffer::Tap ReverbRack::PredelayBuffer::tapAt (float delaySamples) const noexcept
{
    // Four points around the delay, the first one sample nearer when there is room.
    const auto delay = juce::jlimit (0.0f, (float) (size - 1), delaySamples);
    // A delay of 10.25 first gives whole 10 and fraction 0.25. The step below turns that into 9
    // and 1.25, so the four points 9 to 12 have the delay in their middle interval. With whole at
    // 0 there is no nearer sample, and the fraction stays below 1.
    Tap tap { (int) std::floor (delay), 0.0f };
    tap.fraction = delay - (float) tap.whole;

    if (tap.whole >= 1)
    {
        tap.fraction++;
        tap.whole--;
    }

    // Cubic Lagrange weights with the factor fraction taken out of the last three, which is why
    // the reads multiply it back in. At a fraction of 1 the weights are 0, 1, 0, 0 and the second
    // point comes back exactly.
    const auto d1 = tap.fraction - 1.0f;
    const auto d2 = tap.fraction - 2.0f;
    const auto d3 = tap.fraction - 3.0f;
    tap.weights = { -d1 * d2 * d3 / 6.0f, d2 * d3 * 0.5f, -d1 * d3 * 0.5f, d1 * d2 / 6.0f };
    return tap;
}

// Leaves position alone so that each channel can write from the same start; advance must follow
// once all channels are done. With size 10 and position 1, four samples land at 1, 0, 9 and 8, and
// advance then moves position to 7.
void ReverbRack::PredelayBuffer::writeBlock (int channel, const float* x, int numSamples) noexcept
{
    // Sample k goes where position will be after k advances: the buffer runs backwards.
    auto* samples = buffer.getWritePointer (channel);
    auto index = position;

    for (int k = 0; k < numSamples; ++k)
    {
        samples[index] = x[k];
        index = index == 0 ? size - 1 : index - 1;
    }
}

void ReverbRack::PredelayBuffer::advance (int numSamples) noexcept
{
    // The remainder keeps the sum from going negative when a block is longer than the ring.
    position = (position + size - numSamples % size) % size;
}

bool ReverbRack::PredelayBuffer::canReadBlock (Tap tap, int numSamples) const noexcept
{
    // A read reaches back from the sample just written, and no later write in the block may land
    // on it; without a wrap the four points of every read lie in one run.
    const auto first = position + tap.whole;
    // With size 1000, a tap of 100 and 512 samples, position 500 passes: 615 < 1000, 600 - 511 =
    // 89 and 603 < 1000. Position 400 fails, as the last read would start at -11, and the caller
    // then goes sample by sample.
    return tap.whole + 3 + numSamples < size && first - (numSamples - 1) >= 0 && first + 3 < size;
}

// Expects the block to be in the ring already, since x is overwritten here. A non-finite result
// leaves the input sample in place, and the return value is true if that happened.
bool ReverbRack::PredelayBuffer::readBlock (int channel, Tap tap, float* x, int numSamples) const noexcept
{
    const auto* samples = buffer.getReadPointer (channel) + position + tap.whole;
    const auto [c1, c2, c3, c4] = tap.weights;
    auto finite = true;

    for (int k = 0; k < numSamples; ++k)
    {
        // Later samples sit at lower addresses, so the read point steps backwards.
        const auto* s = samples - k;
        const auto y = s[0] * c1 + tap.fraction * (s[1] * c2 + s[2] * c3 + s[3] * c4);
        finite &= isFinite (y);
        x[k] = isFinite (y) ? y : x[k];
    }

    return ! finite;
}

float ReverbRack::PredelayBuffer::read (int channel, Tap tap) const noexcept
{
    auto index1 = position + tap.whole;
    auto index2 = index1 + 1;
    auto index3 = index2 + 1;
    auto index4 = index3 + 1;

    // If the furthest point is inside the ring, so are the three before it, and the divisions can
    // be skipped.
    if (index4 >= size)
    {
        index1 %= size;
        index2 %= size;
        index3 %= size;
        index4 %= size;
    }

    const auto* samples = buffer.getReadPointer (channel);
    const auto [c1, c2, c3, c4] = tap.weights;
    return samples[index1] * c1 + tap.fraction * (samples[index2] * c2 + samples[index3] * c3 + samples[index4] * c4);
}

//==============================================================================
void ReverbRack::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // An unusable rate falls back to 44.1 kHz, so the lengths and coefficients below have a valid
    // base.
    sampleRate = isUsableSampleRate (processSpec.sampleRate) ? processSpec.sampleRate : 44100.0;
    maxBlockSize = (int) processSpec.maximumBlockSize;
    numChannels = (int) processSpec.numChannels;

    for (auto* buffer : { &workBuffer, &dryBuffer, &wetBuffer })
    {
        // Two channels at least, even for a mono stage, because the wet path indexes both.
        buffer->setSize (std::max (workChannels, numChannels), std::max (1, maxBlockSize));
        FirstTouch::buffer (*buffer);
    }

    // Room for a little more than the 200 ms limit on the setting, plus a margin for the
    // interpolation points: about 9848 samples at 48 kHz, where 200 ms is 9600.
    predelayCapacity = (int) std::ceil (sampleRate * 0.205) + 8;

    predelay.allocate (workChannels, predelayCapacity);

    highPassCoefficient = highPassCoefficientFor (100.0f, sampleRate);
    lowPassCoefficient = lowPassCoefficientFor (8000.0f, sampleRate);
    clearFilters();

    // The first call sets the ramp length, the second places the value without a glide.
    const auto initialise = [rate = sampleRate] (juce::SmoothedValue<float>& value, double seconds, float start)
    {
        value.reset (rate, seconds);
        value.setCurrentAndTargetValue (start);
    };

    initialise (shimmer, 0.1, 0.0f);
    // Starts at zero, so the stage is switched off until setOn or a similar change of target.
    initialise (inputGain, 0.01, 0.0f);
    initialise (mix, 0.023, 0.0f);
    initialise (gate, 0.023, 1.0f);
    initialise (highPassHz, 0.023, 100.0f);
    initialise (lowPassHz, 0.023, 8000.0f);
    initialise (predelayMs, 0.12, 22.0f);
    initialise (decayCurve, 0.11, 0.5f);
    initialise (fade, 0.12, 1.0f);
    initialise (bloomFade, 0.12, 1.0f);

    crossfadeLength = std::max (1, (int) std::llround (sampleRate * 0.06));
    // Has to come after predelayMs and predelayCapacity are set, as it derives both delay lines
    // from them.
    clearPredelay();

    voicing = FloodVoicing::makePrepareVoicing();
    core.setParams (voicing);
    core.prepare (sampleRate);

    bloomReverb.setParameters (bloomParameters());
    bloomReverb.setSampleRate (sampleRate);
    clearBloom();

    recoveryLength = std::max (1, (int) std::llround (sampleRate * 0.9));
    recoveryCounter = 0;
    gateSamples = 0;
    tail = false;
    lastGoodSample = {};
}

// Silences the signal path but leaves the on/off gain, the mix and the tone targets where they
// are, so the stage can carry on with its present settings.
void ReverbRack::reset() noexcept
{
    tail = false;
    core.updateDelayLengths();
    clearBloom();
    clearFilters();
    gate.setCurrentAndTargetValue (1.0f);

    for (auto* buffer : { &workBuffer, &dryBuffer, &wetBuffer })
        buffer->clear();

    // The shimmer restarts from silence but keeps its setting: the next settings refresh
    // may be far away.
    const auto shimmerTarget = shimmer.getTargetValue();
    shimmer.setCurrentAndTargetValue (0.0f);
    shimmer.setTargetValue (shimmerTarget);

    fade.setCurrentAndTargetValue (1.0f);
    bloomFade.setCurrentAndTargetValue (1.0f);
    lastGoodSample = {};

    // Ending the glide here makes the next block ask for the same delay that clearPredelay sets
    // up, so no crossfade starts.
    predelayMs.setCurrentAndTargetValue (predelayMs.getTargetValue());
    clearPredelay();

    recoveryCounter = 0;
    gateSamples = 0;
}

void ReverbRack::clearPredelay() noexcept
{
    predelay.clear();

    const auto ms = std::clamp (predelayMs.getTargetValue(), 0.0f, 200.0f);
    wantedPredelay = std::min ((float) sampleRate * ms / 1000.0f, (float) (predelayCapacity - 3));
    // Both lines get the same delay and line A becomes the active one; nothing is left for a
    // crossfade to do until the wanted delay moves.
    delayA = delayB = crossfadeTarget = wantedPredelay;
    crossfading = false;
    crossfadeCounter = 0;
    lineBActive = false;
}

void ReverbRack::clearBloom() noexcept
{
    bloomReverb.reset();
    // Lets applyBloomAndTone skip the bloom reverb for as long as nothing is sent to it.
    bloomSilent = true;
}

void ReverbRack::clearFilters() noexcept
{
    highPassX = {};
    highPassY = {};
    lowPassZ = {};
    // The impossible corner of -1 makes process work out the coefficients again at the next block,
    // provided the corners exceed 3 Hz and 7 Hz.
    cachedHighPass = cachedLowPass = -1.0f;
}

//==============================================================================
void ReverbRack::setParameters (const EngineSettings& settings) noexcept
{
    // The replacement for a non-finite setting is chosen before the clamp, because std::clamp
    // would hand a NaN on to the smoother.
    predelayMs.setTargetValue (std::clamp (finiteOr (settings.reverbPredelayMs, 22.0f), 0.0f, 200.0f));
    highPassHz.setTargetValue (std::clamp (finiteOr (settings.reverbHighPassHz, 100.0f), 20.0f, 20000.0f));
    lowPassHz.setTargetValue (std::clamp (finiteOr (settings.reverbLowPassHz, 6000.0f), 100.0f, 20000.0f));
    decayCurve.setTargetValue (FloodVoicing::decayCurve (settings.reverbDecay));
    FloodVoicing::applySettingsVoicing (voicing);
}

void ReverbRack::setShimmer (float amount) noexcept
{
    shimmer.setTargetValue (std::clamp (finiteOr (amount, 0.0f), 0.0f, 1.0f));
}

// Jumps to zero at once, where setShimmer glides.
void ReverbRack::clearShimmer() noexcept
{
    shimmer.setCurrentAndTargetValue (0.0f);
}

void ReverbRack::setMix (float newMix) noexcept
{
    mix.setTargetValue (std::clamp (finiteOr (newMix, 0.0f), 0.0f, 1.0f));
}

void ReverbRack::setOn (bool shouldBeOn) noexcept
{
    inputGain.setTargetValue (shouldBeOn ? 1.0f : 0.0f);
}

// Only starts the 0.12 s fade. The stage stays active until process finds both the fade and the
// on/off gain at zero and calls reset, so setOn (false) is needed as well.
void ReverbRack::beginTail() noexcept
{
    tail = true;
    fade.setTargetValue (0.0f);
}

// A gain of 0 heading for 1 counts as silent; one that is almost at 0 but still falling does not,
// as its tail may still sound.
bool ReverbRack::inputWasSilent() const noexcept
{
    // A ramp that has only just started up from silence still counts as silent, so the
    // answer does not depend on whether setOn came first.
    return inputGain.getCurrentValue() <= silentGain
        && (! inputGain.isSmoothing() || inputGain.getTargetValue() > inputGain.getCurrentValue());
}

// Coming from silence, everything is cleared and the gate closes for the predelay time. If the
// stage was still sounding, the core and the predelay line keep their contents and the gate opens
// at once, so the tail is not cut.
void ReverbRack::switchOn (double rate, float predelay) noexcept
{
    const auto usableRate = isUsableSampleRate (rate) ? rate : sampleRate;

    tail = false;
    fade.setTargetValue (1.0f);
    bloomFade.setCurrentAndTargetValue (0.0f);
    bloomFade.setTargetValue (1.0f);

    if (inputWasSilent())
    {
        reset();
        const auto predelaySeconds = std::clamp (finiteOr (predelay, 0.0f) * 0.001f, 0.0f, 0.21f);
        // The gate lasts at least 10 ms: at 48 kHz a predelay of 22 ms gives 1056 samples, and 0
        // ms gives 480.
        gateSamples = std::max (nearestSampleCount (usableRate, predelaySeconds), nearestSampleCount (usableRate, 0.01));
        gate.setCurrentAndTargetValue (gateSamples > 0 ? 0.0f : 1.0f);
    }
    else
    {
        gateSamples = 0;
        gate.setCurrentAndTargetValue (1.0f);
    }

    // Done on both paths, so an old bloom tail does not return with the new start.
    clearBloom();
    wetBuffer.clear();
}

void ReverbRack::noteTransportStart (double rate) noexcept
{
    const auto usableRate = isUsableSampleRate (rate) ? rate : sampleRate;
    // The maximum can lengthen a gate that is already running but not shorten it.
    gateSamples = std::max (gateSamples, nearestSampleCount (usableRate, 0.01));

    // The wet share stays shut while the gate runs and glides in when it ends.
    gate.setCurrentAndTargetValue (0.0f);

    if (gateSamples <= 0)
        gate.setTargetValue (1.0f);
}

// Looks at the target of the on/off gain, so the stage counts as active as soon as it is switched
// on, and at the ramps, so it is not dropped halfway through one.
bool ReverbRack::isActive() const noexcept
{
    return tail || inputGain.isSmoothing() || inputGain.getTargetValue() > silentGain || gate.isSmoothing();
}

// Does nothing while a recovery is under way; otherwise a run of bad blocks would restart the
// countdown each time and hold the wet signal muted. Both fades jump to zero, and process raises
// them again when the counter runs out.
void ReverbRack::startRecovery() noexcept
{
    if (recoveryCounter > 0)
        return;

    recoveryCounter = recoveryLength;
    core.updateDelayLengths();
    clearBloom();
    wetBuffer.clear();
    clearFilters();
    fade.setCurrentAndTargetValue (0.0f);
    bloomFade.setCurrentAndTargetValue (0.0f);
}

//==============================================================================
bool ReverbRack::applyPredelay (int numSamples, float wantedSamples) noexcept
{
    wantedPredelay = std::clamp (wantedSamples, 0.0f, (float) (predelayCapacity - 3));

    const auto activeDelay = lineBActive ? delayB : delayA;
    // Changes of up to four samples are ignored, which keeps tiny movements of the setting from
    // starting one crossfade after another. During a crossfade the comparison is with the delay
    // being faded to.
    const auto retime = crossfading ? std::abs (wantedPredelay - crossfadeTarget) > 4.0f
                                    : std::abs (wantedPredelay - activeDelay) > 4.0f;

    // The new delay goes to the line that is not active, so the one being heard does not jump. If
    // a crossfade is already running, only its destination moves and the counter carries on.
    if (retime)
    {
        (lineBActive ? delayA : delayB) = wantedPredelay;
        crossfadeTarget = wantedPredelay;

        if (! crossfading)
        {
            crossfading = true;
            crossfadeCounter = crossfadeLength;
        }
    }

    // The ring is read no closer than one sample back; delays of half a sample or less use the
    // input directly instead.
    const PredelayBuffer::Tap taps[] { predelay.tapAt (std::max (1.0f, delayA)), predelay.tapAt (std::max (1.0f, delayB)) };
    const float delays[] { delayA, delayB };

    auto nonFinite = false;
    auto* channels = workBuffer.getArrayOfWritePointers();

    if (! crossfading)
    {
        if (delays[lineBActive] <= 0.5f)
        {
            // The ring is still filled with no delay in use, so that a later crossfade to a longer
            // delay finds real history.
            for (int c = 0; c < workChannels; ++c)
                predelay.writeBlock (c, channels[c], numSamples);

            predelay.advance (numSamples);
            return false;
        }

        if (predelay.canReadBlock (taps[lineBActive], numSamples))
        {
            // Write comes before read for each channel, since the read replaces the samples that
            // were just stored.
            for (int c = 0; c < workChannels; ++c)
            {
                predelay.writeBlock (c, channels[c], numSamples);
                nonFinite = predelay.readBlock (c, taps[lineBActive], channels[c], numSamples) || nonFinite;
            }

            predelay.advance (numSamples);
            return nonFinite;
        }
    }

    for (int k = 0; k < numSamples; ++k)
    {
        auto activeGain = 1.0f, inactiveGain = 0.0f;

        if (crossfading)
        {
            // Runs from 0 towards 1 as the counter falls. The cosine and sine keep the summed
            // power constant: halfway, both gains are about 0.707.
            const auto u = std::clamp (1.0f - (float) crossfadeCounter / (float) crossfadeLength, 0.0f, 1.0f);
            activeGain = std::cos (u * juce::MathConstants<float>::halfPi);
            inactiveGain = std::sin (u * juce::MathConstants<float>::halfPi);
        }

        for (int c = 0; c < workChannels; ++c)
        {
            const auto x = channels[c][k];
            predelay.write (c, x);

            // The inactive line is only heard while the two crossfade.
            const auto line = [&] (bool b) { return delays[b] <= 0.5f ? x : predelay.read (c, taps[b]); };
            const auto active = line (lineBActive);
            auto y = crossfading ? active * activeGain + line (! lineBActive) * inactiveGain : active;

            if (! std::isfinite (y))
            {
                y = x;
                nonFinite = true;
            }

            channels[c][k] = y;
        }

        predelay.advance();

        // At the end the faded-in line simply becomes the active one, and no audio has to be
        // copied.
        if (crossfading && --crossfadeCounter <= 0)
        {
            crossfading = false;
            lineBActive = ! lineBActive;
        }
    }

    return nonFinite;
}

// Reads the core's output from the work buffer and leaves the toned sum there, using the wet
// buffer for the bloom and then for the sum. Returns true if a non-finite value had to be
// replaced.
bool ReverbRack::applyBloomAndTone (int numSamples, float bloomFadeStart, float bloomFadeEnd, float bloomSend) noexcept
{
    const RackRamp bloomRamp { bloomFadeStart, bloomFadeEnd };
    auto* work = workBuffer.getArrayOfWritePointers();
    auto* wet = wetBuffer.getArrayOfWritePointers();

    auto inputPeak = 0.0f;

    // If nothing is sent and the reverb is clear, the wet buffer is not filled here; inputPeak
    // stays 0 and the branch below clears the old contents.
    if (bloomSend != 0.0f || ! bloomSilent)
    {
        for (int c = 0; c < workChannels; ++c)
        {
            for (int k = 0; k < numSamples; ++k)
            {
                wet[c][k] = bloomSend * work[c][k] * std::clamp (bloomRamp.at (RackRamp::position (k, numSamples)), 0.0f, 1.0f);
                inputPeak = std::max (inputPeak, std::abs (wet[c][k]));
            }
        }
    }

    if (inputPeak == 0.0f && bloomSilent)
    {
        // Silence into a cleared reverb gives exact silence: skip it.
        for (int c = 0; c < workChannels; ++c)
            juce::FloatVectorOperations::clear (wet[c], numSamples);
    }
    else
    {
        bloomReverb.processStereo (wet[0], wet[1], numSamples);
        bloomSilent = false;

        // The bloom reverb rounds its feedback state to keep it off denormals, which leaves a limit
        // cycle near -100 dBFS that never dies away: once nothing feeds it any more, clear it.
        const auto outputPeak = std::max (wetBuffer.getMagnitude (0, 0, numSamples), wetBuffer.getMagnitude (1, 0, numSamples));

        // Both peaks have to be low: a quiet output alone may just be the start of a bloom that is
        // still being fed.
        if (inputPeak < 1.0e-7f && outputPeak < 1.0e-5f)
            clearBloom();
    }

    // The tone filters, both channels in one pass so their recurrences overlap. The sums go into
    // the wet buffer first, so a block that meets a non-finite value can run again the careful way.
    auto finiteSums = true;

    for (int c = 0; c < workChannels; ++c)
        for (int k = 0; k < numSamples; ++k)
        {
            wet[c][k] += work[c][k];
            finiteSums &= isFinite (wet[c][k]);
        }

    // applyTone stores its filter state only on success, so the second run starts from the same
    // state and the same sums.
    if (finiteSums && applyTone (numSamples))
        return false;

    return applyToneCarefully (numSamples);
}

// The high-pass feeds back its last output plus the change in input, so a constant input fades
// out; a one-pole low-pass follows. The state lives in local copies until the whole block has
// proved finite.
bool ReverbRack::applyTone (int numSamples) noexcept
{
    auto* work = workBuffer.getArrayOfWritePointers();
    const auto* sum = wetBuffer.getArrayOfReadPointers();
    auto x1 = highPassX, y1 = highPassY, z = lowPassZ;
    auto finite = true;

    for (int k = 0; k < numSamples; ++k)
    {
        for (size_t c = 0; c < (size_t) workChannels; ++c)
        {
            const auto y = sum[c][k];
            const auto high = highPassCoefficient * (y1[c] + y - x1[c]);
            x1[c] = y;
            y1[c] = high;
            z[c] = z[c] + lowPassCoefficient * (high - z[c]);
            finite &= isFinite (high) & isFinite (z[c]);
            work[c][k] = z[c];
        }
    }

    if (finite)
    {
        highPassX = x1;
        highPassY = y1;
        lowPassZ = z;
    }

    return finite;
}

// Replaces each bad value with zero as it appears, before it is stored as filter state, where a
// NaN would otherwise stay for good.
bool ReverbRack::applyToneCarefully (int numSamples) noexcept
{
    auto nonFinite = false;
    const auto finiteOrFlag = [&nonFinite] (float x) noexcept
    {
        if (std::isfinite (x))
            return x;

        nonFinite = true;
        return 0.0f;
    };

    auto* work = workBuffer.getArrayOfWritePointers();
    const auto* sum = wetBuffer.getArrayOfReadPointers();

    for (int c = 0; c < workChannels; ++c)
    {
        auto& x1 = highPassX[(size_t) c];
        auto& y1 = highPassY[(size_t) c];
        auto& z = lowPassZ[(size_t) c];

        for (int k = 0; k < numSamples; ++k)
        {
            const auto y = finiteOrFlag (sum[c][k]);
            const auto high = finiteOrFlag (highPassCoefficient * (y1 + y - x1));
            x1 = y;
            y1 = high;
            z = finiteOrFlag (z + lowPassCoefficient * (high - z));
            work[c][k] = z;
        }
    }

    return nonFinite;
}

//==============================================================================
void ReverbRack::process (const juce::dsp::ProcessContextReplacing<float>& context,
                          const juce::dsp::ProcessSpec&) noexcept
{
    auto& block = context.getOutputBlock();
    const auto n = (int) block.getNumSamples();
    const auto numOut = (int) block.getNumChannels();
    const auto numIn = (int) context.getInputBlock().getNumChannels();

    if (n == 0)
        return;

    // The buffers hold only what prepare was told, so a larger block or more channels cannot be
    // processed. The smoothers do not move in this case.
    if (n > maxBlockSize || numOut == 0 || numOut > numChannels || numIn > numChannels)
    {
        passThrough (block);
        return;
    }

    const juce::ScopedNoDenormals noDenormals;

    // Runs before the ramps are taken, so the fade back in begins within this same block.
    if (recoveryCounter > 0)
    {
        recoveryCounter -= n;

        if (recoveryCounter <= 0)
        {
            recoveryCounter = 0;
            fade.setTargetValue (1.0f);
            bloomFade.setTargetValue (1.0f);
        }
    }

    // Every smoother moves on by the whole block here, ahead of the returns below, so gated blocks
    // do not leave any of them behind.
    const auto inputRamp = RackRamp::advance (inputGain, n);
    const auto mixRamp = RackRamp::advance (mix, n);
    const auto gateRamp = RackRamp::advance (gate, n);
    const auto highPassRamp = RackRamp::advance (highPassHz, n);
    const auto lowPassRamp = RackRamp::advance (lowPassHz, n);
    const auto predelayRamp = RackRamp::advance (predelayMs, n);
    const auto decayRamp = RackRamp::advance (decayCurve, n);
    const auto shimmerRamp = RackRamp::advance (shimmer, n);
    const auto fadeRamp = RackRamp::advance (fade, n);
    const auto bloomRamp = RackRamp::advance (bloomFade, n);

    // Switched off and faded out: clear everything and become inactive.
    if (tail && inputGain.getCurrentValue() <= 1.0e-6f && inputGain.getTargetValue() <= 1.0e-6f
        && fade.getCurrentValue() <= silentGain && ! inputGain.isSmoothing() && ! fade.isSmoothing())
    {
        // With tail cleared and the on/off gain at rest on zero, isActive can now turn false.
        reset();
        passThrough (block);
        return;
    }

    // gateRamp has already been taken, so a new target here takes effect from the next block.
    if (gateSamples > 0)
        gate.setTargetValue (0.0f);

    // Input: a clean dry copy, and the work signal behind the on/off gain.
    auto nonFinite = false;

    for (int c = 0; c < workChannels; ++c)
    {
        // A mono input feeds both work channels: for c = 1 and numIn = 1 the index is 0. Without
        // inputs the source is null and silence is used.
        const auto* source = numIn > 0 ? block.getChannelPointer ((size_t) std::min (c, numIn - 1)) : nullptr;
        auto* dry = dryBuffer.getWritePointer (c);
        auto* work = workBuffer.getWritePointer (c);

        auto finite = true;

        for (int k = 0; k < n; ++k)
        {
            const auto input = source != nullptr ? source[k] : 0.0f;
            finite &= isFinite (input);
            // Zeroed before it reaches the dry copy or the predelay ring, so a bad input sample
            // does not come back later as an echo.
            const auto x = isFinite (input) ? input : 0.0f;
            dry[k] = x;
            work[k] = x * std::clamp (inputRamp.at (RackRamp::position (k, n)), 0.0f, 1.0f);
        }

        nonFinite = nonFinite || ! finite;
    }

    const auto wanted = (float) sampleRate * std::clamp (predelayRamp.mean(), 0.0f, 200.0f) / 1000.0f;
    // The call stands left of the || so that it runs even when the flag is already set; the same
    // holds for applyBloomAndTone below.
    nonFinite = applyPredelay (n, wanted) || nonFinite;

    const auto decayAmount = std::clamp (decayRamp.mean(), 0.0f, 1.0f);
    const auto corners = FloodVoicing::toneCorners (highPassRamp.mean(), lowPassRamp.mean(), decayAmount);
    const auto shimmerAmount = std::clamp (shimmerRamp.mean(), 0.0f, 1.0f);

    core.setParams (FloodVoicing::makeBlockParams (voicing, decayAmount));

    // The exponential is worked out again only once the corner has moved by more than 4 Hz since
    // the last time, or 8 Hz for the low-pass.
    if (std::abs (corners.highPassHz - cachedHighPass) > 4.0f)
    {
        cachedHighPass = corners.highPassHz;
        highPassCoefficient = highPassCoefficientFor (corners.highPassHz, sampleRate);
    }

    if (std::abs (corners.lowPassHz - cachedLowPass) > 8.0f)
    {
        cachedLowPass = corners.lowPassHz;
        lowPassCoefficient = lowPassCoefficientFor (corners.lowPassHz, sampleRate);
    }

    // Left alone during a recovery, which keeps the bloom at zero until its own counter ends.
    if (recoveryCounter <= 0)
        bloomFade.setTargetValue (shimmerAmount > silentGain ? 1.0f : 0.0f);

    core.processStereo (workBuffer.getWritePointer (0), workBuffer.getWritePointer (1), n);
    nonFinite = applyBloomAndTone (n, bloomRamp.start, bloomRamp.end, shimmerAmount * bloomSendScale) || nonFinite;

    // The predelay gate: the dry signal only, while the core fills underneath.
    if (gateSamples > 0)
    {
        // Counted in whole blocks: 1056 samples with blocks of 512 leave 544, then 32, then 0, so
        // the third block is still dry and the wet share rises from the fourth.
        gateSamples -= n;

        if (gateSamples <= 0)
        {
            gateSamples = 0;
            gate.setTargetValue (1.0f);
        }

        if (nonFinite)
            startRecovery();

        passThrough (block);
        return;
    }

    auto* work = workBuffer.getArrayOfWritePointers();

    // The fade, non-finite samples held at the last good one: one pass per channel while every
    // sample is finite.
    for (int c = 0; c < workChannels; ++c)
    {
        auto* w = work[c];
        auto& lastGood = lastGoodSample[(size_t) c];
        auto finite = true;

        for (int k = 0; k < n; ++k)
            finite &= isFinite (w[k]);

        if (finite)
        {
            // Taken before the loop below applies the fade, so the held value is the unfaded one.
            // The limit of 96 also bounds what a finite but extreme sample can add to the mix.
            lastGood = std::clamp (w[n - 1], -96.0f, 96.0f);

            for (int k = 0; k < n; ++k)
                w[k] = std::clamp (fadeRamp.at (RackRamp::position (k, n)), 0.0f, 1.0f) * std::clamp (w[k], -96.0f, 96.0f);

            continue;
        }

        nonFinite = true;

        for (int k = 0; k < n; ++k)
        {
            if (isFinite (w[k]))
                lastGood = std::clamp (w[k], -96.0f, 96.0f);

            w[k] = std::clamp (fadeRamp.at (RackRamp::position (k, n)), 0.0f, 1.0f) * lastGood;
        }
    }

    if (nonFinite)
    {
        startRecovery();
        // The fade of this block was fixed before the fault showed, so muting it takes an explicit
        // clear; startRecovery acts on the blocks that follow.
        workBuffer.clear();
    }

    // Equal-power mix; the on/off gain also crossfades the whole result back to dry.
    const auto mixedChannels = std::min (workChannels, numOut);

    const auto mixGainsAt = [&mixRamp, &gateRamp] (float t) noexcept
    {
        // The gate scales the mix position, not the wet level: at 0 the gains are 1 for dry and 0
        // for wet, and a mix of 0.5 with the gate open gives about 0.707 for both.
        const auto share = std::clamp (std::clamp (mixRamp.at (t), 0.0f, 1.0f) * gateRamp.at (t), 0.0f, 1.0f);
        return std::pair { std::cos (share * juce::MathConstants<float>::halfPi), std::sin (share * juce::MathConstants<float>::halfPi) };
    };

    // While neither mix nor gate moves, the gains are the same for the whole block.
    const auto steadyMix = mixRamp.start == mixRamp.end && gateRamp.start == gateRamp.end;
    const auto steadyGains = mixGainsAt (0.0f);

    for (int c = 0; c < mixedChannels; ++c)
    {
        const auto* dry = dryBuffer.getReadPointer (c);
        const auto* wet = work[c];
        auto* out = block.getChannelPointer ((size_t) c);

        if (steadyMix)
        {
            const auto [dryGain, wetGain] = steadyGains;

            for (int k = 0; k < n; ++k)
            {
                const auto onGain = std::clamp (inputRamp.at (RackRamp::position (k, n)), 0.0f, 1.0f);
                // Written as dry plus a scaled difference, so a gain of 0 returns the dry sample
                // exactly and 1 gives the full mix.
                out[k] = dry[k] + onGain * (dryGain * dry[k] + wetGain * wet[k] - dry[k]);
            }

            continue;
        }

        for (int k = 0; k < n; ++k)
        {
            const auto t = RackRamp::position (k, n);
            const auto onGain = std::clamp (inputRamp.at (t), 0.0f, 1.0f);
            const auto [dryGain, wetGain] = mixGainsAt (t);
            out[k] = dry[k] + onGain * (dryGain * dry[k] + wetGain * wet[k] - dry[k]);
        }
    }

    // Further outputs keep their own signal, with only non-finite samples removed.
    for (int c = workChannels; c < numOut; ++c)
        zeroNonFinite (block.getChannelPointer ((size_t) c), n);
}

} // namespace AmpCore
