/*
 * Two independent ways of finding a fundamental in one window of samples. detectYin() compares the
 * signal with delayed copies of itself, picks a delay where they nearly match, then tests related
 * delays for octave errors. estimateSpectral() scores FFT bins by the strength of their harmonics.
 * Both refine their pick with a parabola through three neighbouring points and return an empty
 * estimate when nothing qualifies. They write to member work arrays, so prepare() must come first
 * and one object cannot serve two threads at once.
 */
#include "engine/TunerPitchDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AmpCore
{
namespace
{
constexpr double lowestFrequency = 41.0;       // just below a drop-D string
constexpr float alternativeMargin = 0.04f;

/** Vertex of the parabola through (-1, a), (0, b), (1, c), kept within half a step. */
float parabolicOffset (float a, float b, float c) noexcept
{
    // For a = 1, b = 0, c = 3 the denominator is 8 and the vertex lies at (1 - 3) / 8 = -0.25.
    // Three points on a line give a denominator near zero and have no vertex, so the offset is
    // then 0.
    const auto denominator = 2.0f * (a - 2.0f * b + c);

    if (std::abs (denominator) <= 1.0e-9f)
        return 0.0f;

    return juce::jlimit (-0.5f, 0.5f, (a - c) / denominator);
}

float yinThreshold (bool fastMode, int minLag) noexcept
{
    if (! fastMode)
        return 0.1f;

    // Short minimum lags (high rates relative to the search limit) leave shallower dips.
    if (minLag <= 23) return 0.15f;
    if (minLag <= 29) return 0.14f;
    if (minLag <= 39) return 0.12f;
    return 0.1f;
}
} // namespace

void TunerPitchDetector::prepare (int windowSize)
{
    const auto size = std::max (1, windowSize);
    lagDifference.assign ((size_t) size, 0.0f);
    normalisedDifference.assign ((size_t) size, 0.0f);

    int order = 0;

    // Rounds up to a power of two: a window of 3000 gives order 12, an FFT of 4096.
    while ((1 << order) < size)
        ++order;

    fft = std::make_unique<juce::dsp::FFT> (order);
    const auto fftSize = fft->getSize();
    // The frequency-only transform works in place and needs room for twice the FFT size.
    fftBuffer.assign ((size_t) (2 * fftSize), 0.0f);
    spectralScores.assign ((size_t) (fftSize / 2 + 1), 0.0f);

    window.assign ((size_t) size, 1.0f);

    if (size > 1)
        for (int i = 0; i < size; ++i)
            window[(size_t) i] = (float) (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * i / (size - 1))));
}

void TunerPitchDetector::computeDifference (const float* x, int n, int maxLag, float* d) noexcept
{
    constexpr int lanes = 16;
    d[0] = 0.0f;

    for (int tau = 1; tau <= maxLag; ++tau)
    {
        const auto* shifted = x + tau;
        // Longer lags have fewer pairs to compare. maxLag must stay below n, which detectYin()
        // ensures with its n - 1 cap.
        const auto count = n - tau;

        // Independent partial sums: the lanes map onto vector registers without reordering
        // any one sum, so the compiler may vectorise without fast-math.
        float partial[lanes] = {};
        int j = 0;

        for (; j + lanes <= count; j += lanes)
            for (int k = 0; k < lanes; ++k)
            {
                const auto diff = x[j + k] - shifted[j + k];
                partial[k] += diff * diff;
            }

        // Folds the upper half of the lanes onto the lower half, 16 to 8 to 4 to 2 to 1, leaving
        // the total in partial[0].
        for (int width = lanes / 2; width > 0; width /= 2)
            for (int k = 0; k < width; ++k)
                partial[k] += partial[k + width];

        auto sum = partial[0];

        // Adds the pairs that did not fill a block of 16; for a count of 40 these are the last 8.
        for (; j < count; ++j)
        {
            const auto diff = x[j] - shifted[j];
            sum += diff * diff;
        }

        d[tau] = sum;
    }
}

float TunerPitchDetector::refineAt (int lag) const noexcept
{
    // Reads both neighbours, so lag must lie between 1 and maxLag - 1.
    const auto* dn = normalisedDifference.data();
    return (float) lag + parabolicOffset (dn[lag - 1], dn[lag], dn[lag + 1]);
}

TunerPitchDetector::Estimate TunerPitchDetector::detectYin (const float* x, int n, double sampleRate,
                                                            double maxFrequency, bool fastMode) noexcept
{
    const auto capacity = (int) lagDifference.size();
    n = std::min (n, capacity);

    if (n < 8 || sampleRate <= 0.0 || maxFrequency <= 0.0)
        return {};

    // At 48000 Hz with a 1000 Hz maximum, minLag is 48 and the 41 Hz bound gives 1170. A window of
    // 2048 samples lowers that upper bound to 1024, because at least half the window should
    // overlap.
    const auto minLag = (int) std::floor (sampleRate / maxFrequency);
    const auto maxLag = std::min (std::max (minLag + 2, std::min ((int) std::floor (sampleRate / lowestFrequency), n / 2)),
                                  n - 1);

    computeDifference (x, n, maxLag, lagDifference.data());

    auto* dn = normalisedDifference.data();
    dn[0] = 1.0f;
    double runningSum = 0.0;

    for (int tau = 1; tau <= maxLag; ++tau)
    {
        runningSum += lagDifference[(size_t) tau];
        // Divides each difference by the mean of the differences up to that lag, so the values no
        // longer depend on signal level and short lags start near 1. The small term prevents
        // division by zero.
        dn[tau] = (float) (tau * (double) lagDifference[(size_t) tau] / (runningSum + 1.0e-12));
    }

    const auto threshold = yinThreshold (fastMode, minLag);
    const auto first = std::max (minLag, 2);
    const auto last = maxLag - 2;
    auto isDip = [dn] (int tau) { return dn[tau] <= dn[tau - 1] && dn[tau] <= dn[tau + 1]; };

    int lag = -1;

    // Takes the shortest lag that qualifies, not the deepest dip. A periodic signal also dips at
    // multiples of its period, and choosing one of those would report a lower octave.
    for (int tau = first; tau <= last && lag < 0; ++tau)
        if (dn[tau] < threshold && isDip (tau))
            lag = tau;

    if (lag < 0)
    {
        // Nothing passed the threshold, so the deepest dip is considered instead, under a looser
        // limit. Equal depths keep the shorter lag.
        for (int tau = first; tau <= last; ++tau)
            if (isDip (tau) && (lag < 0 || dn[tau] < dn[lag]))
                lag = tau;

        if (lag < 0 || dn[lag] > (fastMode ? 0.28f : 0.24f))
            return {};
    }

    lag = std::min (lag, maxLag - 2);
    auto refinedLag = refineAt (lag);
    auto best = dn[lag];

    // Octave checks: a clearly deeper dip at a related lag wins.
    auto tryLag = [&] (int k)
    {
        // With best at 0.12, a candidate must lie below 0.08 to win. A winner becomes the new
        // best, so later candidates must beat it by the same margin. The bounds keep refineAt()
        // inside the computed lags.
        if (k >= 1 && k + 1 <= maxLag && best > dn[k] + alternativeMargin)
        {
            refinedLag = refineAt (k);
            best = dn[k];
        }
    };

    if (fastMode)
    {
        tryLag (lag / 3);
        tryLag (lag / 2);
        tryLag (2 * lag);
        tryLag (3 * lag);
    }
    else
    {
        // A doubled lag clamped to maxLag is refused by tryLag(), which needs a right-hand
        // neighbour.
        tryLag (std::min (maxLag, 2 * lag));
        tryLag (std::max (1, lag / 2));
    }

    return { (float) (sampleRate / refinedLag), juce::jlimit (0.0f, 1.0f, 1.0f - best) };
}

TunerPitchDetector::Estimate TunerPitchDetector::estimateSpectral (const float* x, int n, double sampleRate,
                                                                   double maxFundamental, double maxHarmonic,
                                                                   double limit) noexcept
{
    if (fft == nullptr || sampleRate <= 0.0)
        return {};

    const auto size = fft->getSize();
    const auto count = std::min ({ size, n, (int) window.size() });

    // The buffer still holds the last call's magnitudes; clearing it also zero-pads a window
    // shorter than the FFT.
    std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);

    for (int i = 0; i < count; ++i)
        fftBuffer[(size_t) i] = window[(size_t) i] * x[i];

    fft->performFrequencyOnlyForwardTransform (fftBuffer.data(), true);
    const auto* magnitude = fftBuffer.data();

    const auto half = size / 2;
    const auto binHz = sampleRate / size;
    // At 48000 Hz and size 4096 a bin is 11.72 Hz wide, so 70 Hz rounds up to bin 6. kMax is kept
    // at least four bins higher where the spectrum allows.
    const auto kMin = std::max (3, (int) std::ceil (70.0 / binHz));
    const auto top = (int) std::floor (maxFundamental / binHz);
    const auto kMax = std::min (half - 1, top >= kMin + 4 ? top : kMin + 4);

    if (kMax <= kMin + 1)
        return {};

    auto logMagnitude = [magnitude] (int bin) { return std::log (magnitude[bin] + 1.0e-8f); };

    constexpr auto lowest = -std::numeric_limits<float>::max();
    auto bestScore = lowest, secondScore = lowest;
    int bestBin = -1;

    for (int k = kMin; k <= kMax; ++k)
    {
        auto sum = logMagnitude (k);
        auto weights = 1.0f;

        for (int h = 2; h <= 4; ++h)
        {
            const auto bin = h * k;

            if (bin < half && bin * binHz <= maxHarmonic)
            {
                sum += logMagnitude (bin) / (float) h;
                weights += 1.0f / (float) h;
            }
        }

        // Dividing by the weights used makes this a mean, so a bin whose upper harmonics fall out
        // of range is not marked down for having fewer terms. With all four terms the weights add
        // up to about 2.08.
        const auto score = sum / weights;
        spectralScores[(size_t) k] = score;

        if (score > bestScore)
        {
            secondScore = bestScore;
            bestScore = score;
            bestBin = k;
        }
        else if (score > secondScore)
        {
            secondScore = score;
        }
    }

    // A winner at either edge may be the flank of a peak outside the range, and it lacks a
    // neighbour scored in this pass.
    if (bestBin <= kMin || bestBin >= kMax)
        return {};

    const auto left = spectralScores[(size_t) bestBin - 1];
    const auto right = spectralScores[(size_t) bestBin + 1];
    const auto frequency = (bestBin + parabolicOffset (left, bestScore, right)) * binHz;

    if (frequency < 70.0 || frequency > limit)
        return {};

    // For a best score of 1.0 with neighbours 0.6 and 0.8, prominence is 0.3 / 0.55 = 0.55. If 0.8
    // is also the runner-up, separation is 0.2 / 0.3 = 0.67, and the confidence is about 0.59.
    const auto prominence = juce::jlimit (0.0f, 1.0f, std::max (bestScore - 0.5f * (left + right), 0.0f) / 0.55f);
    const auto separation = juce::jlimit (0.0f, 1.0f, std::max (bestScore - secondScore, 0.0f) / 0.3f);
    return { (float) frequency, juce::jlimit (0.0f, 1.0f, 0.6f * prominence + 0.4f * separation) };
}

void TunerPitchDetector::centreClip (float* x, int n, bool fastMode) noexcept
{
    if (n <= 0)
        return;

    double sumOfSquares = 0.0;
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        sumOfSquares += (double) x[i] * x[i];
        peak = std::max (peak, std::abs (x[i]));
    }

    const auto rms = (float) std::sqrt (sumOfSquares / n);
    // A sine has a peak-to-RMS ratio of about 1.41 and gives 0; a ratio of 3.5 or more gives 1.
    // Peakier signals are therefore clipped at a higher fraction of their RMS.
    const auto crest = juce::jlimit (0.0f, 1.0f, (peak / (rms + 1.0e-9f) - 1.5f) * 0.5f);
    const auto level = fastMode ? std::max (juce::jlimit (0.05f, 0.08f, 0.05f + 0.03f * crest) * rms, 1.0e-5f)
                                : std::max (juce::jlimit (0.12f, 0.18f, 0.12f + 0.06f * crest) * rms, 2.0e-5f);

    for (int i = 0; i < n; ++i)
    {
        const auto v = x[i];
        // Subtracting the level avoids a jump at the edge: with a level of 0.1, 0.25 becomes 0.15
        // and 0.05 becomes 0.
        x[i] = v > level ? v - level : (v < -level ? v + level : 0.0f);
    }
}

} // namespace AmpCore
