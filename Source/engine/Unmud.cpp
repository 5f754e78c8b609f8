/*
 * Feed-forward dynamic equaliser that lowers one band when that band gets loud. For each sample,
 * process() follows the level of the band-passed input, and every eighth sample runGainComputer()
 * turns it into a target cut. The current cut then ramps linearly to that target while the peaking
 * filter is redesigned for each sample. The detector and cut filters share alpha and cosW0, so
 * designFilters() must run before designCut(). Requested values reach the gain computer through
 * smoothers, which advance only there.
 */
#include "engine/Unmud.h"

#include <algorithm>
#include <cmath>

namespace AmpCore
{

namespace
{
constexpr float centreHz = 120.0f;
constexpr float centreQ = 0.5f;
constexpr float slope = 0.75f;   // 4:1 above the threshold
constexpr double rampSeconds = 0.023;
constexpr double linkRampSeconds = 0.010;
} // namespace

void Unmud::Biquad::flushTinyState() noexcept
{
    // A non-finite state would silence the channel for good; start it afresh instead.
    for (auto* s : { &s1, &s2 })
        if (! std::isfinite (*s) || std::abs (*s) < 1.0e-20f)
            *s = 0.0f;
}

Unmud::Unmud() = default;

void Unmud::prepare (double newSampleRate)
{
    // Overwrites whatever the owner had put in params, so custom values must be written after
    // prepare().
    params = Params {};
    frequencyHz = centreHz;
    q = centreQ;
    thresholdDb = params.thresholdDb;
    rangeDb = params.rangeDb;
    amount = params.amount;
    link = true;
    kneeDb = params.kneeDb;

    sampleRate = (float) std::max (newSampleRate, 1.0);
    channels = 1;
    // One-pole coefficients for 12 ms attack and 80 ms release. At 48000 Hz the attack constant
    // spans 576 samples, giving about 0.9983.
    attackCoeff = std::exp (-1.0f / (0.012f * sampleRate));
    releaseCoeff = std::exp (-1.0f / (0.08f * sampleRate));

    filters.assign (channels, {});
    for (auto* values : { &envelope, &reportedCut, &currentCut, &targetCut, &cutStep })
        values->assign (channels, 0.0f);

    linkSmoother.reset (sampleRate, linkRampSeconds);
    linkSmoother.setCurrentAndTargetValue (link ? 1.0f : 0.0f);

    const std::pair<juce::SmoothedValue<float>*, float> smoothers[] = {
        { &thresholdSmoother, thresholdDb }, { &rangeSmoother, rangeDb }, { &amountSmoother, amount }, { &kneeSmoother, kneeDb }
    };

    for (auto& [smoother, value] : smoothers)
    {
        smoother->reset (sampleRate, rampSeconds);
        // Setting current and target together means no ramp is pending after prepare().
        smoother->setCurrentAndTargetValue (value);
    }

    controlCounter = 0;
    controlPeriod = 8;
    rampRemaining = 0;
    updateMaxCut();
    gainChangeDb = noCutDb;
    prepared = true;
    // Comes last because reset() designs the filters, which needs the sample rate, the frequency
    // and the sized arrays set above.
    reset();
}

void Unmud::reset() noexcept
{
    for (auto& f : filters)
    {
        f.detector.clearState();
        f.cut.clearState();
    }

    for (auto* values : { &envelope, &reportedCut, &currentCut, &targetCut, &cutStep })
        std::fill (values->begin(), values->end(), 0.0f);

    rampRemaining = 0;
    controlCounter = 0;
    linkedLevel = 0.0f;
    gainChangeDb = noCutDb;
    // Runs after the cuts are zeroed, so the cut filter is designed flat.
    designFilters();
}

bool Unmud::isActive() const noexcept
{
    if (! prepared)
        return false;

    // A moving setting counts as active even without a cut, since process() must keep running for
    // the smoothers to arrive.
    for (auto* smoother : { &linkSmoother, &thresholdSmoother, &rangeSmoother, &amountSmoother, &kneeSmoother })
        if (smoother->isSmoothing())
            return true;

    if (maxCutDb <= 1.0e-4f)
        return false;

    for (size_t ch = 0; ch < reportedCut.size(); ++ch)
        if (reportedCut[ch] > 0.001f || targetCut[ch] > 0.001f)
            return true;

    return false;
}

float Unmud::computeCutDb (float levelDb, float threshold, float knee, float maxCut) noexcept
{
    if (maxCut <= 1.0e-6f)
        return 0.0f;

    // Bounds the minus infinity that a zero level would give in decibels.
    const auto level = std::max (levelDb, -1000.0f);
    const auto halfKnee = std::max (knee, 0.0f) * 0.5f;
    auto cut = 0.0f;

    if (halfKnee > 1.0e-6f)
    {
        if (level >= threshold + halfKnee)
            cut = slope * (level - threshold);
        else if (level > threshold - halfKnee)
            cut = slope * juce::square (level - threshold + halfKnee) / (2.0f * std::max (knee, 1.0e-6f));
    }
    else if (level > threshold)
    {
        // With no knee the cut starts directly at the threshold.
        cut = slope * (level - threshold);
    }

    return std::clamp (cut, 0.0f, maxCut);
}

void Unmud::designFilters() noexcept
{
    // Keeps the centre below half the sample rate, so the filter stays valid at very low rates: at
    // 200 Hz it moves to 90 Hz.
    const auto w0 = juce::MathConstants<float>::twoPi * std::min (0.45f * sampleRate, frequencyHz) / sampleRate;
    alpha = std::sin (w0) / (2.0f * q);
    cosW0 = std::cos (w0);

    const auto norm = 1.0f / (1.0f + alpha);

    for (size_t ch = 0; ch < filters.size(); ++ch)
    {
        auto& detector = filters[ch].detector;
        // Band-pass with unity gain at its centre, so a tone there is detected at its true level.
        detector.b0 = alpha * norm;
        detector.b1 = 0.0f;
        detector.b2 = -detector.b0;
        detector.a1 = -2.0f * cosW0 * norm;
        detector.a2 = (1.0f - alpha) * norm;

        designCut (filters[ch].cut, currentCut[ch]);
    }
}

void Unmud::designCut (Biquad& filter, float cutDb) const noexcept
{
    // The gain at the centre is a squared, hence 40 and not 20. A 6 dB cut gives a = 0.708 and a
    // gain of 0.501; a cut of 0 gives a = 1, where both halves of the filter match and the signal
    // passes unchanged.
    const auto a = std::pow (10.0f, -cutDb / 40.0f);
    const auto c = 1.0f / (1.0f + alpha / a);
    filter.b0 = (1.0f + alpha * a) * c;
    filter.b1 = -2.0f * cosW0 * c;
    filter.a1 = filter.b1;
    filter.b2 = (1.0f - alpha * a) * c;
    filter.a2 = (1.0f - alpha / a) * c;
}

void Unmud::updateMaxCut() noexcept
{
    maxCutDb = std::clamp (rangeDb * amount, 0.0f, maximumCutDb);
}

void Unmud::runGainComputer() noexcept
{
    const auto linkAmount = linkSmoother.getNextValue();
    thresholdDb = thresholdSmoother.getNextValue();
    rangeDb = rangeSmoother.getNextValue();
    amount = amountSmoother.getNextValue();
    kneeDb = kneeSmoother.getNextValue();

    // getNextValue() took one step and this takes the other seven, so the smoothers keep pace with
    // the samples although they are read once per period.
    for (auto* smoother : { &linkSmoother, &thresholdSmoother, &rangeSmoother, &amountSmoother, &kneeSmoother })
        smoother->skip (controlPeriod - 1);

    updateMaxCut();

    auto moved = false;

    for (size_t ch = 0; ch < channels; ++ch)
    {
        // Blends from the channel's own envelope at 0 to the loudest one at 1, so switching the
        // link does not make the level jump.
        const auto level = envelope[ch] + linkAmount * (linkedLevel - envelope[ch]);
        auto cut = 0.0f;

        if (maxCutDb > 1.0e-6f && level > levelFloor)
            cut = computeCutDb (20.0f * std::log10 (std::max (level, 1.0e-12f)), thresholdDb, kneeDb, maxCutDb);

        moved = moved || std::abs (cut - targetCut[ch]) > 1.0e-4f;
        targetCut[ch] = cut;
    }

    // One channel's change restarts the ramp for all of them. Steps are measured from the current
    // cut, so a new target causes no jump: going from 1 dB to 3 dB takes eight steps of 0.25 dB.
    if (moved)
    {
        const auto steps = std::max (controlPeriod, 1);

        for (size_t ch = 0; ch < channels; ++ch)
            cutStep[ch] = (targetCut[ch] - currentCut[ch]) / (float) steps;

        rampRemaining = steps;
    }
}

void Unmud::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (! prepared)
    {
        gainChangeDb = noCutDb;
        return;
    }

    const auto numChannels = std::min ((size_t) std::max (buffer.getNumChannels(), 0), channels);
    const auto numSamples = buffer.getNumSamples();

    if (numChannels == 0 || numSamples <= 0)
        return;

    // Frequency and Q are fixed: other values in params are overwritten with the constants, and
    // the filters are redesigned just for that block.
    if (frequencyHz != centreHz || q != centreQ || params.frequencyHz != centreHz || params.q != centreQ)
    {
        frequencyHz = params.frequencyHz = centreHz;
        q = params.q = centreQ;
        designFilters();
    }

    const std::pair<juce::SmoothedValue<float>*, float> requests[] = {
        { &thresholdSmoother, params.thresholdDb }, { &rangeSmoother, params.rangeDb },
        { &amountSmoother, params.amount }, { &kneeSmoother, params.kneeDb }
    };

    // A non-finite request is ignored and the previous target stays, since a NaN in a smoother
    // would spread to the cut.
    for (auto& [smoother, value] : requests)
        if (std::isfinite (value) && value != smoother->getTargetValue())
            smoother->setTargetValue (value);

    linkSmoother.setTargetValue (params.link > 0.5f ? 1.0f : 0.0f);

    // Skips the work only when no cut is possible. With a range available the detector must keep
    // running through quiet passages, or its envelope could not rise and start a cut.
    if (! isActive() && ! (maxCutDb > 1.0e-4f))
    {
        gainChangeDb = noCutDb;
        return;
    }

    auto* const* data = buffer.getArrayOfWritePointers();
    auto largestCut = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        auto loudest = 0.0f;

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            // Reads the sample before the cut below overwrites it, so the detector hears the input
            // and not its own result.
            const auto detected = std::abs (filters[ch].detector.processSample (data[ch][i]));
            auto& e = envelope[ch];
            e = detected > e ? attackCoeff * e + (1.0f - attackCoeff) * detected
                             : releaseCoeff * e + (1.0f - releaseCoeff) * detected;
            loudest = std::max (loudest, e);
        }

        linkedLevel = loudest;

        if (++controlCounter >= controlPeriod)
        {
            controlCounter = 0;
            runGainComputer();
        }

        if (rampRemaining > 0)
        {
            for (size_t ch = 0; ch < channels; ++ch)
                currentCut[ch] += cutStep[ch];

            // Lands exactly on the target, removing the rounding error of the added steps.
            if (--rampRemaining == 0)
                std::copy (targetCut.begin(), targetCut.end(), currentCut.begin());
        }

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto& cut = filters[ch].cut;
            // Only the coefficients change here; the filter's state carries over, which keeps the
            // output continuous during a ramp.
            designCut (cut, currentCut[ch]);
            reportedCut[ch] = currentCut[ch];
            data[ch][i] = cut.processSample (data[ch][i]);
            largestCut = std::max (largestCut, currentCut[ch]);
        }
    }

    for (size_t ch = 0; ch < filters.size(); ++ch)
    {
        filters[ch].detector.flushTinyState();
        filters[ch].cut.flushTinyState();

        // The envelope feeds back into itself, so a NaN would otherwise stay for good.
        if (! std::isfinite (envelope[ch]))
            envelope[ch] = 0.0f;
    }

    gainChangeDb = largestCut > 1.0e-4f ? -largestCut : noCutDb;
}

} // namespace AmpCore
