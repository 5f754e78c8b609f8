/*
 * Checks the waveshaping curves against tabulated values and against the rules they keep, such as
 * symmetry, passing through zero and staying within 1. Tables of points drive the parameterised
 * tests, while loops sweep the fast tanh and compare it with std::tanh and with itself in block
 * form. The curves are called as plain functions of their arguments, so the tests share no state
 * and can run in any order.
 */
#include "engine/ShapingCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using Curve = float (*) (float) noexcept;

// One point on one curve; the name serves the failure message. The points include places where a
// curve does not simply level off: rationalTanh gives -1.005848 at -4, slightly beyond 1, and
// shaperBoosterClip returns from -1 at -1 to -0.8 at -4.
struct CurvePoint
{
    const char* name;
    // The pointer type includes noexcept, so a curve that lost that specifier would no longer
    // compile in this table.
    Curve curve;
    float x;
    float expected;
};

// Expected values worked out in double precision from the curve definitions.
const CurvePoint curvePoints[] = {
    { "rationalTanh", AmpCore::rationalTanh, -1.0f, -0.7777778f },
    { "rationalTanh", AmpCore::rationalTanh, 0.5f, 0.4658119f },
    { "rationalTanh", AmpCore::rationalTanh, 3.0f, 1.0f },
    { "rationalTanh", AmpCore::rationalTanh, -4.0f, -1.005848f },
    { "shaperTriode080", AmpCore::shaperTriode080, -1.0f, -0.7727113f },
    { "shaperTriode080", AmpCore::shaperTriode080, 0.0f, 0.0f },
    { "shaperTriode080", AmpCore::shaperTriode080, 0.5f, 0.4186954f },
    { "shaperTriode080", AmpCore::shaperTriode080, 3.0f, 0.8759344f },
    { "shaperTriode150", AmpCore::shaperTriode150, -1.0f, -1.059911f },
    { "shaperTriode150", AmpCore::shaperTriode150, 0.0f, 0.0f },
    { "shaperTriode150", AmpCore::shaperTriode150, 0.5f, 0.6236729f },
    { "shaperTriode150", AmpCore::shaperTriode150, 3.0f, 0.8638478f },
    { "shaperTriode100", AmpCore::shaperTriode100, -1.0f, -0.8866857f },
    { "shaperTriode100", AmpCore::shaperTriode100, 0.1f, 0.1136254f },
    { "shaperTriode100", AmpCore::shaperTriode100, 0.5f, 0.4949279f },
    { "shaperTriode100", AmpCore::shaperTriode100, 3.0f, 0.8590344f },
    { "shaperTanh110", AmpCore::shaperTanh110, -1.0f, -0.800499f },
    { "shaperTanh110", AmpCore::shaperTanh110, 0.5f, 0.5005202f },
    { "shaperTanh110", AmpCore::shaperTanh110, 3.0f, 0.997283f },
    { "shaperBoosterClip", AmpCore::shaperBoosterClip, -0.25f, -0.284375f },
    { "shaperBoosterClip", AmpCore::shaperBoosterClip, 0.5f, 0.625f },
    { "shaperBoosterClip", AmpCore::shaperBoosterClip, 1.0f, 1.0f },
    { "shaperBoosterClip", AmpCore::shaperBoosterClip, -1.0f, -1.0f },
    { "shaperBoosterClip", AmpCore::shaperBoosterClip, -4.0f, -0.8f },
    { "powerCurveEL84", AmpCore::powerCurveEL84, -1.0f, -0.7006301f },
    { "powerCurveEL84", AmpCore::powerCurveEL84, 0.0f, 0.0f },
    { "powerCurveEL84", AmpCore::powerCurveEL84, 0.5f, 0.4601603f },
    { "powerCurveEL84", AmpCore::powerCurveEL84, 1.0f, 0.6546844f },
    { "powerCurveEL84", AmpCore::powerCurveEL84, 3.0f, 0.731989f },
    { "powerCurve6L6", AmpCore::powerCurve6L6, -1.0f, -0.7615942f },
    { "powerCurve6L6", AmpCore::powerCurve6L6, 0.5f, 0.4621172f },
    { "powerCurve6L6", AmpCore::powerCurve6L6, 3.0f, 0.9950548f },
};

class ShapingCurveValues : public ::testing::TestWithParam<CurvePoint> {};

TEST_P (ShapingCurveValues, MatchesDefinition)
{
    const auto& c = GetParam();
    // The tolerance of 2e-6 is absolute and leaves room for single-precision rounding in curves
    // whose results are around 1.
    EXPECT_NEAR (c.curve (c.x), c.expected, 2.0e-6f) << c.name << " at " << c.x;
}

INSTANTIATE_TEST_SUITE_P (Points, ShapingCurveValues, ::testing::ValuesIn (curvePoints));

struct TriodePoint
{
    // Both triode curves are checked at the same input and drive. At -0.7 with drive 3.6 the new
    // one reaches about -1.297, where the old one stays just inside -1.
    float x, drive, expectedNew, expectedOld;
};

class TriodeCurveValues : public ::testing::TestWithParam<TriodePoint> {};

TEST_P (TriodeCurveValues, NewIsBiasedOldIsSymmetric)
{
    const auto& c = GetParam();
    EXPECT_NEAR (AmpCore::triodeNew (c.x, c.drive), c.expectedNew, 2.0e-6f);
    EXPECT_NEAR (AmpCore::triodeOld (c.x, c.drive), c.expectedOld, 2.0e-6f);
    // Mirroring the input must mirror the old curve, and must not mirror the new one, whose bias
    // treats the two half-waves differently.
    EXPECT_FLOAT_EQ (AmpCore::triodeOld (-c.x, c.drive), -AmpCore::triodeOld (c.x, c.drive));
    EXPECT_NE (AmpCore::triodeNew (-c.x, c.drive), -AmpCore::triodeNew (c.x, c.drive));
}

INSTANTIATE_TEST_SUITE_P (Points, TriodeCurveValues,
                          ::testing::Values (TriodePoint { 0.3f, 2.0f, 0.520292f, 0.5428571f },
                                             TriodePoint { -0.7f, 3.6f, -1.297177f, -0.9986858f },
                                             TriodePoint { 1.5f, 1.1f, 0.8371008f, 0.952228f }));

TEST (ShapingCurves, BiasedCurvesPassThroughZeroAtAnyDrive)
{
    // A bias shifts the curve, so its value at rest has to be taken out again for each drive.
    // Otherwise silence would come out as a constant offset that changes with the drive.
    for (const auto drive : { 0.5f, 1.1f, 2.0f, 4.95f })
        EXPECT_NEAR (AmpCore::triodeNew (0.0f, drive), 0.0f, 1.0e-7f) << drive;

    EXPECT_NEAR (AmpCore::powerCurveEL84 (0.0f), 0.0f, 1.0e-7f);
}

// The shapers' tanh stands in for the library's: close to it everywhere, odd, and exactly
// saturated far out, where a rounding above 1 would make a shaper gain level.
TEST (ShapingCurves, FastTanhFollowsTheLibrary)
{
    // Steps by a constant ratio, about 35,000 points from 1e-6 to 40, so tiny inputs are covered
    // as densely as large ones.
    for (auto x = 1.0e-6f; x < 40.0f; x *= 1.0005f)
    {
        const auto exact = std::tanh ((double) x);
        // The error is relative to the exact value: near x = 1e-6 it may be no more than about
        // 4e-13, which an absolute limit would not notice.
        ASSERT_LE (std::abs (AmpCore::fastTanh (x) - exact), 4.0e-7 * exact) << x;
        ASSERT_EQ (AmpCore::fastTanh (-x), -AmpCore::fastTanh (x)) << x;
        ASSERT_LE (std::abs (AmpCore::fastTanh (x)), 1.0f) << x;
    }

    EXPECT_EQ (AmpCore::fastTanh (0.0f), 0.0f);
    EXPECT_NEAR (AmpCore::fastTanh (1.0e6f), 1.0f, 3.0e-7f);
}

// A loop the compiler vectorises must give what one sample at a time gives.
TEST (ShapingCurves, FastTanhOverABlockMatchesSampleBySample)
{
    // The length is 1024 + 3, so a vectorised loop working on 4, 8 or 16 samples at a time has a
    // remainder to handle as well.
    std::vector<float> block (1027);

    // Covers -10 to about 11.5 in steps of 0.021, from one saturated end through zero to the
    // other.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.021f * (float) i - 10.0f;

    auto shaped = block;

    for (auto& x : shaped)
        x = AmpCore::fastTanh (x);

    for (size_t i = 0; i < block.size(); ++i)
    {
        // Reading through a volatile keeps the compiler from vectorising this loop too, which
        // would compare the block form with itself.
        volatile auto one = block[i];
        ASSERT_EQ (shaped[i], AmpCore::fastTanh (one)) << block[i];
    }
}

TEST (ShapingCurves, ClampValueMatchesStdClamp)
{
    // Includes values outside, on and between the limits. Negative zero compares equal to zero, so
    // the sign of a zero result is not checked.
    for (const auto x : { -5.0f, -1.0f, -0.0f, 0.0f, 0.3f, 1.0f, 7.0f })
        EXPECT_EQ (AmpCore::clampValue (x, -1.0f, 1.0f), std::clamp (x, -1.0f, 1.0f)) << x;

    // A NaN must come through as NaN and not turn into one of the limits, where it would look like
    // a valid sample.
    EXPECT_TRUE (std::isnan (AmpCore::clampValue (std::nanf (""), -1.0f, 1.0f)));
}

} // namespace
