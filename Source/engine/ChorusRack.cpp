/*
 * Runs one mono chorus unit per side and blends the result over the dry block. The control calls
 * work mainly through flags, sample counters and ramp targets. process advances the ramps once a
 * block, feeds the units, the shelf and the widening line, then mixes with a wet share that is the
 * product of mix, output gain and placement gain. Any one of these at zero leaves the signal dry,
 * which hides a switch-on or a placement swap while the units refill. prepare must come first, and
 * applyPendingPlacement has to be called between blocks for a swap to complete.
 */
#include "ChorusRack.h"
#include "DspHelpers.h"
#include "FirstTouch.h"
#include "RackRamp.h"

namespace AmpCore
{

namespace
{
// A wet level of 1e-6 (-120 dB) counts as gone: it ends ringing and lets process skip its work.
constexpr float silent = 0.000001f;
// Gains are held against 1e-4 (-80 dB) when a swap or a switch-on asks whether the output has
// already faded out.
constexpr float audible = 0.0001f;
constexpr float unitDetuneMs = 0.9f;
constexpr float widenMono = 0.05f;
constexpr float widenStereo = 0.2f;

/** The framework's chorus keeps its delay line private: silence run through it for longer
    than its longest delay (110 ms) writes every slot. The caller resets the unit after. */
void touchUnit (juce::dsp::Chorus<float>& unit, juce::AudioBuffer<float>& scratch, double rate)
{
    auto block = juce::dsp::AudioBlock<float> (scratch).getSingleChannelBlock (0);
    const auto blockLength = (int) block.getNumSamples();

    // At 48 kHz this covers 6000 samples, so blocks of 512 take twelve passes. The block is
    // cleared on each pass because the unit writes its output over it.
    for (int done = 0; done < (int) std::ceil (rate * 0.125); done += blockLength)
    {
        block.clear();
        unit.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    FirstTouch::buffer (scratch);
}
} // namespace

//==============================================================================
void ChorusRack::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    maxBlockSize = (int) processSpec.maximumBlockSize;
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;

    // The fixed shelf corner is kept below Nyquist at low rates.
    const auto shelfHz = (float) limitCornerToRate (14000.0, sampleRate);

    for (auto& filter : shelfFilters)
    {
        // The gain factor 10^-0.15 is about 0.708, so the shelf takes 3 dB off the top.
        filter.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighShelf (sampleRate, shelfHz, 0.707f,
                                                                                  std::pow (10.0f, -0.15f));
        filter.reset();
    }

    const juce::dsp::ProcessSpec mono { sampleRate, processSpec.maximumBlockSize, 1 };

    for (auto* unit : { &chorusA, &chorusB })
        unit->prepare (mono);

    // These are only starting values; configureUnits replaces them in each block that reaches the
    // units.
    chorusA.setCentreDelay (juce::jlimit (1.0f, 100.0f, centreDelayMs));
    chorusA.setDepth (0.25f);
    chorusA.setRate (0.15f);
    chorusB.setCentreDelay (juce::jlimit (1.0f, 100.0f, centreDelayMs + unitDetuneMs));
    chorusB.setDepth (0.295f);
    chorusB.setRate (0.15525f);

    dryBuffer.setSize (2, maxBlockSize);
    wetBuffer.setSize (2, maxBlockSize);
    FirstTouch::buffer (dryBuffer);
    FirstTouch::buffer (wetBuffer);

    for (auto* unit : { &chorusA, &chorusB })
    {
        unit->setFeedback (feedback);
        unit->setMix (1.0f);
        touchUnit (*unit, wetBuffer, sampleRate);
        unit->reset();
    }

    // The line holds a little over 5 ms, while the delay used is 0.45 ms rounded to whole samples:
    // 22 samples at 48 kHz, in a capacity of 248.
    const auto widenCapacity = (int) std::ceil (sampleRate * 0.005) + 8;
    widenLine.setMaximumDelayInSamples (widenCapacity);
    widenLine.prepare (mono);
    FirstTouch::line (widenLine, 1);
    widenLine.setDelay ((float) juce::jmin ((double) widenCapacity - 2.0, std::round (sampleRate * 0.00045)));

    for (auto* value : { &rate, &depth, &mix, &widen })
        value->reset (sampleRate, 0.023);

    // The first settings are taken as they are: a rate gliding up from 0 would shift the units'
    // phase for good, and an earlier run's values must not carry over.
    parametersSeeded = false;

    // The output starts muted and the placement gain open, so the wet signal is first heard when
    // setOn or the end of a warm-up raises the output gain.
    outputGain.reset (sampleRate, 0.02);
    placementGain.reset (sampleRate, 0.035);
    outputGain.setCurrentAndTargetValue (0.0f);
    placementGain.setCurrentAndTargetValue (1.0f);
    widen.setCurrentAndTargetValue (widenStereo);

    post = swapPending = pendingPost = placementKnown = ringAfterSwap = ringing = starting = on = false;
    ringSamples = 0;
    warmupSamples = 0;
}

// The current placement survives in post, but placementKnown is cleared, so the next setPost is
// adopted at once instead of through a fade. The rate, depth and mix ramps are left as they are.
void ChorusRack::reset() noexcept
{
    pendingPost = post;
    warmupSamples = 0;
    outputGain.setCurrentAndTargetValue (0.0f);
    swapPending = placementKnown = ringAfterSwap = ringing = on = starting = false;
    ringSamples = 0;
    placementGain.setCurrentAndTargetValue (1.0f);
    clearSignalState();
    dryBuffer.clear();
    widen.setCurrentAndTargetValue (widenStereo);
}

// Empties everything that remembers audio and leaves gains and flags alone, so a placement swap
// can use it without disturbing its own fade.
void ChorusRack::clearSignalState() noexcept
{
    for (auto& filter : shelfFilters)
        filter.reset();

    chorusA.reset();
    chorusB.reset();
    widenLine.reset();
    wetBuffer.clear();
}

//==============================================================================
void ChorusRack::setParameters (float newRate, float newDepth, float newMix) noexcept
{
    rate.setTargetValue (juce::jlimit (0.0f, 10.0f, newRate));
    depth.setTargetValue (juce::jlimit (0.0f, 1.0f, newDepth));
    mix.setTargetValue (juce::jlimit (0.0f, 1.0f, newMix));

    // On the first call after prepare the ramps jump to their targets; later calls glide over 23
    // ms.
    if (! parametersSeeded)
    {
        for (auto* value : { &rate, &depth, &mix })
            value->setCurrentAndTargetValue (value->getTargetValue());

        parametersSeeded = true;
    }
}

// Switching off cancels a warm-up and fades the wet share out over 20 ms. Switching on raises the
// gain only when no warm-up is running, because otherwise process does so once the units are full.
void ChorusRack::setOn (bool shouldBeOn) noexcept
{
    if (! shouldBeOn)
    {
        on = starting = false;
        warmupSamples = 0;
        outputGain.setTargetValue (0.0f);
        return;
    }

    on = true;

    if (! starting && warmupSamples <= 0)
        outputGain.setTargetValue (1.0f);
}

void ChorusRack::setPost (bool shouldBePost) noexcept
{
    // With no placement known yet there is nothing to fade away from, so the first request is
    // taken directly.
    if (! placementKnown)
    {
        placementKnown = true;
        adoptPlacement (shouldBePost);
        return;
    }

    // During a warm-up the output gain is held at zero, so the placement can change unheard.
    if (starting || warmupSamples > 0)
    {
        adoptPlacement (shouldBePost);
        return;
    }

    // A fade-out is already under way, so only its destination changes. Going back to the old
    // placement still completes the fade and the refill.
    if (swapPending)
    {
        pendingPost = shouldBePost;
        return;
    }

    if (shouldBePost == post)
        return;

    swapPending = true;
    pendingPost = shouldBePost;
    placementGain.setTargetValue (0.0f);
}

void ChorusRack::adoptPlacement (bool shouldBePost) noexcept
{
    post = pendingPost = shouldBePost;
    swapPending = ringAfterSwap = false;
    ringSamples = 0;
    placementGain.setCurrentAndTargetValue (1.0f);
}

// Does nothing until the 35 ms fade-out has really ended. Clearing the units then keeps sound
// picked up at the old position from being heard at the new one. The placement gain stays at zero
// until process has counted ringSamples down: 49 ms, or 2352 samples at 48 kHz.
void ChorusRack::applyPendingPlacement() noexcept
{
    if (! swapPending || placementGain.getCurrentValue() > audible || placementGain.isSmoothing())
        return;

    placementGain.setCurrentAndTargetValue (0.0f);
    post = pendingPost;
    swapPending = false;
    clearSignalState();

    // Fade back in only once the units' delays hold the new placement's signal.
    ringSamples = juce::jmax (1, (int) std::llround ((centreDelayMs + 24.0f) * 0.001 * juce::jmax (sampleRate, 1.0)));
    ringAfterSwap = true;
}

void ChorusRack::start() noexcept
{
    on = starting = true;
    outputGain.setCurrentAndTargetValue (0.0f);
    const auto rateHz = (float) juce::jmax (sampleRate, 1.0);
    // The warm-up lasts the centre delay plus 14 ms: 39 ms, or 1872 samples at 48 kHz. With blocks
    // of 512 it ends in the fourth block, and the fade-in begins with the fifth.
    warmupSamples = juce::jmax (0, (int) std::llroundf (rateHz * (centreDelayMs + 14.0f) * 0.001f));
}

void ChorusRack::switchOn() noexcept
{
    ringing = false;

    // Old signal is cleared only when the output is already silent. reset also drops the on and
    // starting flags, so start has to follow it.
    if (outputGain.getCurrentValue() <= audible && ! outputGain.isSmoothing())
        reset();

    start();
}

// Unlike switchOn, this keeps the signal memory and only mutes and repeats the warm-up.
void ChorusRack::noteTransportStart() noexcept
{
    ringing = false;
    start();
}

// Ramps count as activity because process is what advances them; dropping out in the middle of a
// fade would leave it unfinished.
bool ChorusRack::isActive() const noexcept
{
    return ringing || starting || warmupSamples > 0
        || outputGain.isSmoothing() || placementGain.isSmoothing() || mix.isSmoothing()
        || on || outputGain.getTargetValue() > audible;
}

//==============================================================================
void ChorusRack::updateWidenTarget (int numSamples) noexcept
{
    // Identical channels (a mono source) need only a hint of widening; real stereo gets more.
    const auto count = juce::jmin (32, numSamples);
    // The measure is the summed difference over the summed level of up to 32 samples. Left 0.5 and
    // right 0.4 give 0.1 / 0.9, about 0.11, so the wide setting; equal channels give 0. Silence
    // also counts as 0, which avoids a division by zero.
    double difference = 0.0, sum = 0.0;

    for (int k = 0; k < count; ++k)
    {
        const auto left = (double) finiteOr (dryBuffer.getSample (0, k), 0.0f);
        const auto right = (double) finiteOr (dryBuffer.getSample (1, k), 0.0f);
        difference += std::abs (left - right);
        sum += std::abs (left) + std::abs (right);
    }

    const auto ratio = sum > 1e-9 ? difference / sum : 0.0;
    widen.setTargetValue (ratio < 0.0001 ? widenMono : widenStereo);
}

// Unit B follows A with small offsets so the two sides do not move together. A rate of 1 Hz gives
// 1.1 Hz and about 1.17 Hz; a depth of 0.5 gives 0.675 and about 0.80. At rate 0 the limits and
// the added 0.03 still keep both moving, at 0.02 Hz and about 0.05 Hz. Both units put out wet
// signal only, since the dry share is added at the end of process.
void ChorusRack::configureUnits (float rateHz, float depthAmount) noexcept
{
    const auto rateA = juce::jlimit (0.02f, 10.0f, rateHz * 1.1f);
    const auto depthA = juce::jlimit (0.0f, 1.0f, depthAmount * 1.35f);

    chorusA.setRate (rateA);
    chorusB.setRate (juce::jlimit (0.02f, 10.0f, rateA * 1.035f + 0.03f));
    chorusA.setDepth (depthA);
    chorusB.setDepth (juce::jlimit (0.0f, 1.0f, depthA * 1.18f));
    chorusA.setCentreDelay (juce::jlimit (1.0f, 100.0f, centreDelayMs));
    chorusB.setCentreDelay (juce::jlimit (1.0f, 100.0f, centreDelayMs + unitDetuneMs));
    chorusA.setFeedback (feedback);
    chorusB.setFeedback (feedback * 1.2f);
    chorusA.setMix (1.0f);
    chorusB.setMix (1.0f);
}

void ChorusRack::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto block = context.getOutputBlock();
    const auto n = (int) block.getNumSamples();
    const auto channels = juce::jmin (2, (int) block.getNumChannels());

    if (channels == 0 || n == 0 || n > maxBlockSize)
        return;

    const juce::ScopedNoDenormals noDenormals;

    // The refill after a swap is counted in whole blocks, and the fade back in starts with the
    // block that brings the count to zero.
    if (ringAfterSwap)
    {
        ringSamples = juce::jmax (0, ringSamples - n);

        if (ringSamples == 0)
        {
            placementGain.setTargetValue (1.0f);
            ringAfterSwap = false;
        }
    }

    // Covers a warm-up that came to no samples at all, which the countdown further down would
    // never finish.
    if (starting && warmupSamples <= 0)
    {
        starting = false;

        if (on)
            outputGain.setTargetValue (1.0f);
    }

    // A mono block fills both sides from its one channel, so updateWidenTarget sees equal channels
    // and picks the small amount.
    for (int c = 0; c < 2; ++c)
        dryBuffer.copyFrom (c, 0, block.getChannelPointer ((size_t) juce::jmin (c, channels - 1)), n);

    // The ramps move on before the early returns below, so fades keep their timing in blocks that
    // add no chorus.
    const auto gain = RackRamp::advance (outputGain, n);
    const auto wet = RackRamp::advance (mix, n);
    const auto placement = RackRamp::advance (placementGain, n);
    const auto rateRamp = RackRamp::advance (rate, n);
    const auto depthRamp = RackRamp::advance (depth, n);
    const auto widenRamp = RackRamp::advance (widen, n);

    const auto level = juce::jlimit (0.0f, 1.0f, wet.mean() * gain.mean() * placement.mean());
    const auto ramping = outputGain.isSmoothing() || placementGain.isSmoothing() || mix.isSmoothing();

    // A ringing chorus has died away once its level is negligible and no gain is moving; the reset
    // then makes isActive false.
    if (ringing && ! starting && level <= silent && ! ramping)
    {
        reset();
        ringing = false;
        return;
    }

    if (! (on || starting || swapPending || ringAfterSwap || level > silent || ramping))
        return;

    updateWidenTarget (n);
    configureUnits (juce::jlimit (0.0f, 10.0f, rateRamp.mean()), juce::jlimit (0.0f, 1.0f, depthRamp.mean()));

    // The units work in place, so they get a copy and the dry signal stays intact for the mix.
    for (int c = 0; c < 2; ++c)
        wetBuffer.copyFrom (c, 0, dryBuffer, c, 0, n);

    juce::dsp::AudioBlock<float> wetBlock (wetBuffer);
    auto wetLeft = wetBlock.getSubBlock (0, (size_t) n).getSingleChannelBlock (0);
    auto wetRight = wetBlock.getSubBlock (0, (size_t) n).getSingleChannelBlock (1);
    chorusA.process (juce::dsp::ProcessContextReplacing<float> (wetLeft));
    chorusB.process (juce::dsp::ProcessContextReplacing<float> (wetRight));

    for (int c = 0; c < 2; ++c)
    {
        auto* samples = wetBuffer.getWritePointer (c);

        // Non-finite samples are replaced before the shelf, as its feedback memory would otherwise
        // hold on to them.
        for (int k = 0; k < n; ++k)
            samples[k] = shelfFilters[c].processSample (finiteOr (samples[k], 0.0f));
    }

    auto* right = wetBuffer.getWritePointer (1);

    for (int k = 0; k < n; ++k)
    {
        widenLine.pushSample (0, right[k]);
        const auto delayed = finiteOr (widenLine.popSample (0), right[k]);
        // The two shares add up to 1: at 0.2 the right side is 0.8 direct plus 0.2 delayed, so low
        // frequencies keep their level.
        const auto share = juce::jlimit (0.0f, 1.0f, widenRamp.at (RackRamp::position (k, n)));
        right[k] = (1.0f - share) * right[k] + share * delayed;
    }

    // The units have already processed this block, so their delays fill while the listener still
    // hears the dry input.
    if (starting && warmupSamples > 0)
    {
        warmupSamples = juce::jmax (0, warmupSamples - n);

        if (warmupSamples == 0 && on)
        {
            starting = false;
            outputGain.setTargetValue (1.0f);
        }

        // The block stays dry during the warm-up; only non-finite input is kept from leaving.
        for (int c = 0; c < channels; ++c)
            zeroNonFinite (block.getChannelPointer ((size_t) c), n);

        return;
    }

    const auto* wetL = wetBuffer.getReadPointer (0);
    const auto* wetR = wetBuffer.getReadPointer (1);
    const auto* dryL = dryBuffer.getReadPointer (0);
    const auto* dryR = dryBuffer.getReadPointer (1);

    for (int k = 0; k < n; ++k)
    {
        const auto t = RackRamp::position (k, n);
        const auto share = juce::jlimit (0.0f, 1.0f, gain.at (t) * wet.at (t) * placement.at (t));
        const auto leftDry = finiteOr (dryL[k], 0.0f);
        const auto leftWet = finiteOr (wetL[k], 0.0f);
        block.setSample (0, k, equalPowerMix (leftDry, leftWet, share));

        // A bad right sample falls back to the left one. With a mono block the right wet side is
        // computed but not written out.
        if (channels > 1)
            block.setSample (1, k, equalPowerMix (finiteOr (dryR[k], leftDry), finiteOr (wetR[k], leftWet), share));
    }
}

} // namespace AmpCore
