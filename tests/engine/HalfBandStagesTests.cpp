/*
 * Measures HalfBandStages with pure tones: sine() makes the input, one prepared object processes
 * it block by block so that its filter state carries over, and fitSine() splits a result into the
 * tone and the rest. The round trip is checked for level and delay, the way up for what remains
 * beside the tone, and the way down for the power that gets through. prepare() with the factor and
 * block length comes before up() or down(). The tone measurements skip the first 0.2 s, so the
 * filters' settling does not count.
 */
#include "engine/HalfBandStages.h"
#include "engine/Oversampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The resamplers that take the drive section up and back down: flat where the guitar plays,
// no images on the way up, no folding on the way down, and the delay the host is told.
namespace
{
using Signal = std::vector<float>;

constexpr double twoPi = juce::MathConstants<double>::twoPi;

Signal sine (double hz, double rate, int length, double amplitude = 0.5)
{
    Signal s ((size_t) length);

    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (float) (amplitude * std::sin (twoPi * hz * (double) i / rate));

    return s;
}

struct Fit
{
    double amplitude, phase, residualPower, totalPower;
};

/** The sine at hz in one second of s from start (whole cycles at integer hz), and what is left. */
Fit fitSine (const Signal& s, double hz, double rate, size_t start)
{
    // One second of samples at the given rate, so s must hold at least start + rate of them. The
    // callers make 1.25 s and start at 0.2 s, which leaves room for rounding down to whole blocks.
    const auto length = (size_t) rate;
    double c = 0.0, q = 0.0, total = 0.0;

    for (size_t i = 0; i < length; ++i)
    {
        const auto x = (double) s[start + i];
        const auto w = twoPi * hz * (double) i / rate;
        c += x * std::cos (w);
        q += x * std::sin (w);
        total += x * x;
    }

    // Over whole cycles the mean of sin^2 and cos^2 is 1/2 and the mixed terms cancel, so 2 /
    // length turns the sums into the two amplitudes.
    c *= 2.0 / (double) length;
    q *= 2.0 / (double) length;
    const auto amplitude = std::hypot (c, q);
    total /= (double) length;
    // A sin (wt + p) splits into A sin p on the cosine and A cos p on the sine, hence atan2 (c,
    // q). Its mean power is A^2 / 2, and what is left of the total is the residual.
    return { amplitude, std::atan2 (c, q), total - 0.5 * amplitude * amplitude, total };
}

Signal roundTrip (int factor, const Signal& in, int block)
{
    AmpCore::HalfBandStages stages;
    stages.prepare (factor, block);
    Signal out (in.size());

    // Takes whole blocks only; a shorter tail would stay zero in out, so the caller passes a
    // multiple of block.
    for (size_t start = 0; start + (size_t) block <= in.size(); start += (size_t) block)
        stages.down (stages.up (in.data() + start, block), out.data() + start, block);

    return out;
}

constexpr int factors[] { 2, 4, 8 };
} // namespace

TEST (HalfBandStages, RoundTripIsFlatToSixteenKilohertzAndDelaysByWhatItSays)
{
    struct Case
    {
        double rate, hz, toleranceDb;
    };

    // Up to 16 kHz at every rate; 19 kHz, where 44.1 kHz starts its transition, at 48 kHz.
    const Case cases[] { { 44100.0, 200.0, 0.01 }, { 44100.0, 5000.0, 0.01 }, { 44100.0, 16000.0, 0.05 },
                         { 48000.0, 997.0, 0.01 }, { 48000.0, 16000.0, 0.05 }, { 48000.0, 19000.0, 0.1 },
                         { 96000.0, 16000.0, 0.01 } };

    for (const auto factor : factors)
    {
        for (const auto& c : cases)
        {
            // The integer division rounds down to whole blocks: at 48000 Hz, 60000 samples become
            // 468 * 128 = 59904.
            const auto length = (int) (1.25 * c.rate) / 128 * 128;
            const auto in = sine (c.hz, c.rate, length);
            const auto out = roundTrip (factor, in, 128);
            const auto start = (size_t) (0.2 * c.rate);
            // Both fits start at the same sample, so their phases can be subtracted.
            const auto a = fitSine (in, c.hz, c.rate, start), b = fitSine (out, c.hz, c.rate, start);

            EXPECT_NEAR (juce::Decibels::gainToDecibels (b.amplitude / a.amplitude), 0.0, c.toleranceDb)
                << factor << "x at " << c.rate << " Hz, " << c.hz << " Hz";

            // Phase repeats with each cycle, so a delay is clear only below half a period. At 997
            // Hz and 48 kHz that is about 24 samples; higher tones would leave less.
            if (c.hz <= 1000.0)
            {
                // The phase difference over 2 pi hz is the delay in seconds, and times rate it is
                // in host samples.
                auto lag = std::remainder (a.phase - b.phase, twoPi) / (twoPi * c.hz) * c.rate;
                EXPECT_NEAR (lag, AmpCore::HalfBandStages::roundTripDelay (factor), 0.05) << factor << "x, " << c.hz << " Hz";
            }
        }
    }
}

TEST (HalfBandStages, WayUpLeavesNoImagesOfTheGuitarsBand)
{
    constexpr double rate = 48000.0;

    for (const auto factor : factors)
    {
        for (const auto hz : { 997.0, 4999.0, 12000.0 })
        {
            AmpCore::HalfBandStages stages;
            constexpr int block = 256;
            stages.prepare (factor, block);
            const auto in = sine (hz, rate, (int) (1.25 * rate) / block * block);
            Signal inner;

            for (size_t start = 0; start < in.size(); start += block)
            {
                const auto* up = stages.up (in.data() + start, block);
                inner.insert (inner.end(), up, up + block * factor);
            }

            // The inner signal runs at rate * factor, so the start and the one second window are
            // scaled with it.
            const auto fit = fitSine (inner, hz, rate * factor, (size_t) (0.2 * rate * factor));
            // An image counts as residual: at 2x, that of 997 Hz would lie at 48000 - 997 = 47003
            // Hz.
            EXPECT_LT (10.0 * std::log10 (fit.residualPower / fit.totalPower), -75.0) << factor << "x, " << hz << " Hz";
        }
    }
}

TEST (HalfBandStages, WayDownStopsWhatWouldFoldIntoTheAudioBand)
{
    constexpr double rate = 48000.0;

    struct Case
    {
        int factor;
        double innerHz;   // folds to a frequency below 21 kHz at the host rate
    };

    // For example 30000 Hz folds to 48000 - 30000 = 18000 Hz, and 187001 Hz to 192000 - 187001 =
    // 4999 Hz.
    const Case cases[] { { 2, 30000.0 }, { 2, 43001.0 }, { 4, 43001.0 }, { 4, 77000.0 }, { 4, 90001.0 },
                         { 8, 43001.0 }, { 8, 120000.0 }, { 8, 187001.0 } };

    for (const auto& c : cases)
    {
        AmpCore::HalfBandStages stages;
        constexpr int block = 256;
        stages.prepare (c.factor, block);
        const auto inner = sine (c.innerHz, rate * c.factor, (int) (1.25 * rate) / block * block * c.factor);
        Signal out ((size_t) inner.size() / (size_t) c.factor);

        for (size_t start = 0; start < out.size(); start += block)
            stages.down (inner.data() + start * (size_t) c.factor, out.data() + start, block);

        double power = 0.0;

        for (auto i = (size_t) (0.2 * rate); i < out.size(); ++i)
            power += (double) out[i] * out[i];

        power /= (double) (out.size() - (size_t) (0.2 * rate));
        // 0.125 is the mean power of the input sine, 0.5^2 / 2, so the level is relative to the
        // input. The tiny constant keeps the logarithm finite for pure silence.
        EXPECT_LT (10.0 * std::log10 (power / 0.125 + 1.0e-30), -70.0) << c.factor << "x, " << c.innerHz << " Hz";
    }
}

TEST (HalfBandStages, ResetForgetsThePast)
{
    AmpCore::HalfBandStages stages;
    stages.prepare (4, 64);
    const auto loud = sine (3000.0, 48000.0, 64);
    Signal out (64), silence (64, 0.0f);

    stages.down (stages.up (loud.data(), 64), out.data(), 64);
    stages.reset();
    stages.down (stages.up (silence.data(), 64), out.data(), 64);

    // Exact zero is expected: silence through cleared filters adds up nothing, so any sample left
    // from the loud block would show.
    for (const auto x : out)
        EXPECT_EQ (x, 0.0f);
}
