/*
 * Drives the channel engine with sines and seeded noise and checks the result against a reference,
 * either a second engine with another history or block size, or the pedal stages run on their own.
 * Engine and PedalChain own their settings and carry filter and fade state from one run to the
 * next. A test therefore settles both sides on the same signal, changes a setting and compares the
 * next stretch. Many comparisons are bit-exact, so both sides must have seen the same samples.
 * Other tests check finite output, allocations and the floating-point mode.
 */
#include "engine/ChannelEngine.h"
#include "ChannelTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <memory>

#if JUCE_INTEL
 #include <xmmintrin.h>
#endif

using namespace channeltest;

namespace
{

constexpr int fadeLength = 1440;    // 30 ms at 48 kHz

struct Engine
{
    // prepare comes before the first settings update, and both get the same sample rate. The
    // engine member already exists here because its default initialiser runs before this body.
    explicit Engine (const AmpCore::EngineSettings& s, double sampleRate = rate, int maximumBlock = blockSize)
        : settings (s)
    {
        engine->prepare (monoSpec (sampleRate, maximumBlock));
        engine->updateFromSettings (settings, sampleRate);
    }

    // Works on its own copy of the signal, so a test can feed the same input to a reference.
    // Nothing is reset between calls: two runs in a row act as one continuous stream. It does not
    // call refresh.
    std::vector<float> run (std::vector<float> signal, int size = blockSize)
    {
        inBlocks (signal, size, [this] (float* x, int n) { process (x, n); });
        return signal;
    }

    // The block uses the address of the samples parameter as its one-entry channel list, so it
    // must not outlive this call. The current settings go in with every block, which lets a test
    // change a field between calls without a refresh.
    void process (float* samples, int numSamples)
    {
        juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) numSamples);
        engine->process (juce::dsp::ProcessContextReplacing<float> (block), settings);
    }

    // An engine built at another rate than 48 kHz must be given that rate here too, as the default
    // would update it for the wrong one.
    void refresh (double sampleRate = rate)   { engine->updateFromSettings (settings, sampleRate); }

    AmpCore::EngineSettings settings;
    std::unique_ptr<AmpCore::ChannelEngine> engine = std::make_unique<AmpCore::ChannelEngine>();
};

/** The stages in front of the amplifier, run on their own in the engine's order. */
struct PedalChain
{
    // The settings are copied, so later changes to the engine's settings do not reach the chain.
    // No update call is made for vira, whose settings arrive with process.
    explicit PedalChain (const AmpCore::EngineSettings& s) : settings (s)
    {
        input.prepare (monoSpec());
        gate.prepare (rate);
        vira.prepare (monoSpec());
        radid.prepare (monoSpec());
        ziz.prepare (monoSpec());
        input.updateFromSettings (s, rate);
        gate.updateFromSettings (s, rate);
        radid.updateFromSettings (s, rate);
        ziz.updateFromSettings (s, rate);
    }

    // Matches a reset of the engine followed by a refresh, in that order. radid and ziz are reset
    // without a new update, so the caller keeps the pedals switched off.
    void resetAndRefresh()
    {
        input.reset();
        gate.reset();
        vira.reset();
        radid.reset();
        ziz.reset();
        input.updateFromSettings (settings, rate);
        gate.updateFromSettings (settings, rate);
    }

    std::vector<float> run (std::vector<float> signal)
    {
        // Denormal handling can change the last bits of a decaying filter tail. The chain runs
        // outside the engine, so it sets the mode itself to stay comparable bit for bit.
        const juce::ScopedNoDenormals noDenormals;

        inBlocks (signal, blockSize, [this] (float* x, int n)
        {
            input.process (x, n, settings, settings.channel7170);
            gate.process (x, n, settings);
            vira.process (x, n, settings);
            radid.process (x, n, settings);
            ziz.process (x, n, settings);
        });

        return signal;
    }

    AmpCore::EngineSettings settings;
    AmpCore::InputStage input;
    AmpCore::NoiseGate gate;
    AmpCore::ViraCompressor vira;
    AmpCore::RadidOverdrive radid;
    AmpCore::ZizBooster ziz;
};

// Starts from plainSettings, so the amplifier is still bypassed; tests that want it set bypassAmp
// to false afterwards.
AmpCore::EngineSettings allPedalsOn()
{
    auto s = plainSettings();
    s.inputGainDb = 6.0f;
    s.gateThresholdDb = -40.0f;
    s.compressorOn = s.overdriveOn = s.boosterOn = true;
    s.boosterAmount = 0.5f;
    s.boosterDriveDb = 18.0f;
    return s;
}

// Copies the half-open range from..to. There is no bounds check, so both ends must lie inside the
// signal.
std::vector<float> slice (const std::vector<float>& signal, int from, int to)
{
    return { signal.begin() + from, signal.begin() + to };
}

} // namespace

//==============================================================================
struct SwitchCase
{
    int blockSize;
};

class ChannelSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P (ChannelSwitch, FadesOutChangesInSilenceAndFadesIn)
{
    const auto size = GetParam().blockSize;
    // 9600 samples hold exactly 200 cycles of 1 kHz, so the input that follows starts at phase
    // zero without a jump.
    const auto settle = sine (0.5f, 1000.0, 9600);
    const auto input = sine (0.5f, 1000.0, 4800);

    // stay777 and stay7170 supply the old and the new channel without a fade. The switched engine
    // is compared with one before the change and with the other after it.
    Engine switched (plainSettings()), stay777 (plainSettings());
    auto to7170 = plainSettings();
    to7170.channel7170 = true;
    Engine stay7170 (to7170);

    for (auto* e : { &switched, &stay777, &stay7170 })
        e->run (settle, size);

    switched.settings.channel7170 = true;
    switched.refresh();
    const auto output = switched.run (input, size);
    const auto old = stay777.run (input, size);
    const auto fresh = stay7170.run (input, size);

    // Out over 30 ms on the old channel.
    for (int i = 0; i < fadeLength - 1; ++i)
        ASSERT_NEAR (output[(size_t) i], old[(size_t) i] * (1.0f - (float) (i + 1) / fadeLength), 1.0e-4f) << i;

    // Silent until the next block, where the channel changes.
    const auto changeAt = (fadeLength + size - 1) / size * size;

    for (int i = fadeLength - 1; i < changeAt; ++i)
        ASSERT_EQ (output[(size_t) i], 0.0f) << i;

    // In over 30 ms on the new channel (its filters start from rest, so skip their first 10 ms).
    for (int i = changeAt + 480; i < changeAt + fadeLength; ++i)
    {
        // Near a zero crossing the quotient would magnify tiny differences, so the gain is read
        // only where the reference is loud enough.
        if (std::abs (fresh[(size_t) i]) > 0.2f)
        {
            ASSERT_NEAR (output[(size_t) i] / fresh[(size_t) i], (float) (i - changeAt + 1) / fadeLength, 2.0e-3f) << i;
        }
    }

    // The tolerance stays above zero because the new channel's filters started later than those of
    // stay7170 and only approach the same state.
    for (int i = changeAt + fadeLength; i < (int) output.size(); ++i)
        ASSERT_NEAR (output[(size_t) i], fresh[(size_t) i], 1.0e-4f) << i;
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, ChannelSwitch, ::testing::Values (SwitchCase { 64 }, SwitchCase { 256 }));

TEST (ChannelSwitch, SwitchingBackEarlyReturnsToFullLevelOnTheSameChannel)
{
    const auto settle = sine (0.5f, 1000.0, 9600);
    const auto input = sine (0.5f, 1000.0, 4096);
    // Eight blocks of 64, well inside the 1440-sample fade-out, so the channel itself has not
    // changed yet when the switch is taken back.
    const int backAt = 512;

    Engine engine (plainSettings()), reference (plainSettings());
    engine.run (settle, 64);
    reference.run (settle, 64);
    const auto expected = reference.run (input, 64);

    // There is no refresh here or at the switch back. The engine has to pick up the channel from
    // the settings passed to process.
    engine.settings.channel7170 = true;
    auto output = engine.run (slice (input, 0, backAt), 64);
    engine.settings.channel7170 = false;
    const auto rest = engine.run (slice (input, backAt, (int) input.size()), 64);
    output.insert (output.end(), rest.begin(), rest.end());

    // The fade-out has used 512 of its 1440 steps at the turn, which leaves a gain of about 0.644.
    // The level must not dip below that.
    const auto lowest = 1.0f - (float) backAt / fadeLength;

    for (int i = 0; i < backAt + fadeLength; ++i)
    {
        if (std::abs (expected[(size_t) i]) > 0.2f)
        {
            ASSERT_GT (output[(size_t) i] / expected[(size_t) i], lowest - 0.01f) << i;
        }
    }

    // The fade back takes the full 30 ms ramp from where it turned.
    const auto mid = backAt + fadeLength / 2;
    // The 48-sample window spans one cycle of 1 kHz, so both peaks catch a full swing. Halfway
    // through the ramp the gain is (0.644 + 1) / 2, about 0.822.
    EXPECT_NEAR (peak (output, mid - 24, mid + 24) / peak (expected, mid - 24, mid + 24), (lowest + 1.0f) / 2.0f, 0.01f);

    // Equality is exact here: the gain must be back at exactly one, and the filters must have run
    // on undisturbed during the fade.
    for (int i = backAt + fadeLength; i < (int) output.size(); ++i)
        ASSERT_EQ (output[(size_t) i], expected[(size_t) i]) << i;
}

//==============================================================================
TEST (AmpsBypass, SettledOutputIsThePedalOutputUnchanged)
{
    for (const auto channel7170 : { false, true })
    {
        auto s = allPedalsOn();
        s.channel7170 = channel7170;
        Engine engine (s);
        PedalChain chain (s);

        const auto input = noise (0.2f, 9600, 21);
        // Both sides start fresh and the bypass is on from the start, so the match must hold from
        // the first sample with no ramp to skip.
        EXPECT_EQ (firstDifference (engine.run (input), chain.run (input)), -1) << "7170 " << channel7170;
    }
}

TEST (AmpsBypass, SwitchedOnReachesThePedalOutputAfterTwentyThreeMilliseconds)
{
    auto s = allPedalsOn();
    s.bypassAmp = false;
    Engine engine (s);
    PedalChain chain (s);

    const auto settle = noise (0.2f, 9600, 31);
    engine.run (settle);
    // The chain has to hear the settling noise as well. Otherwise its gate, compressor and filters
    // would be in another state than the engine's and the bit-exact comparison would fail.
    chain.run (settle);

    engine.settings.bypassAmp = true;
    const auto input = noise (0.2f, 4800, 32);
    const auto output = engine.run (input);
    const auto pedals = chain.run (input);
    // 0.023 * 48000 gives 1104 samples; the comparison leaves out this crossfade.
    const auto rampLength = (int) std::floor (0.023 * rate);

    EXPECT_EQ (firstDifference (slice (output, rampLength, (int) input.size()), slice (pedals, rampLength, (int) input.size())), -1);
}

//==============================================================================
TEST (ChannelEngine, LongBlockWhilePresenceRampsEqualsSixtyFourSampleChunks)
{
    auto s = plainSettings();
    s.bypassAmp = false;
    s.ampPresence = 2.0f;
    s.ampDepth = 3.0f;

    Engine whole (s, rate, 512), chunked (s, rate, 512);
    const auto settle = noise (0.3f, 9600, 41);
    whole.run (settle, 512);
    // Both engines settle with the same block size, so the measured stretch is the one place where
    // their block lengths differ.
    chunked.run (settle, 512);

    // The amplifier takes the new targets inside a block, so one short block starts the ramp.
    const auto start = noise (0.3f, 64, 43);

    for (auto* e : { &whole, &chunked })
    {
        e->settings.ampPresence = 8.0f;
        e->settings.ampDepth = 9.0f;
        e->refresh();
        e->run (start, 64);
    }

    // The 23 ms ramp still runs at the start of the third block.
    const auto input = noise (0.3f, 3 * 512, 42);
    // 1104 ramp samples less the 64 already run leave 1040, and the third block starts at 1024. A
    // ramp value taken once for a long block would therefore show up as a difference.
    EXPECT_EQ (firstDifference (whole.run (input, 512), chunked.run (input, 64)), -1);
}

TEST (ChannelEngine, FirstBlockAfterResetJumpsGateAndAmplifierEnclosure)
{
    // With the enclosure seeded off, "Amps Bypass" gives the pedal output from the first sample.
    auto s = allPedalsOn();
    // resetAndRefresh does not update the pedal stages, so they are kept out of this comparison.
    s.compressorOn = s.overdriveOn = s.boosterOn = false;
    Engine engine (s);
    PedalChain chain (s);
    const auto settle = noise (0.2f, 4800, 51);
    engine.run (settle);
    chain.run (settle);

    engine.engine->reset();
    // The refresh has to follow the reset, so that the new targets meet a cleared state. The chain
    // keeps the same order.
    engine.refresh();
    chain.resetAndRefresh();

    const auto input = noise (0.2f, 2400, 52);
    EXPECT_EQ (firstDifference (engine.run (input), chain.run (input)), -1);
}

//==============================================================================
TEST (InputHighPass, IsHeardOnlyWhileTheSevenOneSevenZeroFadesOut)
{
    auto s = plainSettings();
    s.channel7170 = true;
    Engine low (s), high (s);
    const auto settle = sine (0.5f, 200.0, 9600);
    low.run (settle);
    high.run (settle);

    low.settings.channel7170 = high.settings.channel7170 = false;
    low.settings.inputHighPassHz = 20.0f;
    high.settings.inputHighPassHz = 1000.0f;
    low.refresh();
    high.refresh();

    const auto input = sine (0.5f, 200.0, 9600);
    const auto fromLow = low.run (input), fromHigh = high.run (input);

    // The first 720 samples are the first half of the fade-out, where the old channel is still
    // heard. At 200 Hz a 1000 Hz high-pass cuts far more than a 20 Hz one.
    EXPECT_GT (rms (fromLow, 0, 720), 2.0f * rms (fromHigh, 0, 720));
    // With blocks of 256 the channel changes at 1536, before this range begins at 2880. The
    // fade-in runs on until 2976, but it is the same in both engines.
    EXPECT_EQ (firstDifference (slice (fromLow, 2 * fadeLength, 9600), slice (fromHigh, 2 * fadeLength, 9600)), -1);

    // Once on the 777 channel, moving it changes nothing.
    high.settings.inputHighPassHz = 500.0f;
    high.refresh();
    EXPECT_EQ (firstDifference (low.run (input), high.run (input)), -1);
}

TEST (ChannelEngine, NonFiniteInputNeverLeavesAndDoesNotStick)
{
    auto s = allPedalsOn();
    s.bypassAmp = false;
    Engine engine (s);

    auto input = noise (0.2f, 9600, 61);
    input[300] = std::numeric_limits<float>::quiet_NaN();
    input[700] = std::numeric_limits<float>::infinity();
    // This value is finite, so a check for NaN and infinity alone would let it through to overflow
    // in later stages.
    input[900] = -1.0e30f;

    const auto output = engine.run (input);

    for (const auto x : output)
        ASSERT_TRUE (std::isfinite (x));

    // Finite output could also be plain silence; sound in the second half shows that the engine
    // recovers after the bad samples.
    EXPECT_GT (rms (output, 4800, 9600), 0.0f);
}

TEST (ChannelEngine, BlockLongerThanPreparedIsCutNotOverrun)
{
    Engine small (allPedalsOn(), rate, 64), reference (allPedalsOn(), rate, 64);
    const auto input = noise (0.2f, 1000, 71);
    // The engine prepared for 64 gets 1000 samples in one call. The reference gets 15 blocks of 64
    // and one of 40, so a match means no sample is dropped.
    EXPECT_EQ (firstDifference (small.run (input, 1000), reference.run (input, 64)), -1);
}

TEST (ChannelEngine, RestoresTheCallersFloatingPointMode)
{
   #if JUCE_INTEL
    Engine engine (allPedalsOn());
    auto block = noise (0.2f, blockSize, 75);

    const auto callers = _mm_getcsr();
    // With both flags cleared first, an engine that leaves them set changes the register and is
    // noticed.
    _mm_setcsr (callers & ~0x8040u);     // flush-to-zero and denormals-are-zero off
    const auto before = _mm_getcsr();
    engine.process (block.data(), blockSize);
    const auto after = _mm_getcsr();
    // Restored before the check, so the rest of the test program runs in its usual mode whatever
    // the result.
    _mm_setcsr (callers);

    // The whole register is compared, including the sticky exception flags, so the saved value
    // must be written back in full.
    EXPECT_EQ (after, before);
   #else
    GTEST_SKIP() << "reads the SSE control register";
   #endif
}

//==============================================================================
TEST (ChannelEngineRealtime, ProcessDoesNotAllocate)
{
    auto s = allPedalsOn();
    s.bypassAmp = false;
    Engine engine (s);
    auto block = noise (0.3f, blockSize, 81);

    // Counting starts after the engine and the block are built, because preparing may allocate.
    // The refresh calls in the loop are counted too.
    const testsupport::ScopedAllocationCount count;

    for (int i = 0; i < 200; ++i)
    {
        auto& t = engine.settings;
        // The settings change at different intervals, so fades overlap in many combinations. The
        // channel flips every 40 blocks, about 213 ms, which leaves its fades time to finish.
        t.channel7170 = (i / 40) % 2 == 1;
        t.bypassAmp = (i / 25) % 3 == 2;
        t.compressorOn = (i / 7) % 2 == 0;
        t.overdriveVintage = (i / 11) % 2 == 0;
        t.overdriveTone = (float) (i % 10);
        t.boosterFreqHz = 100.0f + 20.0f * (float) i;
        t.gateThresholdDb = (i / 30) % 2 == 0 ? -60.0f : 0.0f;
        t.inputHighPassHz = 50.0f + (float) i;
        t.ampPresence = (float) ((i / 20) % 10);
        t.ampHighPass = (i / 15) % 2 == 0;
        engine.refresh();
        engine.process (block.data(), blockSize);
    }

    EXPECT_EQ (count.allocations(), 0);
}

//==============================================================================
class ChannelEngineRates : public ::testing::TestWithParam<double> {};

TEST_P (ChannelEngineRates, OutputStaysFiniteForRandomSettings)
{
    const auto sampleRate = GetParam();
    // The seed depends on the rate, so each rate gets its own sequence and a failure can be
    // repeated.
    std::mt19937 generator (1234u + (unsigned) sampleRate);
    auto uniform = [&] (float low, float high) { return std::uniform_real_distribution<float> (low, high) (generator); };
    auto coin = [&] { return uniform (0.0f, 1.0f) < 0.5f; };

    Engine engine (plainSettings(), sampleRate, blockSize);
    // About 50 ms per set of settings: 9 blocks at 48 kHz and 37 at 192 kHz. The lower bound of
    // one keeps the modulo below from dividing by zero at very low rates.
    const auto blocksPerChange = std::max (1, (int) (0.05 * sampleRate) / blockSize);
    auto input = noise (1.0f, blockSize, 91);

    for (int block = 0; block < 16 * blocksPerChange; ++block)
    {
        if (block % blocksPerChange == 0)
        {
            auto& t = engine.settings;
            t.inputGainDb = uniform (-30.0f, 30.0f);
            t.gateThresholdDb = coin() ? 0.0f : uniform (-100.0f, 0.0f);
            t.channel7170 = coin();
            t.ampHighPass = coin();
            t.inputHighPassHz = uniform (10.0f, 1000.0f);
            t.compressorOn = coin(); t.compressorAmount = uniform (0.0f, 10.0f); t.compressorLevelDb = uniform (-16.0f, 16.0f);
            t.overdriveOn = coin(); t.overdriveVintage = coin();
            t.overdriveDrive = uniform (0.0f, 10.0f); t.overdriveTone = uniform (0.0f, 10.0f);
            t.overdriveBite = uniform (0.0f, 10.0f); t.overdriveLevelDb = uniform (-12.0f, 12.0f);
            t.boosterOn = coin(); t.boosterAmount = uniform (0.0f, 1.0f);
            t.boosterDriveDb = uniform (0.0f, 36.0f); t.boosterFreqHz = uniform (30.0f, 5000.0f);
            t.bypassAmp = coin();
            t.ampGain = uniform (0.0f, 10.0f); t.ampBloom = uniform (0.0f, 10.0f);
            t.ampBass = uniform (0.0f, 10.0f); t.ampMid = uniform (0.0f, 10.0f); t.ampTreble = uniform (0.0f, 10.0f);
            t.ampMaster = uniform (0.0f, 10.0f); t.ampPresence = uniform (0.0f, 10.0f); t.ampDepth = uniform (0.0f, 10.0f);
            t.ampBright = coin(); t.ampTight = coin(); t.powerAmp6L6 = coin();
            t.sagAmount = uniform (0.0f, 10.0f);
            // At 8 kHz the Nyquist limit is 4000 Hz, so this range also asks for cutoffs far above
            // it.
            t.preampLowPassHz = uniform (1000.0f, 20000.0f); t.preampHighPassHz = uniform (10.0f, 1000.0f);
            t.cab1On = coin(); t.cab2On = coin(); t.cabBypass = coin();
            t.cabBlend = uniform (0.0f, 1.0f); t.roomLevel = uniform (0.0f, 1.0f);
            engine.refresh (sampleRate);
        }

        // A fresh copy for each block keeps the input level fixed, as process overwrites its
        // buffer.
        auto output = input;
        engine.process (output.data(), blockSize);

        for (const auto x : output)
            ASSERT_TRUE (std::isfinite (x)) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, ChannelEngineRates, ::testing::Values (8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0));
