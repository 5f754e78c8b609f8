/*
 * Checks when the chorus may be heard and when the output must equal the input bit for bit. Some
 * tests render noise or a sine through the whole engine, changing settings from a callback at
 * block starts; others drive a ChorusRack directly. The direct tests prepare the rack, set its
 * parameters, switch it on and choose its placement before processing. Results are mostly read
 * from the first sample that differs from a saved copy of the input, where the end of the searched
 * range means that nothing differed.
 */
#include "RackTestSupport.h"

#include <gtest/gtest.h>

using namespace racktest;

namespace
{
struct ChorusHarness : RackHarness
{
    ChorusHarness (double rate, int blockSize) : RackHarness (rate, blockSize)
    {
        settings.chorusOn = true;
        settings.chorusMix = 0.5f;
    }
};

// 39 ms rounded to the nearest sample: 1872 at 48 kHz and 1720 at 44.1 kHz, where the exact
// product is 1719.9.
int warmupSamples (double rate)
{
    return (int) std::llround (rate * 0.039);
}

//==============================================================================
struct WarmupCase
{
    double rate;
    int blockSize;
};

class ChorusWarmup : public ::testing::TestWithParam<WarmupCase> {};

TEST_P (ChorusWarmup, OutputStaysTheInputUntilTheUnitsHaveFilled)
{
    const auto& c = GetParam();
    ChorusHarness harness (c.rate, c.blockSize);
    auto buffer = makeNoise ((int) (c.rate * 0.2), 11);
    const auto input = buffer;

    harness.render (buffer);

    const auto warmup = warmupSamples (c.rate);
    // The first block must stay dry as a whole even when it is longer than the warm-up, as with
    // 4096 samples against 1872.
    EXPECT_GE (firstDifference (buffer, input, 0, buffer.getNumSamples()), juce::jmax (warmup, c.blockSize));

    // After the warm-up the wet share fades in over 20 ms.
    const auto heardFrom = warmup + c.blockSize + (int) (c.rate * 0.02) + c.blockSize;
    EXPECT_LT (firstDifference (buffer, input, heardFrom, buffer.getNumSamples()), heardFrom + c.blockSize);
}

INSTANTIATE_TEST_SUITE_P (Rates, ChorusWarmup,
                          ::testing::Values (WarmupCase { 44100.0, 512 }, WarmupCase { 48000.0, 64 },
                                             WarmupCase { 48000.0, 4096 }, WarmupCase { 96000.0, 256 }));

TEST (ChorusTransport, PlaybackStartRunsANewWarmup)
{
    ChorusHarness harness (48000.0, 64);
    // 300 whole blocks of 64, so one block starts exactly here. The equality in the callback would
    // miss a position inside a block.
    constexpr int startAt = 19200;
    auto buffer = makeNoise (startAt + 4800, 3);
    const auto input = buffer;

    harness.render (buffer, [] (int start, AmpCore::EngineSettings& settings)
    {
        // Written for every block, so the flag is true for a single block and cleared again in the
        // next.
        settings.playbackStarted = start == startAt;
    });

    // Makes sure the chorus was audible before the restart; otherwise the dry stretch checked next
    // would prove nothing.
    EXPECT_LT (firstDifference (buffer, input, startAt - 4800, startAt), startAt);
    EXPECT_GE (firstDifference (buffer, input, startAt, buffer.getNumSamples()), startAt + warmupSamples (48000.0));
}

TEST (ChorusSwitchOff, ReturnsToTheInputWithinTheFade)
{
    ChorusHarness harness (48000.0, 64);
    constexpr int offAt = 19200;
    auto buffer = makeNoise (offAt + 4800, 5);
    const auto input = buffer;

    harness.render (buffer, [] (int start, AmpCore::EngineSettings& settings)
    {
        settings.chorusOn = start < offAt;
    });

    // 960 samples are 20 ms at 48 kHz, plus one block of 64 for the end of the fade to take
    // effect.
    const auto dryFrom = offAt + 960 + 64;
    EXPECT_EQ (firstDifference (buffer, input, dryFrom, buffer.getNumSamples()), buffer.getNumSamples());
    EXPECT_FALSE (harness.engine.needsProcessing (harness.settings));
}

//==============================================================================
/** A chorus rack driven directly, warmed up and heard after the post placement. */
struct RunningChorus
{
    RunningChorus()
    {
        chorus.prepare (processSpec);
        chorus.setParameters (0.15f, 0.25f, 0.5f);
        chorus.switchOn();
        chorus.setOn (true);
        chorus.setPost (true);
        // 200 blocks are 12800 samples, about 267 ms, well past the 39 ms warm-up and the 20 ms
        // fade-in. The first of them also applies the placement requested above.
        runBlocks (200);
    }

    /** Processes noise blocks; returns how many separate runs of untouched blocks there were. */
    int runBlocks (int numBlocks, const std::function<void (int)>& beforeBlock = {})
    {
        auto runs = 0;
        auto previousUntouched = false;

        for (int b = 0; b < numBlocks; ++b)
        {
            if (beforeBlock)
                beforeBlock (b);

            // Runs after the callback and before process, so a placement requested for this block
            // can be taken up before its audio is processed.
            chorus.applyPendingPlacement();
            auto buffer = makeBuffer (64);
            fillNoise (buffer, random, 0.5f);
            // A copy from before processing; a block counts as untouched when it comes back
            // bit-identical, which noise makes unlikely by chance.
            const auto input = buffer;
            juce::dsp::AudioBlock<float> block (buffer);
            chorus.process (juce::dsp::ProcessContextReplacing<float> (block));

            const auto untouched = firstDifference (buffer, input, 0, 64) == 64;

            // Counts the start of an untouched stretch, not its blocks. The flag starts false in
            // every call, so a stretch that is already under way at the first block counts as one.
            if (untouched && ! previousUntouched)
                ++runs;

            previousUntouched = untouched;
        }

        return runs;
    }

    juce::dsp::ProcessSpec processSpec { 48000.0, 64, 2 };
    AmpCore::ChorusRack chorus;
    juce::Random random { 13 };
};

struct PlacementCase
{
    // Entry n is sent before block n, and the last entry matches expectedPost.
    std::vector<bool> requests;
    bool expectedPost;
};

class ChorusPlacement : public ::testing::TestWithParam<PlacementCase> {};

// Requests arrive one block apart, all before the 35 ms fade-out has ended.
TEST_P (ChorusPlacement, QuickRequestsSwapOnceToTheLastOne)
{
    const auto& c = GetParam();
    RunningChorus running;
    ASSERT_TRUE (running.chorus.isPost());

    // The 35 ms fade-out lasts 1680 samples, a little over 26 blocks, so even three requests fall
    // inside it. The 300 blocks cover 400 ms, enough for the fade, the swap and a new warm-up.
    const auto silentRuns = running.runBlocks (300, [&] (int block)
    {
        if (block < (int) c.requests.size())
            running.chorus.setPost (c.requests[(size_t) block]);
    });

    // Holds for the pair false, true as well: asking for the old placement again does not call off
    // the fade that has begun, so one dry stretch still follows.
    EXPECT_EQ (silentRuns, 1);
    EXPECT_EQ (running.chorus.isPost(), c.expectedPost);
    EXPECT_EQ (running.runBlocks (10), 0) << "the chorus is heard again after the swap";
}

INSTANTIATE_TEST_SUITE_P (Requests, ChorusPlacement,
                          ::testing::Values (PlacementCase { { false }, false },
                                             PlacementCase { { false, true }, true },
                                             PlacementCase { { false, true, false }, false }));

// With the reverb on, taking the chorus out after it and in before it without the fade would step.
TEST (ChorusPlacement, EngineSwapIsClickFree)
{
    ChorusHarness harness (48000.0, 64);
    harness.settings.reverbOn = true;
    constexpr int changeAt = 24000;
    auto buffer = makeBuffer (changeAt + 12000);
    fillSine (buffer, 48000.0, 110.0, 0.5f);

    harness.render (buffer, [] (int start, AmpCore::EngineSettings& settings)
    {
        settings.chorusPost = start < changeAt;
    });

    // A smooth 110 Hz signal no louder than twice the input never steps further than this.
    const auto smoothLimit = (float) (juce::MathConstants<double>::twoPi * 110.0 / 48000.0);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (largestStep (buffer, ch, changeAt - 4800, buffer.getNumSamples()), smoothLimit);
}

//==============================================================================
TEST (ChorusChannels, OneChannelBlockIsChorused)
{
    const juce::dsp::ProcessSpec processSpec { 48000.0, 256, 2 };
    AmpCore::ChorusRack chorus;
    chorus.prepare (processSpec);
    chorus.setParameters (0.15f, 0.25f, 0.5f);
    chorus.switchOn();
    chorus.setOn (true);
    chorus.setPost (true);

    // 9728 samples are 38 blocks of 256, so the loop below needs no shorter last block. The rack
    // was prepared for two channels but is given one.
    auto buffer = makeNoise (9728, 17, 1);
    const auto input = buffer;

    for (int start = 0; start < buffer.getNumSamples(); start += 256)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto sub = block.getSubBlock ((size_t) start, 256);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (sub));
    }

    ASSERT_TRUE (allFinite (buffer));
    // 4800 samples are 100 ms, past warm-up and fade-in. The chorus must show within the next 100
    // samples.
    EXPECT_LT (firstDifference (buffer, input, 4800, 9728), 4900);
}

TEST (ChorusChannels, NonFiniteInputNeverLeaves)
{
    RunningChorus running;
    auto buffer = makeNoise (64, 19);
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, std::numeric_limits<float>::infinity());

    // The same bad block returns 50 times, 3200 samples in total, so values stored by earlier
    // blocks also get time to come back out of the delay lines.
    for (int b = 0; b < 50; ++b)
    {
        auto copy = buffer;
        juce::dsp::AudioBlock<float> block (copy);
        running.chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
        ASSERT_TRUE (allFinite (copy)) << "block " << b;
    }
}

} // namespace
