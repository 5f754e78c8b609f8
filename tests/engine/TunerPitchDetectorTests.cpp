/*
 * Feeds synthetic tones, noise and silence to the detector and compares the result with values
 * known from how the signal was built. The two static steps, the difference function and the
 * centre clip, are checked against plain reference code, while the YIN and spectral estimates run
 * on a prepared detector object and are judged by frequency and confidence. The tests share small
 * helpers but no state.
 */
#include "engine/TunerPitchDetector.h"
#include "engine/TunerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using AmpCore::TunerPitchDetector;
constexpr int windowSize = 2560;

// An octave is 1200 cents, so 880 against 440 gives 1200. A result of 0 Hz gives minus infinity,
// which fails the NEAR checks.
double centsBetween (double measured, double expected) { return 1200.0 * std::log2 (measured / expected); }

std::vector<float> harmonicTone (double rate, double hz, int harmonics, int count = windowSize)
{
    std::vector<float> out ((size_t) count);

    for (int i = 0; i < count; ++i)
        for (int h = 1; h <= harmonics; ++h)
            out[(size_t) i] += (float) (0.3 / h * std::sin (tunertest::twoPi * hz * h * i / rate + 0.7 * h));

    return out;
}

TEST (TunerPitchDetector, VectorisedDifferenceMatchesAPlainSum)
{
    juce::Random random (7);
    std::vector<float> x (windowSize);

    for (auto& v : x)
        v = random.nextFloat() * 2.0f - 1.0f;

    constexpr int maxLag = 1170;
    std::vector<float> d (maxLag + 1);
    TunerPitchDetector::computeDifference (x.data(), windowSize, maxLag, d.data());

    EXPECT_EQ (d[0], 0.0f);

    for (int tau = 1; tau <= maxLag; ++tau)
    {
        // The sum covers the pairs that fit in the window, so it shrinks with the lag: at 1170 it
        // has 2560 - 1170 = 1390 terms. It runs in double, and the tolerance scales with its size.
        double expected = 0.0;

        for (int j = 0; j < windowSize - tau; ++j)
            expected += ((double) x[(size_t) j] - x[(size_t) (j + tau)]) * ((double) x[(size_t) j] - x[(size_t) (j + tau)]);

        ASSERT_NEAR (d[(size_t) tau], expected, expected * 2.0e-5) << "lag " << tau;
    }
}

TEST (TunerPitchDetector, YinFindsSinesAcrossTheGuitarRangeInBothModes)
{
    TunerPitchDetector detector;
    detector.prepare (windowSize);

    for (double rate : { 44100.0, 48000.0 })
        for (bool fast : { true, false })
            for (double hz : { 41.2, 55.0, 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 440.0, 659.26, 987.77 })
            {
                // The length comes to 2560 samples at both rates. At 44100 Hz the 41.2 Hz period
                // is about 1070 samples, so the window holds some 2.4 periods of the lowest note.
                const auto x = tunertest::sine (rate, hz, windowSize / rate);
                const auto estimate = detector.detectYin (x.data(), windowSize, rate, fast ? 2200.0 : 3000.0, fast);

                EXPECT_NEAR (centsBetween (estimate.frequencyHz, hz), 0.0, 0.3) << hz << " Hz at " << rate;
                EXPECT_GT (estimate.confidence, 0.95f) << hz << " Hz at " << rate;
            }
}

TEST (TunerPitchDetector, YinKeepsTheFundamentalUnderAStrongSecondHarmonic)
{
    TunerPitchDetector detector;
    detector.prepare (windowSize);
    std::vector<float> x (windowSize);

    // The octave is over three times as strong as the 110 Hz fundamental, which tempts a detector
    // towards 220 Hz. The 0.1 Hz tolerance is about 1.6 cents.
    for (int i = 0; i < windowSize; ++i)
        x[(size_t) i] = (float) (0.15 * std::sin (tunertest::twoPi * 110.0 * i / 48000.0)
                                 + 0.5 * std::sin (tunertest::twoPi * 220.0 * i / 48000.0 + 0.3));

    for (bool fast : { true, false })
        EXPECT_NEAR (detector.detectYin (x.data(), windowSize, 48000.0, 2200.0, fast).frequencyHz, 110.0f, 0.1f);
}

TEST (TunerPitchDetector, NoiseAndSilenceGiveNoPitch)
{
    TunerPitchDetector detector;
    detector.prepare (windowSize);
    juce::Random random (3);
    std::vector<float> noise (windowSize);

    for (auto& v : noise)
        v = random.nextFloat() - 0.5f;

    for (bool fast : { true, false })
    {
        const auto estimate = detector.detectYin (noise.data(), windowSize, 48000.0, 2200.0, fast);
        // No pitch means exactly 0 in both fields, not a guess with low confidence.
        EXPECT_EQ (estimate.frequencyHz, 0.0f);
        EXPECT_EQ (estimate.confidence, 0.0f);
    }

    const std::vector<float> silence (windowSize, 0.0f);
    EXPECT_EQ (detector.estimateSpectral (silence.data(), windowSize, 48000.0, 620.0, 2600.0, 700.0).frequencyHz, 0.0f);
}

TEST (TunerPitchDetector, SpectralEstimateFindsTheUpperStrings)
{
    TunerPitchDetector detector;
    detector.prepare (windowSize);

    for (double rate : { 44100.0, 48000.0 })
        for (double hz : { 196.0, 246.94, 329.63, 415.3 })
        {
            const auto x = harmonicTone (rate, hz, 6);
            const auto estimate = detector.estimateSpectral (x.data(), windowSize, rate, 620.0, 2600.0, 700.0);

            EXPECT_NEAR (centsBetween (estimate.frequencyHz, hz), 0.0, 10.0) << hz << " Hz at " << rate;
            EXPECT_GT (estimate.confidence, 0.32f) << hz << " Hz at " << rate;
        }
}

TEST (TunerPitchDetector, CentreClipRemovesALevelTiedToTheRms)
{
    struct ClipCase { bool fast; float fraction; };

    // A sine's crest factor (1.41) is below 1.5, so the smallest fraction of the RMS applies.
    for (const auto& c : { ClipCase { true, 0.05f }, ClipCase { false, 0.12f } })
    {
        // 0.1 s holds ten whole cycles, so the RMS is sqrt (0.5) and the level is about 0.035 in
        // fast mode and 0.085 otherwise. What lies beyond the level moves towards zero by that
        // amount: 0.5 becomes about 0.465 in fast mode.
        auto x = tunertest::sine (48000.0, 100.0, 0.1, 1.0f);
        const auto original = x;
        TunerPitchDetector::centreClip (x.data(), (int) x.size(), c.fast);

        const auto level = c.fraction * std::sqrt (0.5f);

        for (size_t i = 0; i < x.size(); ++i)
        {
            const auto v = original[i];
            const auto expected = v > level ? v - level : (v < -level ? v + level : 0.0f);
            ASSERT_NEAR (x[i], expected, 1.0e-4f) << i;
        }
    }
}

} // namespace
