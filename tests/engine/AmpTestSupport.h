/*
 * Gives the amplifier tests repeatable inputs, settings and filter measurements. The sine is a
 * pure function of its arguments, while GuitarSignal carries its own seeded generator, so its
 * output depends on the seed, the rate and how many samples were already taken. The free functions
 * are inline so that several test sources can include them.
 */
#pragma once

#include "engine/EngineSettings.h"
#include <juce_dsp/juce_dsp.h>
#include <cmath>
#include <random>
#include <vector>

/** Signals, specs and measurements shared by the amplifier tests. */
namespace amptest
{

inline juce::dsp::ProcessSpec monoSpec (double sampleRate, int maximumBlock)
{
    return { sampleRate, (juce::uint32) maximumBlock, 1 };
}

inline float magnitudeDb (const juce::dsp::IIR::Coefficients<float>& c, double hz, double sampleRate)
{
    // The floor of -300 dB gives a finite number even where the response is exactly zero.
    return (float) juce::Decibels::gainToDecibels (c.getMagnitudeForFrequency (hz, sampleRate), -300.0);
}

inline std::vector<float> sine (float amplitude, double hz, int numSamples, double sampleRate)
{
    std::vector<float> out ((size_t) numSamples);

    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate);

    return out;
}

/** Plucked notes: a few decaying harmonics of a random fundamental, re-plucked every 0.1..0.4 s
    at a random level, with an occasional silent gap. */
class GuitarSignal
{
public:
    GuitarSignal (double sampleRate, unsigned seed) : rate (sampleRate), generator (seed) { pluck(); }

    float next()
    {
        // Counts down before playing, so a pluck made here with length n covers this sample and
        // the n - 1 after it.
        if (--remaining <= 0)
            pluck();

        auto y = 0.0f;

        for (int h = 0; h < numHarmonics; ++h)
            y += (float) std::sin (phase * (h + 1)) / (float) (h + 1);

        // The phase runs on through plucks and silent notes; a new note changes only its speed and
        // the level.
        phase += juce::MathConstants<double>::twoPi * fundamental / rate;
        level *= decay;
        return silent ? 0.0f : y * level;
    }

private:
    void pluck()
    {
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        // Up to three octaves above 82 Hz, so fundamentals lie between 82 and 656 Hz.
        fundamental = 82.0 * std::pow (2.0, 3.0 * unit (generator));
        level = (float) (0.02 + 1.2 * unit (generator));
        // The level falls to 1/e in 0.1 to 0.7 s; a draw of 0.5 gives 0.4 s, or 19200 samples at
        // 48 kHz.
        decay = (float) std::exp (-1.0 / ((0.1 + 0.6 * unit (generator)) * rate));
        remaining = (int) ((0.1 + 0.3 * unit (generator)) * rate);
        silent = unit (generator) < 0.1;
    }

    static constexpr int numHarmonics = 6;
    double rate;
    std::mt19937 generator;
    double fundamental = 110.0, phase = 0.0;
    float level = 0.0f, decay = 1.0f;
    int remaining = 0;
    bool silent = false;
};

/** Settings of one amplifier channel at the neutral knob positions. */
inline AmpCore::EngineSettings neutralAmp (bool channel7170)
{
    AmpCore::EngineSettings s;
    s.channel7170 = channel7170;
    s.ampGain = s.ampBloom = s.ampBass = s.ampMid = s.ampTreble = s.ampMaster = 5.0f;
    s.ampPresence = s.ampDepth = 5.0f;
    // Sag is the one value here that differs between the channels.
    s.sagAmount = channel7170 ? 0.0f : 4.0f;
    return s;
}

} // namespace amptest
