#pragma once

#include "engine/EngineSettings.h"
#include <juce_dsp/juce_dsp.h>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

/** Signals and settings shared by the tests of the channel engine and its input stages. */
namespace channeltest
{

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

inline juce::dsp::ProcessSpec monoSpec (double sampleRate = rate, int maximumBlock = blockSize)
{
    return { sampleRate, (juce::uint32) maximumBlock, 1 };
}

inline std::vector<float> sine (float amplitude, double hz, int numSamples, double sampleRate = rate)
{
    std::vector<float> out ((size_t) numSamples);

    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate);

    return out;
}

inline std::vector<float> noise (float amplitude, int numSamples, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> out ((size_t) numSamples);

    for (auto& x : out)
        x = uniform (generator);

    return out;
}

/** Runs fn (pointer, length) over consecutive blocks of the signal, in place. */
template <typename Fn>
void inBlocks (std::vector<float>& signal, int size, Fn&& fn)
{
    for (int start = 0; start < (int) signal.size(); start += size)
        fn (signal.data() + start, std::min (size, (int) signal.size() - start));
}

inline float peak (const std::vector<float>& signal, int from, int to)
{
    float result = 0.0f;

    for (int i = from; i < to; ++i)
        result = std::max (result, std::abs (signal[(size_t) i]));

    return result;
}

inline float rms (const std::vector<float>& signal, int from, int to)
{
    double sum = 0.0;

    for (int i = from; i < to; ++i)
        sum += (double) signal[(size_t) i] * signal[(size_t) i];

    return (float) std::sqrt (sum / std::max (1, to - from));
}

/** Index of the first sample that differs (in value or length), or -1 when bit-identical. */
inline int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto common = std::min (a.size(), b.size());

    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return (int) i;

    return a.size() == b.size() ? -1 : (int) common;
}

inline float toDb (float gain)     { return 20.0f * std::log10 (gain); }

/** Gate and pedals off, amplifier bypassed, cabinets and room off: the engine is its input stage. */
inline AmpCore::EngineSettings plainSettings()
{
    AmpCore::EngineSettings s;
    s.gateThresholdDb = 0.0f;
    s.compressorOn = s.overdriveOn = s.boosterOn = false;
    s.bypassAmp = true;
    s.cab1On = s.cab2On = false;
    s.roomLevel = 0.0f;
    return s;
}

} // namespace channeltest
