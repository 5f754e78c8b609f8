/*
 * Checks how a block of reverb parameters, addressed by index, becomes the numbers the reverb runs
 * on: a variation index, hashed factors and signs, decay gains, and a complete design for a sample
 * rate. The tests call pure functions and compare the results with reference values, with formulas
 * written out again here, or with limits. Variation and parameters are made first, then passed
 * with the rate to designReverbCore, whose result holds the decay mapping, allpasses and target
 * values. No audio is processed.
 */
#include "engine/ReverbCoreParameters.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>

namespace
{

using AmpCore::ReverbCoreDesign;
using AmpCore::ReverbCoreParams;

struct IndexCase
{
    float variation;
    int index;
};

class ReverbVariationIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P (ReverbVariationIndex, RoundsToTheNearestOf1024)
{
    EXPECT_EQ (AmpCore::reverbVariationIndex (GetParam().variation), GetParam().index);
}

// Scaled by 1023, 0.0005 gives 0.51 and rounds up to 1, 0.0004 gives 0.41 and rounds down to 0,
// and 0.5 gives 511.5, which must go up to 512. Values out of range take the nearest end, and NaN
// becomes 0.
INSTANTIATE_TEST_SUITE_P (Values, ReverbVariationIndex,
                          ::testing::Values (IndexCase { 1.0f, 1023 }, IndexCase { 0.0f, 0 }, IndexCase { 0.0005f, 1 },
                                             IndexCase { 0.5f, 512 }, IndexCase { 0.0004f, 0 }, IndexCase { -3.0f, 0 },
                                             IndexCase { 7.0f, 1023 }, IndexCase { std::nanf (""), 0 }));

struct VariationCase
{
    int index;
    // Multipliers around 1, one per varied length, each with its own spread.
    std::array<float, 13> factors;
    std::array<float, 4> signs;
};

// Reference values from an independent implementation of the lowbias32 hash.
const VariationCase variationCases[] {
    { 0,
      { 1.021310f, 0.965158f, 1.020007f, 1.025945f, 0.991062f, 1.014410f, 0.957384f, 0.969310f, 1.007230f,
        1.072480f, 0.920958f, 0.997877f, 1.016064f },
      { 1.0f, -1.0f, 1.0f, -1.0f } },
    { 1,
      { 0.965158f, 1.016673f, 1.025945f, 0.994041f, 1.014410f, 0.957384f, 0.969310f, 1.007230f, 1.081540f,
        0.920958f, 0.996226f, 1.016064f, 0.966086f },
      { -1.0f, 1.0f, -1.0f, 1.0f } },
    { 512,
      { 0.992818f, 0.989620f, 1.003839f, 0.972641f, 1.044507f, 1.017160f, 0.970611f, 0.912435f, 1.087699f,
        0.948035f, 1.004514f, 0.995015f, 0.987367f },
      { -1.0f, 1.0f, -1.0f, 1.0f } },
    { 1023,
      { 0.953241f, 0.969642f, 0.995295f, 1.010667f, 0.981423f, 1.034926f, 0.944691f, 1.075415f, 0.945141f,
        0.980288f, 1.010446f, 0.982405f, 1.043856f },
      { -1.0f, 1.0f, 1.0f, -1.0f } },
};

TEST (ReverbVariation, FactorsAndSignsMatchTheReferenceHash)
{
    // Tests the hash by itself first, so a failure further down can be told apart from a wrong
    // scaling of the hash values.
    EXPECT_EQ (AmpCore::lowbias32 (1u), 0x688990c0u);
    EXPECT_EQ (AmpCore::lowbias32 (0x12345678u), 0xf5e71c96u);

    // Rows 0 and 1 show how the draws overlap: index 1 uses the sequence of index 0 moved by one
    // place. Its factor 0 equals factor 1 of index 0, and its factor 1 deviates by 0.016673 of a
    // 0.05 spread where factor 2 of index 0 deviates by 0.020007 of 0.06, the same share.
    for (const auto& c : variationCases)
    {
        SCOPED_TRACE (c.index);
        const auto variation = AmpCore::makeReverbVariation (c.index);
        EXPECT_EQ (variation.index, c.index);

        for (size_t i = 0; i < c.factors.size(); ++i)
            EXPECT_NEAR (variation.factors[i], c.factors[i], 2.0e-6f) << "factor " << i;

        for (size_t i = 0; i < c.signs.size(); ++i)
            EXPECT_EQ (variation.signs[i], c.signs[i]) << "sign " << i;
    }
}

TEST (ReverbVariation, EveryIndexStaysWithinItsSpread)
{
    // Largest deviation from 1 for each factor, in the order of the factors array; 0.05 allows
    // 0.95 to 1.05.
    const std::array<float, 13> spreads { 0.05f, 0.05f, 0.06f, 0.06f, 0.09f, 0.09f, 0.09f, 0.09f, 0.09f,
                                          0.08f, 0.08f, 0.045f, 0.045f };

    for (int index = 0; index < 1024; ++index)
    {
        const auto variation = AmpCore::makeReverbVariation (index);

        for (size_t i = 0; i < spreads.size(); ++i)
            ASSERT_LE (std::abs (variation.factors[i] - 1.0f), spreads[i] + 1.0e-6f) << index << " " << i;

        for (auto sign : variation.signs)
            ASSERT_EQ (std::abs (sign), 1.0f);
    }
}

TEST (ReverbDecayMapping, ReverbTimeFollowsTheLogCentredCurve)
{
    // The middle of the control gives 3 s, not the 5.05 s halfway between the ends, so its lower
    // half is spent on short times.
    const std::pair<float, float> cases[] { { 0.0f, 0.1f }, { 0.25f, 1.233f }, { 0.5f, 3.0f }, { 0.75f, 5.803f }, { 1.0f, 10.0f } };

    for (const auto& [decay, seconds] : cases)
    {
        ReverbCoreParams p;
        p[0] = decay;
        EXPECT_NEAR (AmpCore::mapReverbDecay (p).reverbTimeSeconds, seconds, 0.002f) << decay;
    }
}

TEST (ReverbDecayMapping, LoopGainsRiseWithDecayAndStayUnderTheirCeilings)
{
    ReverbCoreParams p;
    p[0] = 0.0f;
    p[21] = 0.968f;
    // Serves as the baseline at decay 0; each of the 20 steps is then compared with the one before
    // it.
    auto previous = AmpCore::mapReverbDecay (p);

    for (int i = 1; i <= 20; ++i)
    {
        p[0] = (float) i / 20.0f;
        const auto m = AmpCore::mapReverbDecay (p);
        // Equality is allowed because a gain may stay level, for instance once it has reached its
        // ceiling.
        EXPECT_GE (m.gainHigh, previous.gainHigh);
        EXPECT_GE (m.gainLow, previous.gainLow);
        EXPECT_GE (m.bloomShape, previous.bloomShape);
        EXPECT_LE (m.gainHigh, m.gainCeiling);
        EXPECT_LE (m.gainLow, m.lowGainCeiling);
        previous = m;
    }

    // Relies on the loop having left p[0] at 1.
    EXPECT_NEAR (AmpCore::mapReverbDecay (p).bloomShape, 1.0f, 1.0e-5f);
}

TEST (ReverbDecayMapping, LoopGainSpendsTheReverbTimeOverAWholeTripRoundTankA)
{
    ReverbCoreParams p;
    p[0] = 0.5f;
    p[21] = 0.968f;
    const auto trip = (57.0f + 36.5f + 30.0f + 73.0f) * 0.001f;   // loop tap and the three allpasses

    EXPECT_NEAR (AmpCore::tankALoopSeconds (p), trip, 1.0e-6f);
    // A trip takes 0.1965 s. Losing 60 dB, a factor of 10^-3, over 0.8 * 3 s = 2.4 s leaves 10^(-3
    // * 0.1965 / 2.4), about 0.568 per trip.
    EXPECT_NEAR (AmpCore::mapReverbDecay (p).gainHigh, std::pow (10.0f, -3.0f * trip / (0.8f * 3.0f)), 1.0e-5f);
}

TEST (ReverbCoreDesign, ShortDecaysKeepEachTankAllpassRingWithinTheReverbTime)
{
    const auto variation = AmpCore::makeReverbVariation (1023);

    for (const auto decay : { 0.0f, 0.1f, 0.25f })
    {
        ReverbCoreParams p;
        p[0] = decay;
        const auto design = AmpCore::designReverbCore (p, variation, 48000.0);
        const auto seconds = design.decay.reverbTimeSeconds;
        const auto withinTime = [&] (const ReverbCoreDesign::Allpass& a, float scale)
        {
            // An allpass repeats its own output once per delay, scaled by its coefficient, so this
            // asks for a 60 dB fall within 0.6 of the reverb time. At decay 0 that is 0.06 s, and
            // a 30 ms delay may use at most 10^-1.5, about 0.032. The factor 1.0001 absorbs
            // rounding.
            return std::abs (a.coefficient * scale) <= std::pow (10.0f, -3.0f * a.delay / 48000.0f / (0.6f * seconds)) * 1.0001f;
        };

        EXPECT_TRUE (withinTime (design.tankAAllpasses[0], 1.0f)) << decay;
        EXPECT_TRUE (withinTime (design.tankAAllpasses[1], 0.86f + 0.24f * p[8])) << decay;
        EXPECT_TRUE (withinTime (design.tankAAllpasses[2], 0.84f + 0.28f * p[8])) << decay;
        EXPECT_TRUE (withinTime (design.tankBAllpasses[0], design.tankBScales[0])) << decay;
        EXPECT_TRUE (withinTime (design.tankBAllpasses[1], design.tankBScales[1])) << decay;
    }

    ReverbCoreParams longest;
    longest[0] = 1.0f;
    const auto design = AmpCore::designReverbCore (longest, variation, 48000.0);
    // At 10 s the limit no longer bites: even a 36.5 ms delay would allow about 0.96, so the
    // configured coefficients come through unchanged.
    EXPECT_FLOAT_EQ (design.tankAAllpasses[0].coefficient, longest[35]);
    EXPECT_FLOAT_EQ (design.tankBAllpasses[0].coefficient, 0.78f);
}

TEST (ReverbDecayMapping, DampingLowersTheCeilingAndTheDampingCoefficient)
{
    ReverbCoreParams dark, bright;
    dark[1] = 1.0f;
    bright[1] = 0.0f;
    const auto variation = AmpCore::makeReverbVariation (1023);
    const auto darkDesign = AmpCore::designReverbCore (dark, variation, 48000.0);
    const auto brightDesign = AmpCore::designReverbCore (bright, variation, 48000.0);

    EXPECT_NEAR (brightDesign.decay.gainCeiling - darkDesign.decay.gainCeiling, 0.01f, 1.0e-6f);
    // The coefficient runs against the parameter: full damping gives 0.25 and none gives 0.97.
    EXPECT_NEAR (darkDesign.targets[ReverbCoreDesign::damping], 0.25f, 1.0e-6f);
    EXPECT_NEAR (brightDesign.targets[ReverbCoreDesign::damping], 0.97f, 1.0e-6f);
}

TEST (ReverbCoreDesign, NoParameterBlockCanMakeALoopGainReachOne)
{
    std::mt19937 rng (20240613);
    // Far outside any sensible setting, negative values included, so the limits must come from the
    // design and not from well-behaved input.
    std::uniform_real_distribution<float> wild (-50.0f, 600.0f);
    const auto variation = AmpCore::makeReverbVariation (300);

    for (int round = 0; round < 500; ++round)
    {
        ReverbCoreParams p;

        for (auto& value : p.values)
            value = wild (rng);

        const auto d = AmpCore::designReverbCore (p, variation, 44100.0);
        // A loop gain of 1 or more would never die away. A NaN fails these checks too, since
        // comparisons with it are false.
        ASSERT_LE (d.decay.gainCeiling, 0.968f);
        ASSERT_LE (d.decay.lowGainCeiling, 0.974f);
        ASSERT_LE (d.targets[ReverbCoreDesign::gainHigh], 0.974f);
        ASSERT_LE (d.targets[ReverbCoreDesign::gainLow], 0.974f);
        ASSERT_LE (d.targets[ReverbCoreDesign::gainB], 0.28f);
        ASSERT_LE (d.targets[ReverbCoreDesign::feedAB], 0.72f);
        ASSERT_LE (d.sideGainA + d.sideGainB, 0.95f + 1.0e-6f);

        for (const auto& ap : d.tankAAllpasses)
            ASSERT_LE (std::abs (ap.coefficient), 0.95f);

        for (auto c : { d.sideLowPassCoefficient, d.outputLowPassCoefficient, d.presenceCoefficient })
        {
            ASSERT_GE (c, 0.001f);
            ASSERT_LE (c, 0.999f);
        }
    }
}

TEST (ReverbCoreDesign, LengthsComeFromMillisecondsAndTheVariationFactors)
{
    const ReverbCoreParams p;
    // Its factors differ from 1, so a length that should be varied and is not would show up.
    const auto variation = AmpCore::makeReverbVariation (1023);
    const auto d = AmpCore::designReverbCore (p, variation, 48000.0);
    // Samples per millisecond at 48 kHz; the 57 ms loop tap becomes 2736 samples.
    const auto ms = 48.0f;

    EXPECT_NEAR (d.targets[ReverbCoreDesign::loopTap], 57.0f * ms, 0.01f);
    EXPECT_NEAR (d.targets[ReverbCoreDesign::tapA2], 127.0f * variation.factors[1] * ms, 0.02f);
    EXPECT_NEAR (d.targets[ReverbCoreDesign::early5], 12.4f * variation.factors[8] * ms, 0.01f);
    // (18.27 + 5.5) ms * 0.982405 * 48 is about 1120.9 samples. The loop tap, the tank B delays
    // and the predelay are expected without any factor.
    EXPECT_NEAR (d.targets[ReverbCoreDesign::extra3], (29.0f * 0.63f + 5.5f) * variation.factors[11] * ms, 0.01f);
    EXPECT_NEAR (d.targets[ReverbCoreDesign::delayB1], 230.0f * ms, 0.01f);
    EXPECT_NEAR (d.targets[ReverbCoreDesign::delayB2], 230.0f * 0.62f * ms, 0.01f);
    EXPECT_NEAR (d.targets[ReverbCoreDesign::delayB3], 230.0f * 0.84f * ms, 0.01f);
    EXPECT_NEAR (d.targets[ReverbCoreDesign::predelay], 22.0f * ms, 0.01f);
    EXPECT_NEAR (d.inputAllpasses[0].delay, 3.15f * ms, 0.01f);
    EXPECT_NEAR (d.inputAllpasses[3].delay, (0.72f * 3.9f + 1.3f) * ms, 0.01f);
    EXPECT_NEAR (d.tankBAllpasses[1].delay, (35.0f + 57.0f) * ms, 0.01f);
    EXPECT_NEAR (d.tankBAllpasses[0].coefficient, 0.78f, 1.0e-6f);

    // A length never drops below one sample, even at a very low rate.
    const auto slow = AmpCore::designReverbCore (p, variation, 100.0);
    // At 100 Hz a millisecond is a tenth of a sample, so a 3 ms allpass would come out at 0.3
    // without the lower limit.
    for (const auto& ap : slow.outputAllpasses)
        EXPECT_GE (ap.delay, 1.0f);
}

TEST (ReverbCoreDesign, SideGainsAreScaledDownTogether)
{
    ReverbCoreParams p;
    p[63] = 0.9f;
    p[64] = 0.6f;
    const auto d = AmpCore::designReverbCore (p, AmpCore::makeReverbVariation (0), 48000.0);

    // The gains add up to 1.5, above the limit of 0.95, so both are multiplied by 0.95 / 1.5. They
    // become 0.57 and 0.38 and keep their 3 to 2 ratio.
    EXPECT_NEAR (d.sideGainA, 0.9f * 0.95f / 1.5f, 1.0e-6f);
    EXPECT_NEAR (d.sideGainB, 0.6f * 0.95f / 1.5f, 1.0e-6f);
}

} // namespace
