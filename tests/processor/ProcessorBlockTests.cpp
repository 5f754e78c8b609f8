/*
 * Drives the processor's block callback with long, empty, released and corrupted blocks and checks
 * what it counts, consumes and outputs. Most tests share a fixture that prepares the processor and
 * feeds it sine blocks, while Access reads or sets internal state the public interface does not
 * give. The indicator cases build their own processor and call the update directly, without audio.
 */
#include "ProcessorTestSupport.h"

#include <limits>

namespace
{
using namespace processortest;

constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

// GoogleTest builds a new fixture for each test, so every test starts with a freshly prepared
// processor and its counters at their starting values. The aliases below only give the same
// fixture different suite names.
struct PreparedProcessor : public ::testing::Test
{
    void SetUp() override { processor.prepareToPlay (testRate, testBlock); }

    void run (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    /** Runs blocks of a 440 Hz sine for the given time; returns the last block. */
    juce::AudioBuffer<float> runSine (double seconds, float amplitude, int blockLength = testBlock)
    {
        juce::AudioBuffer<float> buffer (2, blockLength);

        // Runs whole blocks, so the time is rounded up: 0.5 s is 24000 samples and takes 47 blocks
        // of 512. The time must be above zero, or the returned buffer is never filled.
        for (int done = 0; done < (int) (seconds * testRate); done += blockLength)
        {
            fillSine (buffer, phase, 440.0, testRate, amplitude);
            run (buffer);
        }

        return buffer;
    }

    GravlokAudioProcessor processor;
    // Kept in the fixture rather than in runSine, so that separate calls share one phase.
    double phase = 0.0;
};

//==============================================================================
using ProcessorSubBlocks = PreparedProcessor;

TEST_F (ProcessorSubBlocks, OnlyTheFirstPieceOfALongBlockTakesTheFlags)
{
    ASSERT_EQ (Access::settleCount (processor), 16);
    setPlain (processor, "gateThreshold", -50.0f);
    ASSERT_TRUE (Access::flags (processor)[0]);

    // Three times the prepared block size, so the processor has to work through it in pieces.
    juce::AudioBuffer<float> buffer (2, 3 * testBlock);
    buffer.clear();
    run (buffer);

    EXPECT_FALSE (Access::flags (processor)[0]);
    EXPECT_EQ (Access::settleCount (processor), 15);   // one host block, one settle count
    EXPECT_EQ (processor.processedSamples.load(), 3 * testBlock);

    // A length that is no multiple of the prepared size leaves a last piece of 7 samples, which
    // must be counted too: 1536 + 1031 = 2567.
    juce::AudioBuffer<float> odd (2, 2 * testBlock + 7);
    odd.clear();
    run (odd);
    EXPECT_EQ (Access::settleCount (processor), 14);
    EXPECT_EQ (processor.processedSamples.load(), 5 * testBlock + 7);
}

TEST_F (ProcessorSubBlocks, AZeroLengthBlockTakesNothing)
{
    setPlain (processor, "safeMode", 1.0f);
    juce::AudioBuffer<float> empty (2, 0);
    run (empty);

    // The flag has to stay raised, so that the next block with samples in it still picks up the
    // change.
    EXPECT_TRUE (Access::flags (processor)[0]);
    EXPECT_EQ (Access::settleCount (processor), 16);
    EXPECT_EQ (processor.processedSamples.load(), 0);
}

TEST_F (ProcessorSubBlocks, TempoRampAdvancesOncePerHostBlockByItsLength)
{
    RollingPlayHead playHead;
    processor.setPlayHead (&playHead);
    setPlain (processor, "delayRackSync", 1.0f);
    setPlain (processor, "delayRackOn", 1.0f);
    EXPECT_EQ (Access::tempoRampLength (processor), 14400);

    juce::AudioBuffer<float> buffer (2, 3 * testBlock);
    buffer.clear();
    run (buffer);
    // The block uses the tempo one step into a 14400-sample ramp that falls 30 BPM from 120.
    // Taking a step for each 512-sample piece would leave a lower value here.
    EXPECT_NEAR (Access::settings (processor).tempoBpm, 120.0f - 30.0f / 14400.0f, 1.0e-3f);
    EXPECT_TRUE (Access::settings (processor).hostPlaying);

    buffer.clear();
    run (buffer);
    // One step plus the 1536 samples of the first host block makes 1537, so about 116.80 BPM.
    EXPECT_NEAR (Access::settings (processor).tempoBpm, 120.0f - 30.0f * 1537.0f / 14400.0f, 1.0e-3f);
    // The play head is a local and is destroyed before the fixture's processor, which must not
    // keep a pointer to it.
    processor.setPlayHead (nullptr);
}

TEST_F (ProcessorSubBlocks, ReleasedProcessorSilencesAndCountsNothing)
{
    processor.releaseResources();
    juce::AudioBuffer<float> buffer (2, 256);
    fillSine (buffer, phase, 440.0, testRate, 0.5f);
    run (buffer);

    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_EQ (processor.processedSamples.load(), 0);
    EXPECT_EQ (Access::settleCount (processor), 0);
}

//==============================================================================
TEST (ProcessorSanitiser, ReplacesGarbageAndClampsTheRest)
{
    const float in[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1.0e30f, 33.0f, 31.0f, -5.0f, 0.5f };
    // 33 is replaced by silence while 31 is clamped to 4, so the border between garbage and merely
    // loud lies between them. Infinities count as garbage and are not clamped.
    const float expected[] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f, -4.0f, 0.5f };
    juce::AudioBuffer<float> buffer (1, 8);
    buffer.copyFrom (0, 0, in, 8);
    Access::sanitise (buffer, 1, 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (buffer.getSample (0, i), expected[i]) << i;
}

using ProcessorOutput = PreparedProcessor;

TEST_F (ProcessorOutput, GarbageInputNeverLeavesTheProcessor)
{
    const float garbage[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };
    juce::AudioBuffer<float> buffer (2, testBlock);

    for (int block = 0; block < 40; ++block)
    {
        fillSine (buffer, phase, 440.0, testRate, 0.5f);

        // The step of 37 is odd and no multiple of 5, so the bad samples alternate between the
        // channels and go through all five values, about 14 to a block.
        for (int i = block % 7; i < testBlock; i += 37)
            buffer.setSample (i % 2, i, garbage[(size_t) (i + block) % 5]);

        run (buffer);
        expectFiniteWithin (buffer, 4.0f);
    }

    // It recovers once the input is clean again.
    const auto clean = runSine (0.5, 0.5f);
    expectFiniteWithin (clean, 4.0f);
}

TEST_F (ProcessorOutput, LimiterHoldsTheCeilingOnceSettled)
{
    setPlain (processor, "safeMode", 1.0f);
    setPlain (processor, "inputGain", 30.0f);
    setPlain (processor, "outputGain", 30.0f);
    // Gives the limiter 0.2 s to settle; this stretch is not checked.
    runSine (0.2, 1.0f);

    for (int block = 0; block < 20; ++block)
    {
        // runSine returns only its last block, so it is asked for one block at a time to have
        // every block checked.
        const auto out = runSine (testBlock / testRate, 1.0f);

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_LE (out.getMagnitude (ch, 0, testBlock), Limiter::clipLevel);
    }
}

TEST_F (ProcessorOutput, TunerMuteFadesToSilenceAndBack)
{
    EXPECT_EQ (Access::tunerMuteRampLength (processor), 1440);
    setPlain (processor, "tabBypassAmp", 1.0f);
    processor.startTuner();
    processor.tunerOutputMute = true;

    // Three blocks of 480 samples cover the 1440-sample fade exactly, so the next block must be
    // exactly zero.
    runSine (0.03, 0.5f, 480);
    const auto muted = runSine (0.01, 0.5f, 480);
    EXPECT_EQ (muted.getMagnitude (0, 0, 480), 0.0f);
    EXPECT_EQ (muted.getMagnitude (1, 0, 480), 0.0f);

    processor.stopTuner();
    // One block longer than the fade. The mute flag is not cleared here, so the returning sound
    // shows that stopTuner is enough to end the mute.
    runSine (0.04, 0.5f, 480);
    EXPECT_GT (runSine (0.01, 0.5f, 480).getMagnitude (0, 0, 480), 0.05f);
}

//==============================================================================
struct IndicatorCase
{
    bool unmudOn, dual;
    float unit0Db, unit1Db, expected;
};

class UnmudIndicator : public ::testing::TestWithParam<IndicatorCase> {};

TEST_P (UnmudIndicator, SettlesOnTheDeepestCut)
{
    const auto& c = GetParam();
    GravlokAudioProcessor processor;
    processor.prepareToPlay (testRate, 480);
    Access::setUnmudReport (processor, 0, c.unit0Db);
    Access::setUnmudReport (processor, 1, c.unit1Db);

    // 200 blocks of 480 samples are two seconds, enough for the indicator to settle on its final
    // value.
    for (int block = 0; block < 200; ++block)
        Access::updateUnmudIndicator (processor, 480, c.unmudOn, c.dual);

    EXPECT_NEAR (processor.unmudIndicator.load(), c.expected, 1.0e-3f);
}

// Cuts up to 0.5 dB read 0; beyond that the reading jumps to 0.55 and rises to 1.0 at 6 dB, so -3
// dB gives about 0.755. A report of -1000 or NaN counts as no cut, and unit 1 matters only when
// dual is set.
INSTANTIATE_TEST_SUITE_P (Table, UnmudIndicator, ::testing::Values (
    IndicatorCase { false, false, -3.0f, -3.0f, 0.0f },
    IndicatorCase { true, false, -1000.0f, -1000.0f, 0.0f },
    IndicatorCase { true, false, -0.5f, -1000.0f, 0.0f },
    IndicatorCase { true, false, -0.6f, -1000.0f, 0.1f * 0.45f / 5.5f + 0.55f },
    IndicatorCase { true, false, -3.0f, -1000.0f, 2.5f * 0.45f / 5.5f + 0.55f },
    IndicatorCase { true, false, -6.0f, -1000.0f, 5.5f * 0.45f / 5.5f + 0.55f },
    IndicatorCase { true, true, -1000.0f, -3.0f, 2.5f * 0.45f / 5.5f + 0.55f },
    IndicatorCase { true, false, std::numeric_limits<float>::quiet_NaN(), -3.0f, 0.0f }));
} // namespace
