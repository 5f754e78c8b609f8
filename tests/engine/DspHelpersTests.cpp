/*
 * Checks three helpers of the filter code: the bilinear corner designs, the block sanitiser and
 * the cache that tells when a filter needs new coefficients. design() limits the corner before
 * designing, and the test limits it again the same way, so the level is read at the frequency the
 * filter was built for.
 */
#include "engine/DspHelpers.h"

#include <gtest/gtest.h>

namespace
{

enum class Kind { highPass, lowPass, bandPass };

struct DesignCase
{
    Kind kind;
    double rate, hz;
};

AmpCore::BiquadCoefficients design (const DesignCase& c)
{
    const auto hz = AmpCore::limitCornerToRate (c.hz, c.rate);

    switch (c.kind)
    {
        case Kind::highPass: return AmpCore::makeBilinearHighPass (c.rate, hz, AmpCore::inverseQ0707);
        case Kind::lowPass:  return AmpCore::makeBilinearLowPass (c.rate, hz, AmpCore::inverseQ0707);
        case Kind::bandPass: break;
    }

    return AmpCore::makeBilinearBandPass (c.rate, hz, 0.4);
}

} // namespace

class BilinearDesign : public ::testing::TestWithParam<DesignCase> {};

TEST_P (BilinearDesign, StableWithTheExpectedLevelAtTheCorner)
{
    const auto& c = GetParam();
    const auto coefficients = design (c);
    const juce::dsp::IIR::Coefficients<float> filter (coefficients);

    // Second-order stability triangle: |a2| < 1 and |a1| < 1 + a2.
    EXPECT_LT (std::abs (coefficients[5]), 1.0f);
    // Indexes 4 and 5 are used undivided, so the check holds only for designs already normalised
    // to a0 = 1.
    EXPECT_LT (std::abs (coefficients[4]), 1.0f + coefficients[5]);

    const auto corner = AmpCore::limitCornerToRate (c.hz, c.rate);
    const auto levelDb = juce::Decibels::gainToDecibels (filter.getMagnitudeForFrequency (corner, c.rate));
    // With Q = 0.7071 the gain at the corner is Q itself: 20 log10 (0.7071) = -3.01 dB.
    EXPECT_NEAR (levelDb, c.kind == Kind::bandPass ? 0.0 : -3.01, 0.02);
}

// The 8000 Hz cases ask for corners above the 4000 Hz Nyquist limit, so they rest on the corner
// being limited first.
INSTANTIATE_TEST_SUITE_P (Corners, BilinearDesign, ::testing::Values (
    DesignCase { Kind::highPass, 48000.0, 180.0 },
    DesignCase { Kind::highPass, 8000.0, 20000.0 },     // limited to 3600 Hz
    DesignCase { Kind::lowPass, 44100.0, 9000.0 },
    DesignCase { Kind::lowPass, 8000.0, 17000.0 },
    DesignCase { Kind::bandPass, 48000.0, 1000.0 },
    DesignCase { Kind::bandPass, 8000.0, 5000.0 }));

TEST (DspHelpers, SanitiseBlockZeroesNonFiniteAndRunawaySamples)
{
    std::vector<float> block { 0.5f, std::numeric_limits<float>::quiet_NaN(), -40.0f, 32.0f,
                               std::numeric_limits<float>::infinity(), -0.25f };
    AmpCore::sanitiseBlock (block.data(), (int) block.size(), 32.0f);
    // 32.0 sits on the limit and stays; -40.0 becomes 0 and is not clipped to -32.
    EXPECT_EQ (block, (std::vector<float> { 0.5f, 0.0f, 0.0f, 32.0f, 0.0f, -0.25f }));
}

TEST (DspHelpers, DesignCacheRedesignsOnEveryMoveAndNeverOnTheSameValue)
{
    // A ramp's last step may be tiny: it must still reach the filter, or the sound at rest
    // depends on where the ramp came from.
    AmpCore::DesignCache cache;
    EXPECT_TRUE (cache.needsDesign (100.0f));
    EXPECT_FALSE (cache.needsDesign (100.0f));
    // Floats near 100 lie about 0.0000076 apart, so this value is a real move.
    EXPECT_TRUE (cache.needsDesign (100.00005f));
    EXPECT_TRUE (cache.needsDesign (100.001f));
    EXPECT_FALSE (cache.needsDesign (100.001f));
    // NaN compares unequal to any number, so a bare inequality would ask for a design here.
    EXPECT_FALSE (cache.needsDesign (std::numeric_limits<float>::quiet_NaN()));
    cache.clear();
    EXPECT_TRUE (cache.needsDesign (100.001f));
}
