#include "support/AliasingFigure.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Partial
{
    double hz;
    double levelDb;   // against the tone
};

/** 2 s of a -12 dBFS tone plus partials, the same on every channel. */
juce::AudioBuffer<float> toneWith (double rate, double toneHz, const std::vector<Partial>& partials, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, (int) (2.0 * rate));
    const auto amplitude = juce::Decibels::decibelsToGain (-12.0);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = (double) i / rate;
        auto x = std::sin (juce::MathConstants<double>::twoPi * toneHz * t);

        for (const auto& p : partials)
            x += juce::Decibels::decibelsToGain (p.levelDb) * std::sin (juce::MathConstants<double>::twoPi * p.hz * t + 0.3);

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, (float) (amplitude * x));
    }

    return buffer;
}

// A chain that only makes harmonics, including ones above 20 kHz, reads far below any limit (the
// window's own leakage past 8 Hz puts the floor near -72 dB).
TEST (AliasingFigure, HarmonicsAloneReadVeryLow)
{
    struct Case
    {
        double rate, toneHz;
    };

    for (const auto c : { Case { 48000.0, 997.0 }, Case { 48000.0, 2503.0 }, Case { 48000.0, 4999.0 },
                          Case { 44100.0, 997.0 }, Case { 96000.0, 2503.0 }, Case { 48000.0, 110.0 } })
    {
        std::vector<Partial> harmonics;

        for (int k = 2; k * c.toneHz < c.rate / 2.0; ++k)
            harmonics.push_back ({ k * c.toneHz, -6.0 - 3.0 * k });

        EXPECT_LT (testsupport::aliasingFigureDb (toneWith (c.rate, c.toneHz, harmonics), c.rate, c.toneHz), -60.0)
            << c.rate << " Hz rate, " << c.toneHz << " Hz tone";
    }
}

// A partial off the harmonics reads at its own level, wherever it lies in the band.
TEST (AliasingFigure, InharmonicPartialReadsAtItsLevel)
{
    struct Case
    {
        double rate, toneHz;
        Partial partial;
    };

    for (const auto c : { Case { 48000.0, 997.0, { 1503.0, -20.0 } },  Case { 48000.0, 997.0, { 19100.0, -45.0 } },
                          Case { 48000.0, 2503.0, { 40.0, -30.0 } },   Case { 48000.0, 4999.0, { 7391.0, -14.0 } },
                          Case { 48000.0, 1000.0, { 2012.0, -25.0 } }, Case { 44100.0, 997.0, { 12345.0, -35.0 } },
                          Case { 96000.0, 4999.0, { 3333.0, -24.0 } } })
    {
        const auto figure = testsupport::aliasingFigureDb (toneWith (c.rate, c.toneHz, { c.partial }), c.rate, c.toneHz);
        EXPECT_NEAR (figure, c.partial.levelDb, 0.5)
            << c.rate << " Hz rate, " << c.toneHz << " Hz tone, partial at " << c.partial.hz << " Hz";
    }
}

// Partials the figure leaves out: within 8 Hz of a harmonic (counted as harmonic), below 20 Hz,
// above 20 kHz.
TEST (AliasingFigure, LeavesOutPartialsNearHarmonicsAndOutsideTheBand)
{
    for (const auto partial : { Partial { 2005.0, -20.0 }, Partial { 995.0, -20.0 }, Partial { 10.0, -10.0 },
                                Partial { 21500.0, -10.0 } })
        EXPECT_LT (testsupport::aliasingFigureDb (toneWith (48000.0, 1000.0, { partial }), 48000.0, 1000.0), -60.0)
            << "partial at " << partial.hz << " Hz";
}

TEST (AliasingFigure, AveragesTheChannels)
{
    auto buffer = toneWith (48000.0, 997.0, { { 1503.0, -20.0 } });
    const auto clean = toneWith (48000.0, 997.0, {}, 1);
    buffer.copyFrom (1, 0, clean, 0, 0, clean.getNumSamples());

    // Half the partial's amplitude against the same tone.
    EXPECT_NEAR (testsupport::aliasingFigureDb (buffer, 48000.0, 997.0), -20.0 - 6.02, 0.5);
}

// Only the second from 0.5 s on counts: a loud partial before it and after it is not read.
TEST (AliasingFigure, ReadsOnlyTheSecondFromHalfASecondOn)
{
    const auto rate = 48000.0;
    auto buffer = toneWith (rate, 997.0, {});
    const auto noisy = toneWith (rate, 997.0, { { 1503.0, 0.0 } });

    for (const auto& [start, end] : { std::pair { 0.0, 0.5 }, std::pair { 1.5, 2.0 } })
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, (int) (start * rate), noisy, c, (int) (start * rate), (int) ((end - start) * rate));

    EXPECT_LT (testsupport::aliasingFigureDb (buffer, rate, 997.0), -60.0);

    buffer.copyFrom (0, (int) (0.5 * rate), noisy, 0, (int) (0.5 * rate), (int) rate);
    buffer.copyFrom (1, (int) (0.5 * rate), noisy, 1, (int) (0.5 * rate), (int) rate);
    EXPECT_NEAR (testsupport::aliasingFigureDb (buffer, rate, 997.0), 0.0, 0.5);
}
} // namespace
