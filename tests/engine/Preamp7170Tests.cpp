/*
 * Checks how the tight and bright switches reshape AmpCore::Preamp7170. Drives, gains and filter
 * corners are tested through static functions, while the effect of switching a stage in or out is
 * tested by rendering the same signal twice and comparing the results exactly. That comparison
 * depends on renderPreamp() being repeatable: it builds a new preamp, tone stack and signal source
 * with a fixed seed on every call.
 */
#include "AmpTestSupport.h"
#include "engine/Preamp7170.h"

#include <gtest/gtest.h>

namespace
{

using AmpCore::Preamp7170;

constexpr double rate = 48000.0;
constexpr int blockSize = 128;

struct StageCard
{
    float s1, s2, s3;
};

class TightOverridesDrives : public ::testing::TestWithParam<StageCard> {};

TEST_P (TightOverridesDrives, WhateverTheStageCardSays)
{
    AmpCore::EngineSettings::Stage stage;
    stage.s1 = GetParam().s1;
    stage.s2 = GetParam().s2;
    stage.s3 = GetParam().s3;

    // At tight 1 the result is the fixed set 1.3, 1.6 and 2.3 and the card has no influence; at
    // tight 0 the card comes through unchanged.
    const auto tight = Preamp7170::stageDrives (stage, 1.0f);
    EXPECT_FLOAT_EQ (tight.s1, 1.3f);
    EXPECT_FLOAT_EQ (tight.s2, 1.6f);
    EXPECT_FLOAT_EQ (tight.s3, 2.3f);

    const auto loose = Preamp7170::stageDrives (stage, 0.0f);
    EXPECT_FLOAT_EQ (loose.s1, stage.s1);
    EXPECT_FLOAT_EQ (loose.s2, stage.s2);
    EXPECT_FLOAT_EQ (loose.s3, stage.s3);
}

// The cards lie both below and above the fixed values, so tight has to raise some drives (0.5 to
// 1.3) and lower others (5.0 to 1.3).
INSTANTIATE_TEST_SUITE_P (Cards, TightOverridesDrives,
                          ::testing::Values (StageCard { 2.3f, 1.3f, 2.0f }, StageCard { 0.5f, 0.5f, 0.5f },
                                             StageCard { 5.0f, 5.0f, 5.0f }, StageCard { 4.0f, 0.7f, 3.3f }));

TEST (Preamp7170Tight, StageGainsDropByFifteenPercent)
{
    EXPECT_FLOAT_EQ (Preamp7170::stageGain (10.0f, 1.0f), 8.5f);
    EXPECT_FLOAT_EQ (Preamp7170::stageGain (10.0f, 0.0f), 10.0f);
}

struct HighPassCase
{
    bool channel7170, tight;
    // setHz is the corner asked for in the settings, expectedHz the one left after the tight
    // override and the limits.
    float setHz;
    double sampleRate;
    float expectedHz;
};

class HighPassAfterS1 : public ::testing::TestWithParam<HighPassCase> {};

TEST_P (HighPassAfterS1, CornerFollowsTightAndRate)
{
    const auto& c = GetParam();
    AmpCore::EngineSettings s;
    s.channel7170 = c.channel7170;
    s.ampTight = c.tight;
    s.preampHighPassHz = c.setHz;
    EXPECT_FLOAT_EQ (Preamp7170::highPassAfterS1Hz (s, c.sampleRate), c.expectedHz);
}

// Tight forces 215 Hz, but just with channel7170 set; otherwise the setting of 130 stays. The last
// two rows test the limits: 0.45 times the sample rate, 3600 Hz at 8000, and a minimum of 10 Hz.
INSTANTIATE_TEST_SUITE_P (Cases, HighPassAfterS1,
                          ::testing::Values (HighPassCase { true, true, 150.0f, rate, 215.0f },
                                             HighPassCase { true, false, 150.0f, rate, 150.0f },
                                             HighPassCase { false, true, 130.0f, rate, 130.0f },
                                             HighPassCase { true, false, 20000.0f, 8000.0, 3600.0f },
                                             HighPassCase { true, false, 2.0f, rate, 10.0f }));

TEST (Preamp7170Filters, LowPassAfterS1IsLimited)
{
    AmpCore::EngineSettings s;
    s.preampLowPassHz = 20000.0f;
    // Two upper limits apply and the lower one wins: 18000 Hz at 48 kHz, where 0.45 times the rate
    // would allow 21600, and 14400 Hz at 32 kHz.
    EXPECT_FLOAT_EQ (Preamp7170::lowPassAfterS1Hz (s, 48000.0), 18000.0f);
    EXPECT_FLOAT_EQ (Preamp7170::lowPassAfterS1Hz (s, 32000.0), 14400.0f);
    s.preampLowPassHz = 5.0f;
    EXPECT_FLOAT_EQ (Preamp7170::lowPassAfterS1Hz (s, 48000.0), 10.0f);
}

//==============================================================================
/** Runs one preamp over a plucked signal with a fixed tight value and returns the output. */
std::vector<float> renderPreamp (const AmpCore::EngineSettings& s, float tightValue)
{
    Preamp7170 preamp;
    AmpCore::ToneStack7170 stack;
    AmpCore::ToneKnobs tone;
    preamp.prepare (amptest::monoSpec (rate, blockSize));
    stack.prepare (rate);
    // Follows prepare(), which supplies the sample rate the filters are designed for.
    preamp.updateFilters (s);

    for (auto* knob : { &tone.bass, &tone.mid, &tone.treble })
        knob->setCurrentAndTargetValue (5.0f);

    amptest::GuitarSignal guitar (rate, 7);
    std::vector<float> out, envelope (blockSize, 0.3f), tight (blockSize, tightValue);
    // The context points into the two vectors, which therefore must keep their size while the loop
    // runs.
    AmpCore::AmpBlockContext context { envelope.data(), tight.data(), 2.4f * s.ampBloom, false };

    // 40 blocks of 128 samples, about 107 ms, processed in place and appended to the output.
    for (int b = 0; b < 40; ++b)
    {
        float x[blockSize];

        for (auto& v : x)
            v = guitar.next();

        preamp.process (x, blockSize, s, context, tone, stack);
        out.insert (out.end(), x, x + blockSize);
    }

    return out;
}

struct S4Case
{
    float tight;
    bool expectIdentical;
};

class TightBypassesS4 : public ::testing::TestWithParam<S4Case> {};

TEST_P (TightBypassesS4, OutputIndependentOfS4Switch)
{
    auto s = amptest::neutralAmp (true);
    s.stage.s4Sat = 7.0f;
    s.stage.s4StageOn = true;
    const auto withS4 = renderPreamp (s, GetParam().tight);
    s.stage.s4StageOn = false;
    const auto withoutS4 = renderPreamp (s, GetParam().tight);

    // Both directions matter: at tight 1 the switch must change nothing, and at tight 0 it must
    // change something, which shows that the setting reaches the sound at all.
    EXPECT_EQ (withS4 == withoutS4, GetParam().expectIdentical);
}

INSTANTIATE_TEST_SUITE_P (Tight, TightBypassesS4, ::testing::Values (S4Case { 1.0f, true }, S4Case { 0.0f, false }));

struct S0Case
{
    bool bright;
    bool expectIdentical;
};

class BrightEnablesS0 : public ::testing::TestWithParam<S0Case> {};

TEST_P (BrightEnablesS0, S0GainMattersOnlyWithBright)
{
    auto s = amptest::neutralAmp (true);
    s.ampBright = GetParam().bright;
    // The two extremes, 0 and 100, make a difference certain to show if the gain is used; without
    // bright the renders must still match bit for bit.
    s.stage.s0Gain = 0.0f;
    const auto low = renderPreamp (s, 0.0f);
    s.stage.s0Gain = 100.0f;
    const auto high = renderPreamp (s, 0.0f);

    EXPECT_EQ (low == high, GetParam().expectIdentical);
}

INSTANTIATE_TEST_SUITE_P (Bright, BrightEnablesS0, ::testing::Values (S0Case { false, true }, S0Case { true, false }));

} // namespace
