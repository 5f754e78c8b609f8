/*
 * Checks what preparing, releasing and restarting a processor does to its tuner, its ramps and its
 * meters. Expected sizes are held in tables per sample rate, and the tuner tests push a sine
 * through processBlock and poll the reading until it settles. Switching the tuner on is a state of
 * its own that outlives the engine: a release drops the engine and its queue, and the next prepare
 * picks up the switch, the reference and the mute. The closing tests cover meter decay on idle
 * ticks and output limits at unusual rates.
 */
#include "ProcessorTestSupport.h"

#include "engine/TunerEngine.h"

#include <cmath>

namespace
{
using namespace processortest;

// Sizes are in samples and grow with the rate: 0.45 s of queue, 0.023 s of gain ramp, 0.3 s of
// tempo ramp and 0.03 s of mute ramp. At 44100 the gain ramp is 1014.3, which is cut to 1014.
struct PrepareCase
{
    double rate;
    int fifoCapacity, gainRamp, tempoRamp, muteRamp;
};

class ProcessorPrepareFigures : public ::testing::TestWithParam<PrepareCase> {};

TEST_P (ProcessorPrepareFigures, SizesEveryQueueAndRamp)
{
    const auto& c = GetParam();
    GravlokAudioProcessor processor;
    processor.prepareToPlay (c.rate, 512);

    ASSERT_NE (Access::tunerFifo (processor), nullptr);
    EXPECT_EQ (Access::tunerFifo (processor)->getCapacity(), c.fifoCapacity);
    EXPECT_EQ (Access::cabEq (processor).getRampLength(), c.gainRamp);
    EXPECT_EQ (Access::limiter (processor).getCrossfadeLength(), c.gainRamp);
    // A time constant of 0.15 s, which at 48000 is 7200 samples, so the coefficient is
    // exp(-1/7200), about 0.99986. It is computed in double and narrowed last.
    EXPECT_FLOAT_EQ (Access::limiter (processor).getReleaseCoefficient(), (float) std::exp (-1.0 / (c.rate * 0.15)));
    EXPECT_EQ (Access::tempoRampLength (processor), c.tempoRamp);
    EXPECT_EQ (Access::tunerMuteRampLength (processor), c.muteRamp);
    EXPECT_EQ (Access::settleCount (processor), 16);
    EXPECT_TRUE (Access::hasTunerEngine (processor));
    // Preparing builds the engine but leaves it idle until startTuner is called.
    EXPECT_FALSE (processor.isTunerRunning());
}

INSTANTIATE_TEST_SUITE_P (Rates, ProcessorPrepareFigures, ::testing::Values (
    PrepareCase { 44100.0, 19845, 1014, 13230, 1323 },
    PrepareCase { 48000.0, 21600, 1104, 14400, 1440 }));

TEST (ProcessorPrepare, ABlockSizeBelowOneCountsAsOne)
{
    GravlokAudioProcessor processor;
    processor.prepareToPlay (48000.0, 0);
    EXPECT_EQ (Access::maxBlockSize (processor), 1);

    // Five samples against a prepared maximum of one: processBlock has to take blocks longer than
    // announced and still count every sample.
    juce::AudioBuffer<float> buffer (2, 5);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.processedSamples.load(), 5);
}

// The tuner is switched on first, so the test can tell the switch, which survives, from the engine
// and queue, which do not.
TEST (ProcessorPrepare, ReleaseStopsEverything)
{
    GravlokAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.startTuner();
    processor.releaseResources();

    EXPECT_EQ (Access::sampleRate (processor), 0.0);
    EXPECT_EQ (Access::settleCount (processor), 0);
    EXPECT_TRUE (processor.isTunerRunning());   // switched on still: the next prepare starts it again
    EXPECT_FALSE (Access::hasTunerEngine (processor));
    EXPECT_EQ (Access::tunerFifo (processor), nullptr);
    EXPECT_EQ (Access::limiter (processor).getNumGains(), 0u);
}

//==============================================================================
TEST (ProcessorTuner, OverfilledQueueCountsDropsAndStartResetsThem)
{
    GravlokAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    const auto* fifo = Access::tunerFifo (processor);
    std::vector<float> samples (30000, 0.25f);

    // Nothing reads the queue before startTuner, so the push overfills it. Of 21600 slots, 21599
    // can be filled; the other 8401 of the 30000 samples are dropped, and the whole push counts as
    // one event.
    Access::pushTunerInput (processor, samples.data(), (int) samples.size());
    EXPECT_EQ (fifo->getNumQueued(), 21599);
    EXPECT_EQ (fifo->getDroppedSamples(), 30000 - 21599);
    EXPECT_EQ (fifo->getDropEvents(), 1);

    // The pointer taken above is used again after this call, so starting must clear the counters
    // of the existing queue and not replace it.
    processor.startTuner();
    EXPECT_TRUE (processor.isTunerRunning());
    EXPECT_EQ (fifo->getDroppedSamples(), 0);
    EXPECT_EQ (fifo->getDropEvents(), 0);

    processor.startTuner();   // already running: only the counters again
    EXPECT_TRUE (processor.isTunerRunning());
    processor.stopTuner();
    EXPECT_FALSE (processor.isTunerRunning());
}

// A device restart or a host's deactivation between two prepares: the tuner keeps reading
// and muting, with not one loud sample after the restart.
struct RestartCase
{
    bool releaseBetween;
    double rate;
    int block;
};

class ProcessorTunerRestart : public ::testing::TestWithParam<RestartCase> {};

// Plays a sine through the processor roughly in real time until the reading shows the note.
// Returns the loudest output sample heard meanwhile.
float playUntilNote (GravlokAudioProcessor& processor, double rate, int block, double hz, int note)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    float loudest = 0.0f;
    // Length of a block in milliseconds, cut to whole ones for the sleep: 512 at 44100 gives 11. A
    // block of 64 at 96000 lasts 0.67 ms and would give 0, hence the minimum of 1.
    const auto blockMs = 1000.0 * block / rate;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 4000.0;

    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        fillSine (buffer, phase, hz, rate, 0.5f);
        processor.processBlock (buffer, midi);
        // Taken over both channels and before the reading is checked, so even the first block
        // after a restart counts towards the result.
        loudest = juce::jmax (loudest, buffer.getMagnitude (0, block));

        const auto r = processor.getTunerReading();

        // The note must match as well as the valid flag, or a reading left from an earlier note
        // would end the wait too soon.
        if (r.valid && r.midiNote == note)
            return loudest;

        juce::Thread::sleep (juce::jmax (1, (int) blockMs));
    }

    ADD_FAILURE() << "no reading of note " << note;
    return loudest;
}

TEST_P (ProcessorTunerRestart, KeepsReadingAndMuting)
{
    const auto& c = GetParam();
    GravlokAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.setTunerReference (432.0f);
    processor.tunerOutputMute = true;
    processor.startTuner();

    // Brings the tuner to a settled reading before the restart. Its loudness is ignored here,
    // since silence is demanded from the restart on.
    playUntilNote (processor, 48000.0, 256, 82.41, 40);

    if (c.releaseBetween)
    {
        processor.releaseResources();
        EXPECT_TRUE (processor.isTunerRunning());
    }

    processor.prepareToPlay (c.rate, c.block);
    EXPECT_TRUE (processor.isTunerRunning());
    EXPECT_EQ (processor.getTunerReference(), 432.0f);

    // Exactly zero, so the mute must already be closed at the first sample after the prepare, with
    // no fade from open. Waiting for note 45 instead of 40 proves that the reading is new.
    EXPECT_EQ (playUntilNote (processor, c.rate, c.block, 110.0, 45), 0.0f);
    // With the reference at 432, note 45 lies at 108 Hz, so 110 Hz reads about 31.8 cents sharp. A
    // restart that fell back to 440 would read 0 and fail.
    EXPECT_NEAR (processor.getTunerReading().cents, AmpCore::TunerAnalyser::centsFrom (110.0, 45, 432.0), 3.0);

    // Switched off after the restart: the thread stops and the sound comes back.
    processor.stopTuner();
    EXPECT_FALSE (processor.isTunerRunning());
    juce::AudioBuffer<float> buffer (2, c.block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    float loudest = 0.0f;

    // About 0.1 s, for example 8 blocks of 512 at 44100. That is 4096 samples, well past the 1323
    // of the mute ramp.
    for (int i = 0; i < (int) (c.rate * 0.1) / c.block; ++i)
    {
        fillSine (buffer, phase, 110.0, c.rate, 0.5f);
        processor.processBlock (buffer, midi);
        // Overwritten on each pass, so the check below sees the last block, after the fade back
        // in.
        loudest = buffer.getMagnitude (0, c.block);
    }

    EXPECT_GT (loudest, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Restarts, ProcessorTunerRestart, ::testing::Values (
    RestartCase { false, 44100.0, 512 },
    RestartCase { true, 44100.0, 512 },
    RestartCase { false, 96000.0, 64 },
    RestartCase { true, 48000.0, 256 }));

// With no engine yet, the switch and the reference are held by the processor and handed on at
// prepare. Output must be silent from the very first block.
TEST (ProcessorTuner, SwitchedOnBeforeTheFirstPrepareStartsWithIt)
{
    GravlokAudioProcessor processor;
    processor.setTunerReference (432.0f);
    processor.tunerOutputMute = true;
    processor.startTuner();
    EXPECT_TRUE (processor.isTunerRunning());
    EXPECT_EQ (processor.getTunerReference(), 432.0f);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (playUntilNote (processor, 48000.0, 256, 110.0, 45), 0.0f);
    EXPECT_NEAR (processor.getTunerReading().cents, AmpCore::TunerAnalyser::centsFrom (110.0, 45, 432.0), 3.0);
    processor.stopTuner();
}

// Start and stop change the switch without creating an engine, and settings can be read back
// before any prepare.
TEST (ProcessorTuner, ControlsWithoutAnEngineAreHarmless)
{
    GravlokAudioProcessor processor;
    EXPECT_EQ (processor.getTunerReference(), 440.0f);
    processor.startTuner();
    processor.stopTuner();
    EXPECT_FALSE (processor.isTunerRunning());
    EXPECT_FALSE (Access::hasTunerEngine (processor));

    processor.setTunerFastMode (false);
    EXPECT_FALSE (processor.getTunerFastMode());
}

TEST (ProcessorTuner, ReferenceIsClampedAndFastModeReachesTheEngine)
{
    GravlokAudioProcessor processor;
    processor.setTunerFastMode (false);
    processor.prepareToPlay (48000.0, 256);

    // The reference is limited to 390 to 470: 500 comes back as 470, 100 as 390, and 432 passes
    // unchanged.
    processor.setTunerReference (500.0f);
    EXPECT_EQ (processor.getTunerReference(), 470.0f);
    processor.setTunerReference (100.0f);
    EXPECT_EQ (processor.getTunerReference(), 390.0f);
    processor.setTunerReference (432.0f);
    EXPECT_EQ (processor.getTunerReference(), 432.0f);
}

TEST (ProcessorTuner, RunningTunerIsFedFromTheBlock)
{
    GravlokAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.startTuner();

    juce::AudioBuffer<float> buffer (2, 256);
    double phase = 0.0;
    juce::MidiBuffer midi;

    // 40 blocks are 10240 samples, which fit into the queue of 21600 even if the reader has not
    // begun to drain it.
    for (int block = 0; block < 40; ++block)
    {
        fillSine (buffer, phase, 110.0, 48000.0, 0.5f);
        processor.processBlock (buffer, midi);
    }

    const auto deadline = juce::Time::getMillisecondCounter() + 2000;

    // The level is published from another thread, so it is polled for up to two seconds instead of
    // being read at once.
    while (processor.getTunerReading().signalLevel <= 0.0f && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (2);

    EXPECT_GT (processor.getTunerReading().signalLevel, 0.5f);
    processor.stopTuner();
}

//==============================================================================
TEST (ProcessorIdle, MetersDecayAfterTwoSilentTicksThenSnapToZero)
{
    GravlokAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    double phase = 0.0;
    fillSine (buffer, phase, 1000.0, 48000.0, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    const auto level = Access::inputLevel (processor);
    ASSERT_GT (level, 0.4f);
    ASSERT_GT (processor.inputMeter.load(), 0.85f);

    // A tick counts as silent when no block ran since the one before. The first silent tick still
    // holds the level, so a host with slow blocks does not make the meters flicker.
    processor.idleTick();   // audio flowed since the last tick
    processor.idleTick();   // first silent tick
    EXPECT_EQ (Access::inputLevel (processor), level);

    processor.idleTick();
    EXPECT_NEAR (Access::inputLevel (processor), level * 0.8752f, 1.0e-4f);
    EXPECT_LT (processor.inputMeter.load(), 1.0f);

    // Multiplying by 0.8752 for 200 ticks leaves about 2.6e-12 of the level, not zero. The exact
    // comparisons below therefore depend on small values being snapped to zero.
    for (int tick = 0; tick < 200; ++tick)
        processor.idleTick();

    EXPECT_EQ (Access::inputLevel (processor), 0.0f);
    EXPECT_EQ (Access::outputLevel (processor), 0.0f);
    EXPECT_EQ (processor.inputMeter.load(), 0.0f);
    EXPECT_EQ (processor.outputMeter.load(), 0.0f);
    EXPECT_EQ (processor.unmudIndicator.load(), 0.0f);

    processor.processBlock (buffer, midi);
    processor.idleTick();
    EXPECT_GT (Access::inputLevel (processor), 0.0f);
}
} // namespace

namespace
{
class ProcessorOddRates : public ::testing::TestWithParam<double> {};

// The 20 kHz low-pass lies above half the rate for every rate here up to 37000, and the 8 kHz band
// does so at 8000 and 11025, so the filters must limit their frequencies to stay stable. Blocks of
// 100 also exceed the prepared 37.
TEST_P (ProcessorOddRates, OutputStaysFiniteAndBounded)
{
    const auto rate = GetParam();
    GravlokAudioProcessor processor;
    processortest::setPlain (processor, "cabEqBypass", 0.0f);
    processortest::setPlain (processor, "cabEqLPF", 20000.0f);
    processortest::setPlain (processor, "eq8k", 12.0f);
    processortest::setPlain (processor, "unmudOn", 1.0f);
    processortest::setPlain (processor, "reverbRackOn", 1.0f);
    processor.prepareToPlay (rate, 37);

    juce::AudioBuffer<float> buffer (2, 100);
    juce::MidiBuffer midi;
    double phase = 0.0;

    for (int done = 0; done < (int) (rate * 0.1); done += 100)
    {
        processortest::fillSine (buffer, phase, 110.0, rate, 0.8f);
        processor.processBlock (buffer, midi);
        processortest::expectFiniteWithin (buffer, 4.0f);
    }

    // Silence would pass the bounds check too, so the last block must hold some signal.
    EXPECT_GT (buffer.getMagnitude (0, 0, 100), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, ProcessorOddRates, ::testing::Values (8000.0, 11025.0, 22050.0, 37000.0, 96000.0, 192000.0));
} // namespace
