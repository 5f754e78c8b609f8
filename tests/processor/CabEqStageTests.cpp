/*
 * Feeds sines and noise straight into CabEqStage and checks the output level, the ramps between
 * settings and the behaviour at low sample rates. EqRig owns a stage with its targets and passes
 * those targets in with each block, so a test changes rig.targets between two runs and observes
 * the transition. Levels are judged against the sine's amplitude of 0.25, and only the final block
 * of a run is measured.
 */
#include "processor/CabEqStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr int blockSize = 512;

struct EqRig
{
    // Prepares the stage first and then designs its filters at once, so the first block already
    // runs with the given targets and no ramp from other settings.
    explicit EqRig (double rate, CabEqStage::Targets t, bool enabled, int channels = 2)
        : sampleRate (rate), targets (t), numChannels (channels)
    {
        stage.prepare (rate, blockSize, targets, enabled);
        stage.designNow (targets);
    }

    /** Runs seconds of a sine through the stage; returns the last block's output peak. */
    float runSine (double seconds, double frequency)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        auto peak = 0.0f;

        // Whole blocks only, rounded up: 0.1 s at 48 kHz is 4800 samples and runs as 10 blocks, or
        // 5120 samples.
        for (int done = 0; done < (int) (seconds * sampleRate); done += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                    buffer.setSample (ch, i, 0.25f * (float) std::sin (phase));

                phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
            }

            stage.process (buffer, blockSize, numChannels, targets);
            // Overwritten by each block, so the result describes the end of the run on channel 0,
            // after earlier transients.
            peak = buffer.getMagnitude (0, 0, blockSize);
            last.makeCopyOf (buffer);
        }

        return peak;
    }

    double sampleRate;
    CabEqStage::Targets targets;
    int numChannels;
    // Declared before the stage, which takes it in its initialiser; members are built in order of
    // declaration.
    std::atomic<bool> changed { false };
    CabEqStage stage { changed };
    // Carries on between runs, so consecutive calls form one unbroken sine with no click at the
    // join.
    double phase = 0.0;
    juce::AudioBuffer<float> last;
};

CabEqStage::Targets wideOpen()
{
    CabEqStage::Targets t;
    t.highPassHz = 20.0f;
    t.lowPassHz = 20000.0f;
    return t;
}

TEST (CabEqStage, BypassedAndSettledIsBitTransparent)
{
    auto targets = wideOpen();
    // Strong band gains make sure that an unchanged signal is due to the bypass and not to flat
    // settings.
    targets.bandDb = { 6.0f, -6.0f, 12.0f, 0.0f, -12.0f, 3.0f, 0.0f, 9.0f };
    EqRig rig (48000.0, targets, false);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (3);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    const juce::AudioBuffer<float> original (buffer);
    rig.stage.process (buffer, blockSize, 2, rig.targets);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), sizeof (float) * blockSize), 0);
}

struct BandCase
{
    int band;
    float gainDb;
};

class CabEqBand : public ::testing::TestWithParam<BandCase> {};

TEST_P (CabEqBand, BoostsOrCutsAtItsCentre)
{
    const auto& c = GetParam();
    auto targets = wideOpen();
    targets.bandDb[(size_t) c.band] = c.gainDb;
    EqRig rig (48000.0, targets, true, 1);

    const auto peak = rig.runSine (0.3, CabEqStage::bands[(size_t) c.band].centreHz);
    // A gain of 12 dB turns the 0.25 input into a peak of about 0.995; the tolerance leaves room
    // for the high-pass, the low-pass and the sampled peak.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak / 0.25f), c.gainDb, 0.6f);
}

INSTANTIATE_TEST_SUITE_P (Bands, CabEqBand, ::testing::Values (
    BandCase { 1, 12.0f }, BandCase { 4, 12.0f }, BandCase { 4, -12.0f }, BandCase { 6, 6.0f }, BandCase { 3, 0.0f }));

TEST (CabEqStage, BandGainRampsToANewTargetIn23ms)
{
    auto targets = wideOpen();
    EqRig rig (48000.0, targets, true);
    rig.runSine (0.1, 1000.0);

    rig.targets.bandDb[4] = 12.0f;
    // One block is 512 samples, less than half of the 1104-sample ramp, so the gain cannot have
    // arrived yet. The next run is long enough to finish it.
    const auto early = rig.runSine (blockSize / 48000.0, 1000.0);
    const auto late = rig.runSine (0.1, 1000.0);

    EXPECT_LT (juce::Decibels::gainToDecibels (early / 0.25f), 11.0f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (late / 0.25f), 12.0f, 0.6f);
}

TEST (CabEqStage, ARampEndsOnTheFiltersAPrepareAtItsTargetsDesigns)
{
    // Small steps at a ramp's end fall below the redesign steps; the last one must still land.
    auto wanted = wideOpen();
    wanted.highPassHz = 70.0f;
    wanted.lowPassHz = 8500.0f;
    wanted.bandDb = { -1.5f, 0.0f, 0.0f, -2.0f, 0.0f, 0.0f, 1.5f, 0.0f };

    EqRig ramped (48000.0, CabEqStage::Targets(), true);
    ramped.runSine (0.05, 440.0);
    ramped.targets = wanted;
    ramped.runSine (0.1, 440.0);

    EqRig prepared (48000.0, wanted, true);

    // Both rigs start again from a reset stage and phase zero with identical input, so any
    // difference in the samples must come from the filter designs.
    for (auto* rig : { &ramped, &prepared })
    {
        rig->stage.reset();
        rig->phase = 0.0;
        rig->runSine (0.05, 440.0);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (ramped.last.getSample (ch, i), prepared.last.getSample (ch, i)) << ch << ", " << i;
}

TEST (CabEqStage, SwitchingOffCrossfadesToTheDrySignal)
{
    auto targets = wideOpen();
    targets.bandDb[4] = 12.0f;
    EqRig rig (48000.0, targets, true);
    // 23 ms at 48 kHz is 1104 samples.
    EXPECT_EQ (rig.stage.getRampLength(), 1104);

    EXPECT_NEAR (juce::Decibels::gainToDecibels (rig.runSine (0.1, 1000.0) / 0.25f), 12.0f, 0.6f);
    rig.stage.setEnabled (false);
    // After 512 of 1104 samples the boosted signal is still partly mixed in. The following run
    // adds 2560 samples, well past the end of the fade.
    EXPECT_GT (juce::Decibels::gainToDecibels (rig.runSine (blockSize / 48000.0, 1000.0) / 0.25f), 3.0f);
    EXPECT_NEAR (rig.runSine (0.05, 1000.0), 0.25f, 1.0e-3f);
}

TEST (CabEqStage, LowRatesClampCornersBelowNyquist)
{
    // The 20 kHz low-pass corner lies above half of each of these rates, 4 kHz at the lowest.
    for (const auto rate : { 8000.0, 11025.0, 16000.0 })
    {
        auto targets = wideOpen();
        targets.highPassHz = 400.0f;
        targets.bandDb.fill (12.0f);
        EqRig rig (rate, targets, true);
        const auto peak = rig.runSine (0.2, 440.0);

        EXPECT_TRUE (std::isfinite (peak)) << rate;
        // A loose bound that catches a filter running away; it does not check the gain.
        EXPECT_LT (peak, 100.0f) << rate;
    }
}

TEST (CabEqStage, BandQMovesFromFlatTowardsTheSideColumn)
{
    const auto& band = CabEqStage::bands[4];
    EXPECT_FLOAT_EQ (CabEqStage::bandQ (band, 0.0f), 0.6f);
    EXPECT_FLOAT_EQ (CabEqStage::bandQ (band, 12.0f), 0.85f);
    EXPECT_FLOAT_EQ (CabEqStage::bandQ (band, -12.0f), 1.25f);
    // 6 dB is half of the full 12, so the Q goes halfway from 0.6 to 0.85. Beyond 12 dB it stops
    // moving, so -30 gives the same as -12.
    EXPECT_FLOAT_EQ (CabEqStage::bandQ (band, 6.0f), 0.725f);
    EXPECT_FLOAT_EQ (CabEqStage::bandQ (band, -30.0f), 1.25f);
}
} // namespace
