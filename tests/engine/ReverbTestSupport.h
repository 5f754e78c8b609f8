/*
 * Generates repeatable test signals and measures peaks, levels, reverb time and finiteness of
 * two-channel audio. Signals are plain vectors held by Stereo, and the generators and measurements
 * share no state, so a seed and a length fully determine a noise signal within one build. Ranges
 * run from start up to but not including end, and peak and rms cut the end back to the data's
 * size.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace reverbtest
{

/** Two channels of test signal or output. */
struct Stereo
{
    // Both channels must have the same length: size() reads the left one alone and the loops index
    // the right one by it.
    std::vector<float> left, right;

    Stereo() = default;
    explicit Stereo (size_t numSamples) : left (numSamples, 0.0f), right (numSamples, 0.0f) {}

    size_t size() const noexcept { return left.size(); }

    void append (const Stereo& other)
    {
        left.insert (left.end(), other.left.begin(), other.left.end());
        right.insert (right.end(), other.right.begin(), other.right.end());
    }
};

inline Stereo silence (int numSamples)
{
    return Stereo ((size_t) numSamples);
}

/** Independent seeded noise on each channel. */
inline Stereo noise (int numSamples, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    Stereo s ((size_t) numSamples);

    for (size_t k = 0; k < s.size(); ++k)
    {
        // Both channels draw in turn from one generator, so swapping or splitting these draws
        // would change the signal for every seed.
        s.left[k] = amplitude * unit (rng);
        s.right[k] = amplitude * unit (rng);
    }

    return s;
}

inline float peak (const std::vector<float>& x, size_t start, size_t end)
{
    auto largest = 0.0f;

    for (auto k = start; k < std::min (end, x.size()); ++k)
        largest = std::max (largest, std::abs (x[k]));

    return largest;
}

inline float peak (const Stereo& s, size_t start, size_t end)
{
    return std::max (peak (s.left, start, end), peak (s.right, start, end));
}

inline float rms (const std::vector<float>& x, size_t start, size_t end)
{
    // Summed in double so that long signals do not lose small squares to rounding.
    double sum = 0.0;
    end = std::min (end, x.size());

    for (auto k = start; k < end; ++k)
        sum += (double) x[k] * x[k];

    return end > start ? (float) std::sqrt (sum / (double) (end - start)) : 0.0f;
}

/** Broadband reverb time from the tail that starts at start: the Schroeder backward integral
    of both channels' energy, a least-squares line through its -5 to -35 dB stretch, extended
    to -60 dB (T30). 0 when the tail never falls 35 dB. */
inline double reverbTimeT30 (const Stereo& s, size_t start, double rate)
{
    // One element more than the tail, left at zero, so the backward sum below can read k + 1
    // without a special case at the end.
    std::vector<double> remaining (s.size() - std::min (start, s.size()) + 1, 0.0);

    for (auto k = s.size(); k-- > start;)
        remaining[k - start] = remaining[k - start + 1] + (double) s.left[k] * s.left[k] + (double) s.right[k] * s.right[k];

    if (remaining.empty() || remaining[0] <= 0.0)
        return 0.0;

    double n = 0.0, sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0;
    auto reached = false;

    for (size_t k = 0; k + 1 < remaining.size(); ++k)
    {
        // The floor keeps the logarithm finite once no energy remains.
        const auto level = 10.0 * std::log10 (std::max (remaining[k], 1.0e-300) / remaining[0]);

        if (level < -35.0)
        {
            reached = true;
            break;
        }

        if (level <= -5.0)
        {
            const auto t = (double) k / rate;
            n += 1.0;
            sumT += t;
            sumL += level;
            sumTT += t * t;
            sumTL += t * level;
        }
    }

    // A tail falling 30 dB per second gives a slope of -30 and a time of 2 s. With no points in
    // the fitted stretch the division yields NaN, the test for a negative slope fails and the
    // result is 0.
    const auto slope = (n * sumTL - sumT * sumL) / (n * sumTT - sumT * sumT);
    return reached && slope < 0.0 ? -60.0 / slope : 0.0;
}

inline bool allFinite (const Stereo& s)
{
    const auto finite = [] (float x) { return std::isfinite (x); };
    return std::all_of (s.left.begin(), s.left.end(), finite) && std::all_of (s.right.begin(), s.right.end(), finite);
}

inline size_t samplesFor (double rate, double seconds)
{
    // Rounds to the nearest sample, so a product that lands just below a whole number is not cut
    // one short.
    return (size_t) std::llround (rate * seconds);
}

} // namespace reverbtest
