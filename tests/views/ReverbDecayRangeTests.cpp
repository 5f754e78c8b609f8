/*
 * Pins the curve between decay seconds and the 0 to 1 parameter value, with 3 s in the middle, for
 * the free functions and for the range object alike.
 */
#include "views/ReverbDecayRange.h"

#include <gtest/gtest.h>

TEST (ReverbDecayRange, MapsThreeSecondsToMidTravel)
{
    struct Case { float seconds, proportion; };
    // The last two rows lie outside 0.1 to 10 seconds and are held at the ends.
    const Case cases[] = { { 3.0f, 0.5f }, { 0.1f, 0.0f }, { 10.0f, 1.0f }, { 0.0f, 0.0f }, { 25.0f, 1.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (reverbDecayToNormalised (c.seconds), c.proportion, 1.0e-5f) << c.seconds;

    EXPECT_NEAR (reverbDecayFromNormalised (0.5f), 3.0f, 1.0e-4f);
    EXPECT_NEAR (reverbDecayFromNormalised (-1.0f), 0.1f, 1.0e-6f);
    EXPECT_NEAR (reverbDecayFromNormalised (2.0f), 10.0f, 1.0e-4f);

    const auto range = makeReverbDecayRange();
    EXPECT_FLOAT_EQ (range.start, 0.1f);
    EXPECT_FLOAT_EQ (range.end, 10.0f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 3.0f, 1.0e-3f);
    EXPECT_NEAR (range.convertTo0to1 (3.0f), 0.5f, 1.0e-5f);
}

// The legal times are 101 even steps of position, not of seconds. Snapping a step's own time must
// leave it unchanged.
TEST (ReverbDecayRange, SnapsToTheSecondsOfTheParametersSteps)
{
    const auto range = makeReverbDecayRange();

    for (int step = 0; step <= 100; ++step)
    {
        const auto seconds = reverbDecayFromNormalised ((float) step / 100.0f);
        EXPECT_FLOAT_EQ (range.snapToLegalValue (seconds), seconds) << step;
    }

    // Between the steps 0.50 (3.00 s) and 0.51 (3.09 s) a time lands on the nearer one.
    EXPECT_NEAR (range.snapToLegalValue (3.03f), 3.0f, 1.0e-4f);
    EXPECT_NEAR (range.snapToLegalValue (3.07f), reverbDecayFromNormalised (0.51f), 1.0e-4f);
}
