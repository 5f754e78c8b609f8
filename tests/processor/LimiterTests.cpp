/*
 * Checks the limiter's prepared figures, its settled on and off states, the crossfade between them
 * and its handling of non-finite samples. Most tests follow the same order: prepare, startAt to
 * settle in one state without a fade, then process blocks with the wanted state as the last
 * argument. The final test calls the per-channel routine directly with its own gain.
 */
#include "processor/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double testRate = 48000.0;
constexpr int blockSize = 256;

// Writes the same 220 Hz sine to each channel. The caller keeps the phase, so successive blocks
// join without a jump.
void fillSine (juce::AudioBuffer<float>& buffer, float amplitude, double& phase)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, amplitude * (float) std::sin (phase));

        phase += juce::MathConstants<double>::twoPi * 220.0 / testRate;
    }
}

TEST (Limiter, PreparedFigures)
{
    Limiter limiter;
    limiter.prepare (48000.0, 512, 2);
    // 7200 samples are 0.15 s at 48 kHz, the release's time constant.
    EXPECT_FLOAT_EQ (limiter.getReleaseCoefficient(), (float) std::exp (-1.0 / 7200.0));
    // 23 ms at 48 kHz is 1104 samples; at 44.1 kHz it is 1014.3, kept as the whole number 1014.
    EXPECT_EQ (limiter.getCrossfadeLength(), 1104);
    EXPECT_EQ (limiter.getNumGains(), 2u);

    limiter.prepare (44100.0, 512, 1);
    EXPECT_EQ (limiter.getCrossfadeLength(), 1014);
    // Preparing for one channel still leaves two gains.
    EXPECT_EQ (limiter.getNumGains(), 2u);
}

TEST (Limiter, HoldsTheCeilingWhenOnAndSettled)
{
    Limiter limiter;
    limiter.prepare (testRate, blockSize, 2);
    limiter.startAt (true);
    juce::AudioBuffer<float> buffer (2, blockSize);
    double phase = 0.0;

    for (int block = 0; block < 50; ++block)
    {
        // Jumping between 3 and 40 makes the gain fall afresh at each loud block. A 220 Hz cycle
        // lasts about 218 samples, so each block of 256 holds a full one.
        fillSine (buffer, block % 2 == 0 ? 3.0f : 40.0f, phase);
        limiter.process (buffer, 2, blockSize, true);

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_LE (buffer.getMagnitude (ch, 0, blockSize), Limiter::clipLevel);
    }
}

TEST (Limiter, OffAndSettledLeavesTheSignalAlone)
{
    Limiter limiter;
    limiter.prepare (testRate, blockSize, 2);
    limiter.startAt (false);
    juce::AudioBuffer<float> buffer (2, blockSize);
    double phase = 0.0;
    fillSine (buffer, 2.0f, phase);
    const juce::AudioBuffer<float> original (buffer);

    limiter.process (buffer, 2, blockSize, false);
    // Compares bytes, so even a rounding error from a gain of almost 1 would fail.
    EXPECT_EQ (std::memcmp (buffer.getReadPointer (1), original.getReadPointer (1), sizeof (float) * blockSize), 0);
}

TEST (Limiter, SwitchingOnCrossfadesOver23ms)
{
    Limiter limiter;
    limiter.prepare (testRate, blockSize, 1);
    limiter.startAt (false);
    juce::AudioBuffer<float> buffer (1, blockSize);
    buffer.clear();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 2.0f, blockSize);

    limiter.process (buffer, 1, blockSize, true);
    // Halfway into the first block the crossfade has only just begun.
    EXPECT_GT (buffer.getSample (0, 10), 1.9f);
    EXPECT_LT (buffer.getSample (0, blockSize - 1), 2.0f);

    // With the first block this makes 6 x 256 = 1536 samples. The last block starts at sample
    // 1280, past the 1104 of the crossfade, so all of it must be fully limited.
    for (int block = 0; block < 5; ++block)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 2.0f, blockSize);
        limiter.process (buffer, 1, blockSize, true);
    }

    EXPECT_LE (buffer.getMagnitude (0, 0, blockSize), Limiter::clipLevel);
}

TEST (Limiter, NonFiniteSamplesBecomeSilenceAndResetTheGain)
{
    float samples[] = { 10.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.5f };
    auto gain = 1.0f;
    // The 10.0 pulls the gain far down, and at a release of 0.99 it would still be low two samples
    // later. The 0.5 comes through unchanged only because a non-finite sample sets the gain back
    // to 1.
    Limiter::limitChannel (samples, 4, gain, 0.99f);

    EXPECT_NEAR (samples[0], Limiter::ceiling, 1.0e-6f);
    EXPECT_EQ (samples[1], 0.0f);
    EXPECT_EQ (samples[2], 0.0f);
    EXPECT_EQ (samples[3], 0.5f);   // the gain restarted at 1
}
} // namespace
