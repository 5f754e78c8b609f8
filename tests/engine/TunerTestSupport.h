#pragma once

#include "engine/TunerAnalyser.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

namespace tunertest
{

constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** Frequency of a note detuned by cents. */
inline double detuned (double hz, double cents) { return hz * std::exp2 (cents / 1200.0); }

/** A phase-continuous sine whose frequency moves linearly in cents between two points. */
inline void appendGlide (std::vector<float>& out, double rate, double seconds, double fromHz, double fromCents,
                         double toCents, double& phase, float amplitude = 0.3f)
{
    const auto count = (int) std::lround (rate * seconds);

    for (int i = 0; i < count; ++i)
    {
        const auto cents = fromCents + (toCents - fromCents) * i / std::max (1, count - 1);
        out.push_back (amplitude * (float) std::sin (phase));
        phase = std::fmod (phase + twoPi * detuned (fromHz, cents) / rate, twoPi);
    }
}

inline std::vector<float> sine (double rate, double hz, double seconds, float amplitude = 0.3f)
{
    std::vector<float> out;
    double phase = 0.0;
    appendGlide (out, rate, seconds, hz, 0.0, 0.0, phase, amplitude);
    return out;
}

/** Phase delay in samples of the allpass (c + z^-1) / (1 + c z^-1) at w radians per sample. */
inline double allpassDelay (double c, double w)
{
    const auto z = std::polar (1.0, -w);
    return -std::arg ((c + z) / (1.0 + c * z)) / w;
}

/** A plucked string (Karplus-Strong) tuned exactly with an allpass in the loop: a low-passed
    noise burst, a two-point average and a loss giving a 3 s decay; peak normalised to 0.5. */
inline std::vector<float> pluck (double rate, double hz, double seconds, int seed = 1)
{
    const auto period = rate / hz;
    const auto length = (int) std::floor (period - 0.5 - 0.1);
    const auto wanted = period - 0.5 - length;
    const auto w = twoPi * hz / rate;

    double low = -0.99, high = 0.99;

    for (int i = 0; i < 60; ++i)
    {
        const auto mid = 0.5 * (low + high);
        (allpassDelay (mid, w) > wanted ? low : high) = mid;
    }

    const auto c = 0.5 * (low + high);
    const auto loss = std::pow (10.0, -3.0 / (3.0 * hz));

    juce::Random random (seed);
    std::vector<double> loop ((size_t) length);
    const auto smoothing = std::exp (-twoPi * 3000.0 / rate);
    double smoothed = 0.0;

    for (auto& v : loop)
    {
        smoothed = (1.0 - smoothing) * (random.nextDouble() * 2.0 - 1.0) + smoothing * smoothed;
        v = smoothed;
    }

    std::vector<float> out ((size_t) std::lround (rate * seconds));
    double previous = 0.0, apIn = 0.0, apOut = 0.0, peak = 1.0e-9;
    size_t index = 0;

    for (auto& sample : out)
    {
        const auto y = loop[index];
        const auto averaged = loss * 0.5 * (y + previous);
        previous = y;
        const auto delayed = c * averaged + apIn - c * apOut;
        apIn = averaged;
        apOut = delayed;
        loop[index] = delayed;
        index = (index + 1) % loop.size();
        sample = (float) y;
        peak = std::max (peak, std::abs (y));
    }

    for (auto& sample : out)
        sample = (float) (sample * 0.5 / peak);

    return out;
}

struct Pass
{
    TunerReading reading;
    bool confident = false;
    int lockedNote = -1;
};

/** Feeds host-rate samples and runs every pass that becomes due, as the thread does. */
inline std::vector<Pass> run (AmpCore::TunerAnalyser& analyser, const std::vector<float>& signal, int blockSize = 512)
{
    std::vector<Pass> passes;
    size_t position = 0;

    while (position < signal.size())
    {
        const auto available = (int) std::min<size_t> ((size_t) blockSize, signal.size() - position);
        position += (size_t) analyser.pushInput (signal.data() + position, available);

        if (analyser.isWindowFull())
        {
            const auto reading = analyser.analyse();
            passes.push_back ({ reading, analyser.wasLastPassConfident(), analyser.getLockedNote() });
        }
    }

    return passes;
}

} // namespace tunertest
