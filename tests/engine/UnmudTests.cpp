/*
 * Checks the level-dependent low-mid cut in two ways: the static curve from level to cut through a
 * table, and the running unit by feeding it blocks and reading back the audio, the reported gain
 * change and the active flag. The fixture prepares one unit and keeps its sine phase between runs,
 * so a test can change a parameter midway without a jump in the signal. The last two tests build
 * their own unit to cover a missing prepare and NaN input.
 */
#include "engine/Unmud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double testRate = 48000.0;
constexpr int blockSize = 256;

struct CutCase
{
    float levelDb, thresholdDb, kneeDb, maxCutDb, expectedCutDb;
};

class UnmudCut : public ::testing::TestWithParam<CutCase> {};

TEST_P (UnmudCut, FollowsKneeSlopeAndLimit)
{
    const auto& c = GetParam();
    EXPECT_NEAR (AmpCore::Unmud::computeCutDb (c.levelDb, c.thresholdDb, c.kneeDb, c.maxCutDb), c.expectedCutDb, 1.0e-4f);
}

// Above the knee the cut is 3/4 of the overshoot: 6 * 0.75 = 4.5. A 4 dB knee reaches 2 dB to
// either side, and inside it the values fit 0.75 * (over + 2)^2 / 8, which gives 0.375 at 0 dB
// over and 1.5 at 2 dB over, where it meets the slope.
INSTANTIATE_TEST_SUITE_P (Table, UnmudCut, ::testing::Values (
    CutCase { 0.0f, -6.0f, 4.0f, 6.0f, 4.5f },        // 6 dB over: 4:1 above the knee
    CutCase { 4.0f, -6.0f, 4.0f, 6.0f, 6.0f },        // 10 dB over: 7.5 limited to 6
    CutCase { -6.0f, -6.0f, 4.0f, 6.0f, 0.375f },     // at the threshold: inside the knee
    CutCase { -4.0f, -6.0f, 4.0f, 6.0f, 1.5f },       // top of the knee meets the slope
    CutCase { -8.0f, -6.0f, 4.0f, 6.0f, 0.0f },       // bottom of the knee
    CutCase { -30.0f, -6.0f, 4.0f, 6.0f, 0.0f },
    CutCase { -2.0f, -6.0f, 0.0f, 6.0f, 3.0f },       // hard knee
    CutCase { -6.0f, -6.0f, 0.0f, 6.0f, 0.0f },
    CutCase { 20.0f, -6.0f, 4.0f, 0.0f, 0.0f },       // amount 0: no cut at all
    CutCase { -5000.0f, -24.0f, 4.0f, 6.0f, 0.0f }));

void fillSine (juce::AudioBuffer<float>& buffer, double frequency, float amplitude, double& phase)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, amplitude * (float) std::sin (phase));
        phase += juce::MathConstants<double>::twoPi * frequency / testRate;
    }
}

struct UnmudFixture : public ::testing::Test
{
    void SetUp() override
    {
        unit.prepare (testRate);
        unit.params.link = 0.0f;
        unit.params.rangeDb = 12.0f;
    }

    /** Runs seconds of a sine and returns the last block's input and output peaks. */
    std::pair<float, float> run (double seconds, float amplitude)
    {
        juce::AudioBuffer<float> buffer (1, blockSize);
        auto inPeak = 0.0f, outPeak = 0.0f;

        // Whole blocks are run, so the time rounds up: 0.5 s is 24000 samples and takes 94 blocks.
        for (int done = 0; done < (int) (seconds * testRate); done += blockSize)
        {
            fillSine (buffer, 120.0, amplitude, phase);
            // process works in place, so the input peak has to be read first. 120 Hz peaks every
            // 200 samples, so a block of 256 contains a full peak.
            inPeak = buffer.getMagnitude (0, 0, blockSize);
            unit.process (buffer);
            outPeak = buffer.getMagnitude (0, 0, blockSize);
        }

        return { inPeak, outPeak };
    }

    AmpCore::Unmud unit;
    double phase = 0.0;
};

TEST_F (UnmudFixture, LoudLowMidIsCutByAtMostSixDb)
{
    unit.params.thresholdDb = -24.0f;
    unit.params.amount = 1.0f;
    const auto [in, out] = run (0.5, 1.0f);

    // The range is 12 dB from SetUp, yet the cut settles at 6.
    EXPECT_NEAR (unit.gainChangeDb, -6.0f, 0.01f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (out / in), -6.0f, 0.5f);
    EXPECT_TRUE (unit.isActive());
}

TEST_F (UnmudFixture, QuietInputWhileOnReportsNoCut)
{
    unit.params.thresholdDb = -6.0f;
    unit.params.amount = 1.0f;
    run (0.3, 0.001f);

    EXPECT_EQ (unit.gainChangeDb, AmpCore::Unmud::noCutDb);
    EXPECT_FALSE (unit.isActive());
}

TEST_F (UnmudFixture, OffAndSettledLeavesTheBlockUntouched)
{
    unit.params.thresholdDb = -24.0f;
    unit.params.amount = 1.0f;
    run (0.3, 1.0f);
    // The first run builds up a cut and the next one gives it time to release; the byte comparison
    // below needs a settled unit.
    unit.params.amount = 0.0f;
    run (0.3, 1.0f);
    ASSERT_FALSE (unit.isActive());

    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::Random random (7);

    for (int i = 0; i < blockSize; ++i)
        buffer.setSample (0, i, random.nextFloat() * 2.0f - 1.0f);

    juce::AudioBuffer<float> original (buffer);
    unit.process (buffer);

    EXPECT_EQ (std::memcmp (buffer.getReadPointer (0), original.getReadPointer (0), sizeof (float) * blockSize), 0);
    EXPECT_EQ (unit.gainChangeDb, AmpCore::Unmud::noCutDb);
}

TEST (Unmud, UnpreparedUnitDoesNothing)
{
    AmpCore::Unmud unit;
    juce::AudioBuffer<float> buffer (1, 32);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    unit.process (buffer);

    EXPECT_FALSE (unit.isActive());
    EXPECT_EQ (buffer.getSample (0, 3), 0.5f);
    EXPECT_EQ (unit.gainChangeDb, AmpCore::Unmud::noCutDb);
}

TEST (Unmud, StaysFiniteAtLowRatesAndRecoversFromNonFiniteInput)
{
    AmpCore::Unmud unit;
    unit.prepare (8000.0);
    unit.params.thresholdDb = -24.0f;
    juce::AudioBuffer<float> buffer (1, 64);

    buffer.clear();
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    unit.process (buffer);

    // 200 blocks are 12800 samples, or 1.6 s at 8000 Hz, for the unit to recover from the NaN. The
    // last block is the one checked.
    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, std::sin ((float) (block * 64 + i) * 0.1f));

        unit.process (buffer);
    }

    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE (std::isfinite (buffer.getSample (0, i)));
}
} // namespace
