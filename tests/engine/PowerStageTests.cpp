/*
 * Pins the knob curves of AmpCore::PowerStage and then its supply behaviour over many blocks. The
 * first half calls static design functions with table values, without any audio. The
 * PowerStageBlocks fixture instead pushes sine blocks through the whole stage, discards the sound
 * and reads the supply gain and makeup target, which build up from block to block; loops of run()
 * therefore stand for elapsed time, about 5.3 ms per block.
 */
#include "AmpTestSupport.h"
#include "engine/PowerStage.h"

#include <gtest/gtest.h>

namespace
{

using AmpCore::PowerStage;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

struct MasterCase
{
    float master, inverterDrive7170, powerDrive7170, powerDrive777;
};

class MasterDrives : public ::testing::TestWithParam<MasterCase> {};

TEST_P (MasterDrives, InverterAndPowerDrive)
{
    const auto& c = GetParam();
    EXPECT_NEAR (PowerStage::masterDrive7170 (c.master), c.inverterDrive7170, 1.0e-6f);
    // The flag picks the channel's curve: the power drive rises by 0.5 per knob step with true and
    // by 0.3 with false. The inverter drive is not straight, since it gains just 0.2 up to the
    // middle and 2.3 above it.
    EXPECT_NEAR (PowerStage::powerDrive (c.master, true), c.powerDrive7170, 1.0e-6f);
    EXPECT_NEAR (PowerStage::powerDrive (c.master, false), c.powerDrive777, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Knobs, MasterDrives,
                          ::testing::Values (MasterCase { 0.0f, 1.1f, 1.0f, 1.0f },
                                             MasterCase { 5.0f, 1.3f, 3.5f, 2.5f },
                                             MasterCase { 10.0f, 3.6f, 6.0f, 4.0f }));

struct DepthCase
{
    // blend runs from 0 for EL84 to 1 for 6L6, and sixL6PeakDb is the extra depth gain after
    // scaling by it.
    float blend, hz, gainDb, sixL6PeakDb;
};

class DepthAtTen : public ::testing::TestWithParam<DepthCase> {};

TEST_P (DepthAtTen, El84FullAnd6L6Limited)
{
    const auto& c = GetParam();
    const auto d = PowerStage::depthPeak (10.0f, c.blend);
    EXPECT_NEAR (d.hz, c.hz, 1.0e-4f);
    EXPECT_NEAR (d.gainDb, c.gainDb, 1.0e-5f);
    // sixL6DepthGainDb takes no blend, so the test applies it: 0 dB for pure EL84, the full 11 dB
    // for pure 6L6.
    EXPECT_NEAR (c.blend * PowerStage::sixL6DepthGainDb (10.0f), c.sixL6PeakDb, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Valves, DepthAtTen,
                          ::testing::Values (DepthCase { 0.0f, 123.0f, 12.0f, 0.0f }, DepthCase { 1.0f, 93.0f, 6.0f, 11.0f }));

struct PresenceCase
{
    float presence, blend;
    bool is7170;
    // Values in the order hz, q, gainDb.
    PowerStage::PeakDesign peak, notch;
    float upperDb;
};

class PresenceDesigns : public ::testing::TestWithParam<PresenceCase> {};

TEST_P (PresenceDesigns, PeakNotchAndUpperPresence)
{
    const auto& c = GetParam();
    const auto peak = PowerStage::presencePeak (c.presence, c.blend, c.is7170);
    const auto notch = PowerStage::presenceNotch (c.presence, c.blend);

    EXPECT_NEAR (peak.hz, c.peak.hz, 1.0e-3f);
    EXPECT_NEAR (peak.q, c.peak.q, 1.0e-6f);
    EXPECT_NEAR (peak.gainDb, c.peak.gainDb, 1.0e-5f);
    EXPECT_NEAR (notch.hz, c.notch.hz, 1.0e-3f);
    EXPECT_NEAR (notch.q, c.notch.q, 1.0e-6f);
    EXPECT_NEAR (notch.gainDb, c.notch.gainDb, 1.0e-5f);
    EXPECT_NEAR (PowerStage::upperPresenceGainDb (c.presence), c.upperDb, 1.0e-5f);
}

// The third row checks interpolation: at blend 0.5 the peak sits midway between 5000 and 6750 Hz,
// at 5875, and presence 5 halves the gains, so the notch gets half of the mean of -3 and -5 dB,
// which is -2. Presence 0 flattens the gains but leaves frequency and Q in place.
INSTANTIATE_TEST_SUITE_P (Knobs, PresenceDesigns,
                          ::testing::Values (PresenceCase { 10.0f, 0.0f, true, { 5000.0f, 0.7f, 18.0f }, { 3800.0f, 3.0f, -3.0f }, 2.0f },
                                             PresenceCase { 10.0f, 1.0f, false, { 6750.0f, 0.6f, 16.0f }, { 5500.0f, 5.0f, -5.0f }, 2.0f },
                                             PresenceCase { 5.0f, 0.5f, true, { 5875.0f, 0.65f, 9.0f }, { 4650.0f, 4.0f, -2.0f }, 0.0f },
                                             PresenceCase { 0.0f, 1.0f, true, { 6750.0f, 0.6f, 0.0f }, { 5500.0f, 5.0f, 0.0f }, 0.0f }));

TEST (PowerStageLevelHighPass, CornerFollowsBlockPeak)
{
    // The corner follows the level in decibels, 25 Hz per factor of ten: 40 Hz at 0.01, 65 at 0.1,
    // 90 at 1. Outside that range it is held, which also covers a silent block, where a logarithm
    // of 0 would not be finite.
    EXPECT_FLOAT_EQ (PowerStage::levelHighPassHz (0.0f), 40.0f);
    EXPECT_NEAR (PowerStage::levelHighPassHz (0.01f), 40.0f, 1.0e-3f);
    EXPECT_NEAR (PowerStage::levelHighPassHz (0.1f), 65.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (PowerStage::levelHighPassHz (1.0f), 90.0f);
    EXPECT_FLOAT_EQ (PowerStage::levelHighPassHz (3.0f), 90.0f);
}

struct SupplyCase
{
    float sag, floorDb, depth;
};

class SupplyFloors : public ::testing::TestWithParam<SupplyCase> {};

TEST_P (SupplyFloors, SwitchOffAndOn)
{
    const auto& c = GetParam();
    EXPECT_NEAR (PowerStage::supplyFloorDb (c.sag), c.floorDb, 1.0e-5f);
    EXPECT_NEAR (PowerStage::supplyDepth (c.sag), c.depth, 1.0e-6f);
}

// The floor is a switch while the depth is a tenth of the knob: 0 and 4 share -1.5 dB, 7 and 10
// share -4 dB. The rows don't fix where between 4 and 7 the switch flips.
INSTANTIATE_TEST_SUITE_P (Sag, SupplyFloors,
                          ::testing::Values (SupplyCase { 4.0f, -1.5f, 0.4f }, SupplyCase { 7.0f, -4.0f, 0.7f },
                                             SupplyCase { 0.0f, -1.5f, 0.0f }, SupplyCase { 10.0f, -4.0f, 1.0f }));

TEST (PowerStageSag7170, OffDoesNothingAndOnDipsAtMostThreeDecibels)
{
    for (const auto env : { 0.0f, 0.5f, 2.0f })
        EXPECT_EQ (PowerStage::sag7170Gain (0.0f, env), 1.0f);

    EXPECT_NEAR (PowerStage::sag7170Gain (6.0f, 0.5f), 0.8f, 1.0e-6f);
    // A large envelope runs into the limit of -3 dB, a factor of about 0.708.
    EXPECT_NEAR (PowerStage::sag7170Gain (6.0f, 5.0f), std::pow (10.0f, -3.0f / 20.0f), 1.0e-6f);
}

//==============================================================================
class PowerStageBlocks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        power.prepare (amptest::monoSpec (rate, blockSize), rate);
        // run() passes raw pointers into these vectors, so they need their full block length
        // before the first block.
        envelope.assign (blockSize, 0.0f);
        tight.assign (blockSize, 0.0f);
    }

    /** One block of a sine at the given level; envelope set to that level. */
    void run (const AmpCore::EngineSettings& s, bool is7170, float level)
    {
        auto x = amptest::sine (level, 220.0, blockSize, rate);
        std::fill (envelope.begin(), envelope.end(), level);
        AmpCore::AmpBlockContext context { envelope.data(), tight.data(), 0.0f, false };
        // The valve target comes first, then the three processing steps work in place on the same
        // buffer, each on the result of the one before.
        power.setValveTarget (s.powerAmp6L6);
        power.processInverter (x.data(), blockSize, s, is7170);
        power.processPower (x.data(), blockSize, s, is7170, context, 5.0f);
        power.processAfterValves (x.data(), blockSize, is7170, 5.0f, 5.0f);
    }

    PowerStage power;
    std::vector<float> envelope, tight;
};

TEST_F (PowerStageBlocks, SupplyGainStaysAboveItsFloor)
{
    for (const auto sag : { 4.0f, 7.0f })
    {
        // The stage is shared by both sag values; without the reset the second would start from
        // the supply already pulled down by the first.
        power.reset();
        auto s = amptest::neutralAmp (false);
        s.sagAmount = sag;
        auto lowest = 1.0f;

        for (int b = 0; b < 100; ++b)
        {
            run (s, false, 1.0f);
            lowest = std::min (lowest, power.getSupplyGain());
        }

        const auto floor = std::pow (10.0f, PowerStage::supplyFloorDb (sag) / 20.0f);
        // Proves that the supply sagged at all; a gain stuck at 1 would meet the floor check below
        // without testing it. The floors are about 0.841 for sag 4 and 0.631 for sag 7.
        EXPECT_LT (lowest, 0.999f) << sag;
        EXPECT_GE (lowest, floor - 1.0e-6f) << sag;
    }
}

TEST_F (PowerStageBlocks, QuietBlocksLetTheSupplyRecover)
{
    auto s = amptest::neutralAmp (false);
    s.sagAmount = 7.0f;

    for (int b = 0; b < 50; ++b)
        run (s, false, 1.0f);

    // Taken before the silent blocks, which change the gain. It has to be below 0.9 so that the
    // later return to 1 means a real recovery.
    const auto sagged = power.getSupplyGain();

    for (int b = 0; b < 200; ++b)
        run (s, false, 0.0f);

    // The loud part lasts about 0.27 s and the silence about 1.07 s, which must be enough to come
    // back within 0.0001 of full gain.
    EXPECT_LT (sagged, 0.9f);
    EXPECT_NEAR (power.getSupplyGain(), 1.0f, 1.0e-4f);
}

TEST_F (PowerStageBlocks, SevenSeventyMakeupOnlyWithSag)
{
    auto s = amptest::neutralAmp (true);
    s.sagAmount = 0.0f;

    for (int b = 0; b < 20; ++b)
        run (s, true, 2.0f);

    EXPECT_EQ (power.getMakeupTarget(), 1.0f);

    s.sagAmount = 6.0f;

    for (int b = 0; b < 20; ++b)
        run (s, true, 2.0f);

    EXPECT_GT (power.getMakeupTarget(), 1.2f);
    // The makeup may at most undo the deepest dip of 3 dB, so its ceiling is 1 / 0.708, about
    // 1.41.
    EXPECT_LE (power.getMakeupTarget(), 1.0f / std::pow (10.0f, -3.0f / 20.0f) + 1.0e-5f);
}

} // namespace
