/*
 * Checks the delay's echo times, feedback, level, retiming and switch-off, mostly by rendering
 * impulses, noise or sines through the whole engine. Impulse tests send two impulses: the first
 * opens the start gate, and the second is the one measured, placed so that echoes of the first
 * stay out of its window. Tests that change a setting do so from the render callback at a block
 * start and compare the output before and after that point. The mono test drives a DelayRack
 * directly.
 */
#include "RackTestSupport.h"

#include <gtest/gtest.h>

using namespace racktest;

namespace
{
/** The delay alone: no modulation, no stereo spread, no feedback unless a test sets it. */
struct DelayHarness : RackHarness
{
    explicit DelayHarness (double rate = 48000.0) : RackHarness (rate)
    {
        settings.delayOn = true;
        settings.delayMix = 0.5f;
    }
};

// Gives -1 when nothing exceeds the threshold, which cannot be mistaken for a sample position.
int firstAbove (const juce::AudioBuffer<float>& buffer, int channel, int start, float threshold)
{
    for (int k = start; k < buffer.getNumSamples(); ++k)
        if (std::abs (buffer.getSample (channel, k)) > threshold)
            return k;

    return -1;
}

// The strict comparison keeps the earliest of equal peaks. A silent or empty range gives back
// start.
int peakIndex (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    auto best = start;

    for (int k = start; k < end; ++k)
        if (std::abs (buffer.getSample (channel, k)) > std::abs (buffer.getSample (channel, best)))
            best = k;

    return best;
}

//==============================================================================
struct EchoCase
{
    double rate;
    bool sync;
    int division;
    float timeMs;
    float bpm;
    // At 120 bpm a beat lasts 500 ms. Division 5 gives one beat, 22050 samples at 44.1 kHz;
    // division 8 gives half a beat, 12000 at 48 kHz; division 13 gives an eighth of a beat, 3000.
    int expectedSamples;
};

class DelayEchoTiming : public ::testing::TestWithParam<EchoCase> {};

// The first impulse opens the start gate; the echo of the second one is timed.
TEST_P (DelayEchoTiming, EchoLandsExactlyAtTheDelayTime)
{
    const auto& c = GetParam();
    DelayHarness harness (c.rate);
    harness.settings.delaySync = c.sync;
    harness.settings.delayDivision = c.division;
    harness.settings.delayTimeMs = c.timeMs;
    harness.settings.tempoBpm = c.bpm;

    // For a 12000-sample delay the second impulse lands at 25000. The echo of the first, at 12000,
    // is over by then and cannot be taken for the one expected at 37000.
    const auto second = 2 * c.expectedSamples + 1000;
    auto buffer = makeBuffer (second + c.expectedSamples + 200);

    for (int ch = 0; ch < 2; ++ch)
    {
        buffer.setSample (ch, 0, 1.0f);
        buffer.setSample (ch, second, 1.0f);
    }

    harness.render (buffer);

    for (int ch = 0; ch < 2; ++ch)
    {
        // Silence up to the sample before the echo and a clear value on it pin the delay down from
        // both sides: an early echo fails here, a late one fails the next check.
        EXPECT_LT (peak (buffer, ch, second + 1, second + c.expectedSamples), 1.0e-6f) << "channel " << ch;
        EXPECT_GT (std::abs (buffer.getSample (ch, second + c.expectedSamples)), 0.01f) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (Times, DelayEchoTiming,
                          ::testing::Values (EchoCase { 48000.0, false, 5, 250.0f, 120.0f, 12000 },
                                             EchoCase { 48000.0, true, 8, 1000.0f, 120.0f, 12000 },
                                             EchoCase { 44100.0, true, 5, 250.0f, 120.0f, 22050 },
                                             EchoCase { 96000.0, false, 5, 20.0f, 120.0f, 1920 },
                                             EchoCase { 48000.0, true, 13, 250.0f, 120.0f, 3000 }));

//==============================================================================
TEST (DelayStereo, RightEchoIsEightMillisecondsLater)
{
    DelayHarness harness;
    harness.settings.delayStereo = true;
    harness.settings.delayTimeMs = 250.0f;

    const auto second = 30000;
    auto buffer = makeBuffer (second + 12000 + 1000);

    for (int ch = 0; ch < 2; ++ch)
    {
        buffer.setSample (ch, 0, 1.0f);
        buffer.setSample (ch, second, 1.0f);
    }

    harness.render (buffer);

    // The search starts 100 samples after the second impulse, so the dry impulse itself is not
    // found as the peak.
    const auto left = peakIndex (buffer, 0, second + 100, buffer.getNumSamples());
    const auto right = peakIndex (buffer, 1, second + 100, buffer.getNumSamples());
    EXPECT_NEAR (left, second + 12000, 3);
    // 8 ms at 48 kHz are 384 samples.
    EXPECT_NEAR (right - left, 384, 2);
}

//==============================================================================
// A second impulse after the start gate has opened; its repeats are every 960 samples.
juce::AudioBuffer<float> renderRepeats (float feedback, int numRepeats)
{
    DelayHarness harness;
    harness.settings.delayTimeMs = 20.0f;
    harness.settings.delayMix = 1.0f;
    harness.settings.delayFeedback = feedback;

    // Leaves one more delay length after the last repeat, so the window that repeatPeak reads
    // stays inside the buffer.
    auto buffer = makeBuffer (3000 + (numRepeats + 1) * 960);

    for (int ch = 0; ch < 2; ++ch)
    {
        buffer.setSample (ch, 0, 0.05f);
        // 3000 is 120 more than 3 * 960. Repeats of the first impulse would fall 120 samples
        // before those of this one, outside the window read by repeatPeak.
        buffer.setSample (ch, 3000, 0.05f);
    }

    harness.render (buffer);
    return buffer;
}

float repeatPeak (const juce::AudioBuffer<float>& buffer, int repeat)
{
    // Repeat n is centred at 3000 + n * 960. The window reaches further after the centre than
    // before it, leaving room for a repeat that spreads to later samples.
    const auto centre = 3000 + repeat * 960;
    return peak (buffer, 0, centre - 5, centre + 40);
}

TEST (DelayFeedback, FullFeedbackRepeatsDieAway)
{
    const auto buffer = renderRepeats (1.0f, 150);

    ASSERT_TRUE (allFinite (buffer));
    // An audible early repeat is required first, as the two comparisons below say little about
    // near silence.
    EXPECT_GT (repeatPeak (buffer, 2), 0.005f);
    EXPECT_LT (repeatPeak (buffer, 50), repeatPeak (buffer, 2));
    EXPECT_LT (repeatPeak (buffer, 150), 0.2f * repeatPeak (buffer, 2));
}

TEST (DelayFeedback, OverUnityFeedbackIsHeldBelowTheLimiter)
{
    DelayHarness harness;
    harness.settings.delayTimeMs = 100.0f;
    harness.settings.delayMix = 1.0f;
    harness.settings.delayFeedback = 1.5f;

    constexpr int length = 5 * 48000;
    auto buffer = makeBuffer (length);
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 4800; ++k)
            buffer.setSample (ch, k, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    harness.render (buffer);

    ASSERT_TRUE (allFinite (buffer));

    for (int ch = 0; ch < 2; ++ch)
    {
        // The last second starts after about 40 passes through the loop. At a gain of 1.5 a pass,
        // unlimited repeats would have grown more than a million times by then.
        const auto lastSecond = peak (buffer, ch, length - 48000, length);
        EXPECT_LE (lastSecond, 0.999f);
        EXPECT_GT (lastSecond, 0.2f) << "the saturator should hold the repeats, not let them die";
    }
}

//==============================================================================
// 220 Hz fits a whole number of cycles into both note lengths, so the steady output has the
// same level before and after the change and any extra step is the change itself. The changes
// land away from the sine's zero crossings, where cutting the echoes would step the most.
TEST (DelayDivisionChange, SyncedRetimeIsClickFree)
{
    for (const auto changeAt : { 72064, 72128, 72320 })
    {
        DelayHarness harness;
        harness.settings.delaySync = true;
        harness.settings.tempoBpm = 120.0f;
        harness.settings.delayDivision = 5;
        harness.settings.delayFeedback = 0.5f;

        auto buffer = makeBuffer (changeAt + 36000);
        fillSine (buffer, 48000.0, 220.0, 0.5f);

        harness.render (buffer, [changeAt] (int start, AmpCore::EngineSettings& settings)
        {
            // From here on every block asks for half a beat instead of a whole one, so the delay
            // drops from 24000 to 12000 samples.
            if (start >= changeAt)
                settings.delayDivision = 8;
        });

        ASSERT_TRUE (allFinite (buffer));

        for (int ch = 0; ch < 2; ++ch)
        {
            // Each channel is measured against its own largest step in the half second before the
            // change, so no fixed limit has to be derived for the mixed signal.
            const auto steady = largestStep (buffer, ch, changeAt - 24000, changeAt);
            const auto around = largestStep (buffer, ch, changeAt, buffer.getNumSamples());
            EXPECT_LT (around, 1.2f * steady) << "change at " << changeAt << ", channel " << ch;
        }
    }
}

//==============================================================================
TEST (DelayLevel, LevelScalesTheWholeStage)
{
    DelayHarness harness;
    // With no wet share the output is the input times the level, so the gain can be checked sample
    // by sample.
    harness.settings.delayMix = 0.0f;
    harness.settings.delayLevelDb = -12.0f;

    auto buffer = makeBuffer (9600);
    fillSine (buffer, 48000.0, 440.0, 0.5f);
    auto input = buffer;
    harness.render (buffer);

    // -12 dB is 10^(-12 / 20) = 0.25118864. The first 100 ms are left out, so a gain still
    // settling at the start does not count.
    for (int k = 4800; k < 9600; ++k)
        ASSERT_NEAR (buffer.getSample (0, k), input.getSample (0, k) * 0.25118864f, 1.0e-5f);
}

TEST (DelaySwitchOff, ReturnsToTheInputAndStops)
{
    DelayHarness harness;
    // With feedback the repeats would still be sounding after the switch-off, so the exact match
    // below also shows that they are cut.
    harness.settings.delayFeedback = 0.6f;

    constexpr int offAt = 24000;
    auto buffer = makeBuffer (offAt + 4800);
    fillSine (buffer, 48000.0, 330.0, 0.5f);
    const auto input = buffer;

    harness.render (buffer, [] (int start, AmpCore::EngineSettings& settings)
    {
        settings.delayOn = start < offAt;
    });

    // 15 ms fade plus the block that notices the fade has ended.
    const auto dryFrom = offAt + 720 + 128;
    EXPECT_EQ (firstDifference (buffer, input, dryFrom, buffer.getNumSamples()), buffer.getNumSamples());
    // The delay must have changed the output before the switch-off; otherwise a dry ending would
    // prove nothing.
    EXPECT_NE (firstDifference (buffer, input, offAt - 4800, offAt), offAt);
    EXPECT_FALSE (harness.engine.needsProcessing (harness.settings));
}

TEST (DelayMono, OneChannelBlockUsesTheLeftLine)
{
    const auto processSpec = juce::dsp::ProcessSpec { 48000.0, 256, 1 };
    AmpCore::DelayRack delay;
    delay.prepare (processSpec);
    delay.setTargets (20.0f, 0.5f, 0.5f, 1.0f, 0.0f);
    delay.switchOn();
    delay.setOn (true);

    auto buffer = makeBuffer (4800, 1);
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (0, 2400, 1.0f);

    for (int start = 0; start < buffer.getNumSamples(); start += 256)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        // 4800 is not a multiple of 256: the last block has 192 samples, and the smaller length
        // keeps it inside the buffer.
        auto sub = block.getSubBlock ((size_t) start, (size_t) juce::jmin (256, buffer.getNumSamples() - start));
        delay.process (juce::dsp::ProcessContextReplacing<float> (sub), processSpec, false, false);
    }

    ASSERT_TRUE (allFinite (buffer));
    // 20 ms at 48 kHz are 960 samples. The search starts just after the second impulse, so any
    // earlier sound above the threshold would fail this too.
    EXPECT_EQ (firstAbove (buffer, 0, 2401, 0.001f), 2400 + 960);
}

} // namespace
