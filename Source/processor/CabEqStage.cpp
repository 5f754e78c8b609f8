/*
 * Filters the cabinet signal through a high-pass, eight peaking bands and a low-pass, with smooth
 * changes of value and of the on/off state. process chooses between the filtered signal, the
 * untouched one and a crossfade of both; runChain cuts the block into short pieces, and
 * updateFilters moves the ramps on and redesigns what is due before each piece is filtered. The
 * last designed values are kept beside the ramps to decide what is due. prepare has to come before
 * process, because it sizes the dry copy that limits the block length.
 */
#include "processor/CabEqStage.h"

#include "engine/DspHelpers.h"
#include "engine/FirstTouch.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double rampSeconds = 0.023;
constexpr double butterworthQ = 0.707;
// The design steps limit how often a moving ramp causes a redesign; targetEpsilon keeps tiny
// target differences from restarting a ramp.
constexpr float designStepHz = 0.25f;
constexpr float designStepDb = 0.02f;
constexpr float targetEpsilon = 1.0e-4f;

// A NaN or infinity let through here would reach the ramps and the filter coefficients.
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

/** A design is due when the value moved by more than a step, and once more when its ramp has
    come to rest anywhere else than the last design: so where a ramp ends never depends on the
    way it came, and a restored state sounds the same whatever it replaced. */
bool designDue (const juce::SmoothedValue<float>& ramp, float value, float lastDesigned, float step) noexcept
{
    // Example: a corner ramp rests at 80 Hz and the last design was at 79.9 Hz. The 0.1 Hz
    // difference is below the 0.25 Hz step, but the second test still asks for one design at
    // exactly 80 Hz.
    return std::abs (value - lastDesigned) > step || (! ramp.isSmoothing() && value != lastDesigned);
}

// Tells updateFilters that a final design is still owed after a ramp has stopped; without it the
// early return there would skip that design.
bool restsOffDesign (const juce::SmoothedValue<float>& ramp, float lastDesigned) noexcept
{
    return ! ramp.isSmoothing() && ramp.getCurrentValue() != lastDesigned;
}
} // namespace

// Each row holds the centre, the Q at 0 dB, the Q at +12 dB and the Q at -12 dB.
const std::array<CabEqStage::Band, CabEqStage::numBands> CabEqStage::bands { {
    { 60.0f, 0.707f, 0.6f, 0.9f },
    { 125.0f, 0.707f, 0.65f, 0.95f },
    { 250.0f, 0.707f, 0.7f, 1.05f },
    { 500.0f, 0.6f, 0.8f, 1.2f },
    { 1000.0f, 0.6f, 0.85f, 1.25f },
    { 2000.0f, 0.6f, 0.9f, 1.22f },
    { 4000.0f, 0.6f, 0.95f, 1.08f },
    { 8000.0f, 0.6f, 1.0f, 0.98f },
} };

CabEqStage::CabEqStage (std::atomic<bool>& changeFlag)
    : cabEqChanged (changeFlag)
{
    // Far from any usable gain, so the first comparison always finds a difference.
    lastBandTargets.fill (-9999.0f);
    lastBandGains.fill (-9999.0f);

    // Every design is second order: give each filter second-order state now, so assigning
    // coefficients on the audio thread never reallocates it.
    forEachFilter ([] (Filter& filter)
    {
        *filter.coefficients = std::array<double, 6> { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 };
        filter.reset();
    });
}

// The pointers lead into this set. Band b sits at section b + 1, so the 1000 Hz band (index 4) is
// section 5.
std::array<CabEqStage::Filter*, CabEqStage::numBands + 2> CabEqStage::FilterSet::chain() noexcept
{
    std::array<Filter*, numBands + 2> sections;
    sections.front() = &highPass;

    for (size_t b = 0; b < bands.size(); ++b)
        sections[b + 1] = &bands[b];

    sections.back() = &lowPass;
    return sections;
}

template <typename Function>
void CabEqStage::forEachFilter (Function&& function)
{
    for (auto* set : { &channelSets[0], &channelSets[1], &monoSet })
    {
        function (set->highPass);

        for (auto& band : set->bands)
            function (band);

        function (set->lowPass);
    }
}

// Returns b0, b1, b2, a0, a1, a2 with a0 scaled to 1. At a quarter of the sample rate k is 1,
// which gives about 0.293, -0.586, 0.293 and 1, 0, 0.172. The first three sum to zero, so DC is
// blocked. The frequency must lie between 0 and half the rate.
std::array<float, 6> CabEqStage::makeHighPass (double fs, float frequency) noexcept
{
    const auto k = std::tan (juce::MathConstants<double>::pi * frequency / fs);
    const auto norm = 1.0 / (1.0 + k / butterworthQ + k * k);
    return { (float) norm, (float) (-2.0 * norm), (float) norm,
             1.0f, (float) (2.0 * (k * k - 1.0) * norm), (float) ((1.0 - k / butterworthQ + k * k) * norm) };
}

// The same layout with k inverted, so the frequency must be above 0. At a quarter of the rate the
// first three are about 0.293, 0.586, 0.293; their sum equals that of the last three, so DC passes
// at unity gain.
std::array<float, 6> CabEqStage::makeLowPass (double fs, float frequency) noexcept
{
    const auto k = 1.0 / std::tan (juce::MathConstants<double>::pi * frequency / fs);
    const auto norm = 1.0 / (1.0 + k / butterworthQ + k * k);
    return { (float) norm, (float) (2.0 * norm), (float) norm,
             1.0f, (float) (2.0 * (1.0 - k * k) * norm), (float) ((1.0 - k / butterworthQ + k * k) * norm) };
}

// Example for the 1000 Hz band: +6 dB gives weight 0.5 and Q 0.6 + 0.25 * 0.5 = 0.725, while -6 dB
// gives 0.6 + 0.65 * 0.5 = 0.925. Beyond 12 dB either way the Q stays at its end value.
float CabEqStage::bandQ (const Band& band, float gainDb) noexcept
{
    const auto weight = std::clamp (std::abs (gainDb) / 12.0f, 0.0f, 1.0f);
    const auto side = gainDb >= 0.0f ? band.qBoost : band.qCut;
    return band.qFlat + (side - band.qFlat) * weight;
}

void CabEqStage::prepare (double newSampleRate, int maxBlockSize, const Targets& targets, bool enabled)
{
    sampleRate = newSampleRate;
    lastSampleRate = newSampleRate;
    // At 44100 Hz this is 1014 samples, from 1014.3 rounded down.
    rampLength = (int) std::floor (newSampleRate * rampSeconds);
    reset();

    // No real corner is negative, so the first piece designs both corner filters; the band value
    // of -9999 below does the same for the bands.
    lastHighPass = -1.0f;
    lastLowPass = -1.0f;

    highPassRamp.reset (newSampleRate, rampSeconds);
    highPassRamp.setCurrentAndTargetValue (finiteOr (targets.highPassHz, 80.0f));
    lowPassRamp.reset (newSampleRate, rampSeconds);
    lowPassRamp.setCurrentAndTargetValue (finiteOr (targets.lowPassHz, 9000.0f));

    for (size_t b = 0; b < bands.size(); ++b)
    {
        const auto gain = finiteOr (targets.bandDb[b], 0.0f);
        bandRamps[b].reset (newSampleRate, rampSeconds);
        bandRamps[b].setCurrentAndTargetValue (gain);
        lastBandTargets[b] = gain;
        lastBandGains[b] = -9999.0f;
    }

    enableRamp.reset (newSampleRate, rampSeconds);
    enableRamp.setCurrentAndTargetValue (enabled ? 1.0f : 0.0f);
    // The crossfade now rests at its state, so a later setEnabled ramps away from it instead of
    // jumping.
    enableStarted = true;

    // This length is the longest block process will handle.
    dry.setSize (2, std::max (1, maxBlockSize));
    AmpCore::FirstTouch::buffer (dry);
    cabEqChanged.store (true, std::memory_order_relaxed);
}

// Clears only the signal history; coefficients and ramps stay as they are.
void CabEqStage::reset() noexcept
{
    forEachFilter ([] (Filter& filter) { filter.reset(); });
}

void CabEqStage::designNow (const Targets& targets) noexcept
{
    // A length of 1 moves a running ramp on by a single sample, and force gets past both the early
    // return and the step tests.
    updateFilters (1, true, targets);
}

void CabEqStage::setEnabled (bool enabled) noexcept
{
    const auto target = enabled ? 1.0f : 0.0f;

    if (! enableStarted)
    {
        enableRamp.reset (sampleRate, rampSeconds);
        enableRamp.setCurrentAndTargetValue (target);
        enableStarted = true;
    }

    // Setting the target it already has leaves a ramp undisturbed, so this can be called
    // repeatedly with the same state.
    enableRamp.setTargetValue (target);
}

void CabEqStage::updateFilters (int pieceLength, bool force, const Targets& targets) noexcept
{
    const auto fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto highPassTarget = finiteOr (targets.highPassHz, 80.0f);
    const auto lowPassTarget = finiteOr (targets.lowPassHz, 9000.0f);

    // prepare sets both rates alike, so this branch serves cases such as designNow being called
    // before prepare, when the rate falls back to 48000.
    if (fs != lastSampleRate)
    {
        lastSampleRate = fs;
        rampLength = (int) std::floor (fs * rampSeconds);

        // reset also jumps each ramp to its present target; a new band gain is picked up further
        // down and ramps from there.
        for (auto& ramp : bandRamps)
            ramp.reset (fs, rampSeconds);

        highPassRamp.reset (fs, rampSeconds);
        highPassRamp.setCurrentAndTargetValue (highPassTarget);
        lowPassRamp.reset (fs, rampSeconds);
        lowPassRamp.setCurrentAndTargetValue (lowPassTarget);
        lastHighPass = lastLowPass = -1.0f;
        lastBandGains.fill (-9999.0f);
        force = true;
    }

    auto targetMoved = false;

    // Compared with the ramp's target and not its current value, so an unchanged request does not
    // restart a ramp on its way.
    if (std::abs (highPassTarget - highPassRamp.getTargetValue()) > targetEpsilon)
    {
        highPassRamp.setTargetValue (highPassTarget);
        targetMoved = true;
    }

    if (std::abs (lowPassTarget - lowPassRamp.getTargetValue()) > targetEpsilon)
    {
        lowPassRamp.setTargetValue (lowPassTarget);
        targetMoved = true;
    }

    auto rampsOwe = highPassRamp.isSmoothing() || lowPassRamp.isSmoothing();

    for (size_t b = 0; b < bands.size(); ++b)
    {
        const auto gain = finiteOr (targets.bandDb[b], 0.0f);

        if (std::abs (gain - lastBandTargets[b]) > targetEpsilon)
        {
            bandRamps[b].setTargetValue (gain);
            lastBandTargets[b] = gain;
            targetMoved = true;
        }

        rampsOwe = rampsOwe || bandRamps[b].isSmoothing() || restsOffDesign (bandRamps[b], lastBandGains[b]);
    }

    rampsOwe = rampsOwe || restsOffDesign (highPassRamp, lastHighPass) || restsOffDesign (lowPassRamp, lastLowPass);
    // Read on its own line so that the flag is cleared every time; inside the condition below,
    // short-circuiting could leave it raised.
    const auto flagged = cabEqChanged.exchange (false);

    // A raised flag only lets the piece through to the tests below. A filter whose value has not
    // moved is redesigned by force alone.
    if (! (force || flagged || rampsOwe || targetMoved))
        return;

    // Corners are kept below Nyquist so low sample rates still give stable filters.
    const auto maxCorner = (float) (0.45 * fs);
    // One value plus a skip of the rest advances the ramp by exactly one piece, 1 + 63 for a full
    // one. The design uses the piece's first value; if the ramp ends within the piece,
    // restsOffDesign brings the next piece back for the end value.
    const auto highPassHz = highPassRamp.getNextValue();
    highPassRamp.skip (pieceLength - 1);
    const auto lowPassHz = lowPassRamp.getNextValue();
    lowPassRamp.skip (pieceLength - 1);

    if (force || designDue (highPassRamp, highPassHz, lastHighPass, designStepHz))
    {
        const auto coefficients = AmpCore::inDoublePrecision (makeHighPass (fs, std::clamp (highPassHz, 1.0f, maxCorner)));

        for (auto* set : { &channelSets[0], &channelSets[1], &monoSet })
            *set->highPass.coefficients = coefficients;

        lastHighPass = highPassHz;
    }

    if (force || designDue (lowPassRamp, lowPassHz, lastLowPass, designStepHz))
    {
        // The corner stays between 1000 and 18000 Hz and below 0.45 of the rate: 18000 at 48000
        // Hz, 14400 at 32000 Hz. The second limit in the next line covers rates so low that even
        // 1000 Hz is too high.
        const auto corner = lowPassHz < 1000.0f ? 1000.0f : std::min (lowPassHz, std::min (maxCorner, 18000.0f));
        const auto coefficients = AmpCore::inDoublePrecision (makeLowPass (fs, std::min (corner, maxCorner)));

        for (auto* set : { &channelSets[0], &channelSets[1], &monoSet })
            *set->lowPass.coefficients = coefficients;

        // Stores the ramp's value, not the limited corner. A 20000 Hz target designed at 18000
        // would otherwise look changed on every piece.
        lastLowPass = lowPassHz;
    }

    for (size_t b = 0; b < bands.size(); ++b)
    {
        const auto gainDb = bandRamps[b].getNextValue();

        if (force || designDue (bandRamps[b], gainDb, lastBandGains[b], designStepDb))
        {
            // Kept above -60 dB: a zero gain factor would give infinite coefficients.
            const auto gain = juce::Decibels::decibelsToGain (std::clamp (gainDb, -60.0f, 24.0f), -100.0f);
            const auto coefficients = AmpCore::inDoublePrecision (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
                fs, std::min (bands[b].centreHz, maxCorner), bandQ (bands[b], gainDb), gain));

            for (auto* set : { &channelSets[0], &channelSets[1], &monoSet })
                *set->bands[b].coefficients = coefficients;

            lastBandGains[b] = gainDb;
        }

        // Runs whether or not the band was redesigned, so that the ramp keeps time with the audio.
        bandRamps[b].skip (pieceLength - 1);
    }
}

void CabEqStage::runChain (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, const Targets& targets) noexcept
{
    for (int start = 0; start < numSamples; start += pieceSize)
    {
        // A block of 150 samples runs as 64, 64 and 22. The filters are updated once per piece,
        // before the channel loop, so both channels use the same coefficients.
        const auto length = std::min (pieceSize, numSamples - start);
        updateFilters (length, false, targets);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            // One-channel audio has its own set, so its signal history does not mix with that of
            // the first of two channels.
            auto& set = numChannels == 1 ? monoSet : channelSets[(size_t) ch];
            auto* data = buffer.getWritePointer (ch, start);

            AmpCore::processChain (set.chain(), data, length);
        }
    }
}

void CabEqStage::process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, const Targets& targets) noexcept
{
    const auto channels = std::min ({ numChannels, buffer.getNumChannels(), 2 });

    // A block longer than the dry copy is left unfiltered, since it could not be copied for the
    // crossfade.
    if (channels < 1 || numSamples <= 0 || numSamples > dry.getNumSamples())
        return;

    const auto settled = ! enableRamp.isSmoothing();

    // Fully on: the block is filtered in place and needs no dry copy.
    if (settled && enableRamp.getTargetValue() > 0.5f)
    {
        runChain (buffer, numSamples, channels, targets);
        return;
    }

    // Must come before runChain, which overwrites the buffer it is given.
    for (int ch = 0; ch < channels; ++ch)
        dry.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    if (settled)
    {
        runChain (dry, numSamples, channels, targets);   // keeps the filter state current
        return;
    }

    // During a switch the buffer holds the filtered signal and dry the input, and the crossfade
    // mixes them along enableRamp in either direction.
    runChain (buffer, numSamples, channels, targets);

    AmpCore::crossfadeFromDry (buffer, dry, channels, numSamples, enableRamp);
}
