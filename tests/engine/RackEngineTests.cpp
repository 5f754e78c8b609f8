/*
 * Checks the rack engine from outside by comparing rendered buffers with the input they started
 * from. Most cases go through RackHarness at its default 48 kHz and 64-sample blocks, so a
 * settings change lands on a block start and 48 samples make one millisecond. An exact match
 * through firstDifference shows that the racks leave the signal alone, while a non-zero peak over
 * silent input reveals leftover rack state. The delay time cases call a static function and need
 * no engine, and the random renders drive an engine directly with uneven block lengths.
 */
#include "RackTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace racktest;

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

//==============================================================================
struct SyncCase
{
    bool sync;
    // No synced case expects 250, so a synced case that wrongly used this free time would fail.
    float timeMs;
    float bpm;
    int division;
    double expectedMs;
};

class RackDelayTime : public ::testing::TestWithParam<SyncCase> {};

TEST_P (RackDelayTime, FollowsTheDivisionOrTheFreeTime)
{
    const auto& c = GetParam();
    AmpCore::EngineSettings settings;
    settings.delaySync = c.sync;
    settings.delayTimeMs = c.timeMs;
    settings.tempoBpm = c.bpm;
    settings.delayDivision = c.division;
    auto lastBpm = 120.0;

    // The tolerance absorbs the truncated 666.666 in the table, where the exact value is 666.667.
    EXPECT_NEAR (AmpCore::RackEngine::delayTimeMs (settings, lastBpm), c.expectedMs, 1.0e-3);
}

// A quarter note lasts 60000 / bpm ms, so 120 BPM gives 500. Division 7 at 90 BPM is 666.667 / 2 *
// 1.5 = 500. Division 0 at 60 BPM would be 4000 and is held to 2000; division 13 at 600 BPM would
// be 12.5 and is raised to 20. The same 20 to 2000 range applies to the free time, where NaN gives
// 250. Divisions outside 0 to 13 act as the nearest end.
INSTANTIATE_TEST_SUITE_P (Cases, RackDelayTime,
                          ::testing::Values (SyncCase { true, 250.0f, 120.0f, 5, 500.0 },      // 1/4
                                             SyncCase { true, 250.0f, 120.0f, 0, 2000.0 },     // 1/1
                                             SyncCase { true, 250.0f, 120.0f, 13, 62.5 },      // 1/32
                                             SyncCase { true, 250.0f, 60.0f, 0, 2000.0 },      // capped
                                             SyncCase { true, 250.0f, 120.0f, 3, 666.666 },    // 1/2T
                                             SyncCase { true, 250.0f, 90.0f, 7, 500.0 },       // 1/8D
                                             SyncCase { true, 250.0f, 600.0f, 13, 20.0 },      // floor
                                             SyncCase { true, 250.0f, 120.0f, -4, 2000.0 },    // index clamped
                                             SyncCase { true, 250.0f, 120.0f, 40, 62.5 },
                                             SyncCase { false, 250.0f, 60.0f, 0, 250.0 },
                                             SyncCase { false, 5.0f, 120.0f, 5, 20.0 },
                                             SyncCase { false, 5000.0f, 120.0f, 5, 2000.0 },
                                             SyncCase { false, nan, 120.0f, 5, 250.0 }));

TEST (RackDelayTime, UnusableTempoFallsBackToTheLastUsableOne)
{
    AmpCore::EngineSettings settings;
    settings.delaySync = true;
    settings.delayDivision = 5;
    // Passed in and out: delayTimeMs stores a usable tempo here and reads it back when the current
    // one is unusable, so the calls below depend on their order.
    auto lastBpm = 120.0;

    settings.tempoBpm = nan;
    EXPECT_DOUBLE_EQ (AmpCore::RackEngine::delayTimeMs (settings, lastBpm), 500.0);

    settings.tempoBpm = 90.0f;
    EXPECT_NEAR (AmpCore::RackEngine::delayTimeMs (settings, lastBpm), 666.667, 1.0e-3);
    EXPECT_DOUBLE_EQ (lastBpm, 90.0);

    // Without the fallback, 1 BPM would give a 60000 ms quarter note capped to 2000, so 666.667
    // proves that the stored 90 BPM was used.
    for (auto unusable : { nan, 0.0f, 1.0f, -60.0f, std::numeric_limits<float>::infinity() })
    {
        settings.tempoBpm = unusable;
        EXPECT_NEAR (AmpCore::RackEngine::delayTimeMs (settings, lastBpm), 666.667, 1.0e-3) << unusable;
    }

    // The stored tempo may be unusable as well; then 120 BPM is used and written back.
    lastBpm = 0.0;
    settings.tempoBpm = nan;
    EXPECT_DOUBLE_EQ (AmpCore::RackEngine::delayTimeMs (settings, lastBpm), 500.0);
    EXPECT_DOUBLE_EQ (lastBpm, 120.0);
}

//==============================================================================
enum class Rack { delay, chorus, reverb };

// The nested conditional yields a reference to the chosen switch, which is what makes it
// assignable. Reverb is the final fallback, so a further Rack value would toggle the reverb unless
// it gets its own branch.
void setRack (AmpCore::EngineSettings& settings, Rack rack, bool on)
{
    (rack == Rack::delay ? settings.delayOn : rack == Rack::chorus ? settings.chorusOn : settings.reverbOn) = on;
}

class RackLifecycle : public ::testing::TestWithParam<Rack> {};

// The same harness renders three buffers in a row, so the engine state carries over from idle to
// on to off. The rack must ask for processing while on, and stop asking once its fade is over.
TEST_P (RackLifecycle, RunsWhileOnOrFadingThenStops)
{
    RackHarness harness;
    juce::Random random (23);
    auto idle = makeBuffer (4800);
    harness.render (idle);
    EXPECT_FALSE (harness.engine.needsProcessing (harness.settings));

    auto on = makeBuffer (9600);
    fillNoise (on, random, 0.5f);
    setRack (harness.settings, GetParam(), true);
    harness.render (on);
    EXPECT_TRUE (harness.engine.needsProcessing (harness.settings));

    auto off = makeBuffer (9600);
    fillNoise (off, random, 0.5f);
    // render works in place, so the input has to be copied first to have something to compare
    // with.
    const auto input = off;
    setRack (harness.settings, GetParam(), false);
    harness.render (off);

    EXPECT_FALSE (harness.engine.needsProcessing (harness.settings)) << "still running 200 ms after switching off";
    // The first 100 ms after switching off may still hold the fade or tail; from sample 4800 on,
    // the output must equal the input bit for bit.
    EXPECT_EQ (firstDifference (off, input, 4800, 9600), 9600);
}

INSTANTIATE_TEST_SUITE_P (Racks, RackLifecycle, ::testing::Values (Rack::delay, Rack::chorus, Rack::reverb));

//==============================================================================
void switchEverythingOn (AmpCore::EngineSettings& settings)
{
    settings.delayOn = settings.chorusOn = settings.reverbOn = true;
    settings.delayFeedback = 0.5f;
    settings.delayModDepth = 0.5f;
    settings.delayStereo = true;
    settings.reverbMix = 0.4f;
}

TEST (RackBypass, SettledBypassIsBitIdenticalToTheInput)
{
    RackHarness harness;
    switchEverythingOn (harness.settings);
    // A multiple of the 64-sample block (225 blocks), so the callback sees this exact position and
    // the ramp starts here.
    constexpr int bypassAt = 14400;
    auto buffer = makeNoise (bypassAt + 9600, 29);
    const auto input = buffer;

    harness.render (buffer, [] (int start, AmpCore::EngineSettings& settings)
    {
        // The processor clears the switches itself when the tab is bypassed.
        if (start >= bypassAt)
        {
            settings.bypassRacks = true;
            settings.delayOn = settings.chorusOn = settings.reverbOn = false;
        }
    });

    // The racks must be changing the signal just before the bypass, otherwise the identity check
    // after it would prove nothing.
    EXPECT_LT (firstDifference (buffer, input, bypassAt - 4800, bypassAt), bypassAt);
    // 10 ms ramp, interpolated across the 64-sample block in which it ends.
    EXPECT_LT (firstDifference (buffer, input, bypassAt, bypassAt + 480), bypassAt + 480) << "the bypass should ramp";
    // The 480-sample ramp ends inside the block covering offsets 448 to 511, so exact identity is
    // only required from offset 512.
    EXPECT_EQ (firstDifference (buffer, input, bypassAt + 512, buffer.getNumSamples()), buffer.getNumSamples());
    // The callback edits the harness settings themselves, so the bypass is still set here: a
    // bypassed engine keeps asking for processing even with all three switches off.
    EXPECT_TRUE (harness.engine.needsProcessing (harness.settings));
}

TEST (RackBypass, LeavingTheBypassSettlesWithinTenMilliseconds)
{
    RackHarness harness;
    harness.settings.bypassRacks = true;
    auto buffer = makeNoise (4800, 31);
    const auto input = buffer;

    harness.render (buffer, [] (int start, AmpCore::EngineSettings& settings)
    {
        // 2400 is not a block start: the last bypassed block begins at 2368 and the first normal
        // one at 2432, leaving 2368 samples for the engine to settle.
        settings.bypassRacks = start < 2400;
    });

    // With every rack off, neither the bypass nor the way out of it may alter a single sample.
    EXPECT_EQ (firstDifference (buffer, input, 0, buffer.getNumSamples()), buffer.getNumSamples());
    EXPECT_FALSE (harness.engine.needsProcessing (harness.settings));
}

TEST (RackBypass, NonFiniteSamplesDuringTheRampBecomeTheDrySignal)
{
    RackHarness harness;
    switchEverythingOn (harness.settings);
    auto buffer = makeNoise (9600, 37);

    // The step of 7 alternates the channel and makes one bad sample in three a NaN, the others
    // infinities. The last one, at 5297, falls in the block from 5248 to 5311 in which the ramp
    // that starts at 4800 ends.
    for (int k = 4800; k < 5300; k += 7)
        buffer.setSample (k % 2, k, k % 3 == 0 ? nan : std::numeric_limits<float>::infinity());

    harness.render (buffer, [] (int start, AmpCore::EngineSettings& settings)
    {
        if (start >= 4800)
        {
            settings.bypassRacks = true;
            settings.delayOn = settings.chorusOn = settings.reverbOn = false;
        }
    });

    EXPECT_TRUE (allFinite (buffer));
}

//==============================================================================
/** Renders with the rack switched off over [offAt, onAt). */
void renderWithPause (RackHarness& harness, juce::AudioBuffer<float>& buffer, Rack rack, int offAt, int onAt)
{
    harness.render (buffer, [=] (int start, AmpCore::EngineSettings& settings)
    {
        // Runs before each block and overrides whatever switch state the test set, so both edges
        // take effect at the first block start at or after offAt and onAt.
        setRack (settings, rack, start < offAt || start >= onAt);
    });
}

/** Noise until offAt, silence from there to the end. */
juce::AudioBuffer<float> noiseThenSilence (int offAt, int numSamples, juce::int64 seed)
{
    auto buffer = makeNoise (offAt, seed);
    // The two flags keep the noise and clear the added samples; without the second, the tail would
    // hold undefined values instead of silence.
    buffer.setSize (buffer.getNumChannels(), numSamples, true, true);
    return buffer;
}

// Switching on must see the rack's silence before its input ramp starts.
TEST (RackSwitchOn, ChorusSwitchedOnAtTheEndOfItsFadeStartsClean)
{
    RackHarness harness;
    harness.settings.chorusOn = true;
    constexpr int offAt = 14400, onAt = offAt + 960;   // the 20 ms fade has just ended
    auto buffer = noiseThenSilence (offAt, onAt + 9600, 41);
    renderWithPause (harness, buffer, Rack::chorus, offAt, onAt);

    // The input has been silent since offAt, so anything but exact zero here is old chorus content
    // coming back.
    EXPECT_EQ (peak (buffer, 0, onAt, buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (peak (buffer, 1, onAt, buffer.getNumSamples()), 0.0f);
}

TEST (RackSwitchOn, ReverbFromSilenceHoldsTheDrySignalForThePredelay)
{
    RackHarness harness;
    harness.settings.reverbOn = true;
    harness.settings.reverbPredelayMs = 50.0f;
    harness.settings.reverbMix = 0.5f;
    auto buffer = makeNoise (14400, 43);
    const auto input = buffer;

    harness.render (buffer);

    const auto gate = firstDifference (buffer, input, 0, buffer.getNumSamples());
    // 50 ms of predelay is 2400 samples. Until then no reverb can be heard, and a 0.5 mix applied
    // from the start would already change the dry signal.
    EXPECT_GE (gate, 2400);
    // Allows two blocks plus 25 ms after the gate, so the first change must come before sample
    // 3728.
    EXPECT_LT (gate, 2400 + 2 * 64 + 1200) << "the wet share should fade in after the gate";
}

TEST (RackSwitchOn, ReverbSwitchedOnAfterAPauseIsCleared)
{
    RackHarness harness;
    harness.settings.reverbOn = true;
    harness.settings.reverbMix = 0.5f;
    constexpr int offAt = 14400, onAt = offAt + 2400;   // 50 ms: its input gain is down, its tail still fading
    auto buffer = noiseThenSilence (offAt, onAt + 14400, 47);
    renderWithPause (harness, buffer, Rack::reverb, offAt, onAt);

    // onAt is sample 16800, inside a block, so the reverb comes back on at 16832. From onAt on,
    // nothing of the earlier noise may be heard.
    EXPECT_EQ (peak (buffer, 0, onAt, buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (peak (buffer, 1, onAt, buffer.getNumSamples()), 0.0f);
}

TEST (RackSwitchOn, QuickReverbToggleRunsNoGate)
{
    RackHarness harness;
    harness.settings.reverbOn = true;
    harness.settings.reverbMix = 0.5f;
    // Four blocks, about 5.3 ms, which is too short for the reverb to be treated as starting from
    // silence.
    constexpr int offAt = 14400, onAt = offAt + 256;
    auto buffer = makeNoise (onAt + 4800, 53);
    const auto input = buffer;
    renderWithPause (harness, buffer, Rack::reverb, offAt, onAt);

    // A predelay gate would hold the output equal to the input; a difference within the first
    // block after onAt shows that none ran.
    EXPECT_LT (firstDifference (buffer, input, onAt, buffer.getNumSamples()), onAt + 64);
}

//==============================================================================
TEST (RackOrder, ChorusPlacementAroundTheReverbMatters)
{
    juce::AudioBuffer<float> outputs[2];

    for (int placement = 0; placement < 2; ++placement)
    {
        // A new harness for each placement, so the two renders share the noise seed but no engine
        // state.
        RackHarness harness;
        harness.settings.chorusOn = harness.settings.reverbOn = true;
        harness.settings.chorusPost = placement == 1;
        outputs[placement] = makeNoise (14400, 59);
        harness.render (outputs[placement]);
    }

    EXPECT_LT (firstDifference (outputs[0], outputs[1], 0, 14400), 14400);
}

TEST (RackRobustness, HugeInputStaysBounded)
{
    RackHarness harness;
    switchEverythingOn (harness.settings);
    // A feedback above 1 would grow without limit in a plain delay loop, so the bound below
    // depends on the engine containing it.
    harness.settings.delayFeedback = 1.5f;
    harness.settings.reverbShimmer = 1.0f;
    auto buffer = makeBuffer (48000);

    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < buffer.getNumSamples(); ++k)
            buffer.setSample (ch, k, (k / 37) % 2 == 0 ? 1000.0f : -1000.0f);

    harness.render (buffer);

    // Has to come before the peaks: comparisons with NaN are false, so peak would skip such
    // samples.
    ASSERT_TRUE (allFinite (buffer));
    EXPECT_LE (peak (buffer, 0, 0, buffer.getNumSamples()), 4000.0f);
    EXPECT_LE (peak (buffer, 1, 0, buffer.getNumSamples()), 4000.0f);
}

//==============================================================================
AmpCore::EngineSettings randomSettings (juce::Random& random)
{
    // The order of the draws is part of the test data: adding, removing or moving one changes all
    // later settings for a given seed.
    AmpCore::EngineSettings s;
    s.delayOn = random.nextBool();
    s.reverbOn = random.nextBool();
    s.chorusOn = random.nextBool();
    s.bypassRacks = random.nextInt (6) == 0;

    if (s.bypassRacks)
        s.delayOn = s.reverbOn = s.chorusOn = false;

    s.delayTimeMs = 20.0f + 1980.0f * random.nextFloat();
    s.delayFeedback = 1.5f * random.nextFloat();
    s.delayLevelDb = -12.0f + 24.0f * random.nextFloat();
    s.delayMix = random.nextFloat();
    s.delayModDepth = random.nextFloat();
    s.delayModVibrato = random.nextBool();
    s.delayStereo = random.nextBool();
    s.delaySync = random.nextBool();
    s.delayDivision = random.nextInt (14);
    s.tempoBpm = random.nextInt (5) == 0 ? nan : 30.0f + 270.0f * random.nextFloat();
    s.playbackStarted = random.nextInt (8) == 0;
    s.reverbPredelayMs = 200.0f * random.nextFloat();
    s.reverbDecay = random.nextFloat();
    s.reverbMix = random.nextFloat();
    // The two filter ranges overlap, so the high-pass may end up above the low-pass, for example
    // 2000 Hz against 1000 Hz.
    s.reverbHighPassHz = 20.0f + 1980.0f * random.nextFloat();
    s.reverbLowPassHz = 1000.0f + 19000.0f * random.nextFloat();
    s.reverbShimmer = random.nextFloat();
    s.chorusRateHz = 10.0f * random.nextFloat();
    s.chorusDepth = random.nextFloat();
    s.chorusMix = random.nextFloat();
    s.chorusPost = random.nextBool();
    return s;
}

class RackRandomSettings : public ::testing::TestWithParam<double> {};

// Each render starts from the state the previous one left, as a session would.
TEST_P (RackRandomSettings, ShortRendersStayFiniteBoundedAndAllocationFree)
{
    const auto rate = GetParam();
    constexpr int maxBlock = 512;
    const auto processSpec = stereoSpec (rate, maxBlock);
    AmpCore::RackEngine engine;
    engine.prepare (processSpec);

    // Seeded from the rate, so each rate gets its own repeatable sequence.
    juce::Random random ((juce::int64) rate);
    auto buffer = makeBuffer (2048);
    auto largest = 0.0f;
    std::int64_t allocations = 0;

    for (int render = 0; render < 100; ++render)
    {
        auto settings = randomSettings (random);
        fillNoise (buffer, random, 1.0f);
        juce::dsp::AudioBlock<float> whole (buffer);
        // Created after the buffer is filled, so the count covers only the block loop, including
        // the settings drawn inside it.
        const testsupport::ScopedAllocationCount count;

        for (int start = 0; start < buffer.getNumSamples();)
        {
            // Lengths run from 1 to maxBlock and are cut to what remains, so block edges fall at
            // irregular positions.
            const auto n = juce::jmin (buffer.getNumSamples() - start, 1 + random.nextInt (maxBlock));

            if (random.nextInt (4) == 0)
                settings = randomSettings (random);

            // Parameters go in before the query and the processing, the same order that
            // RackHarness uses.
            engine.updateParameters (settings, processSpec);

            if (engine.needsProcessing (settings))
            {
                auto block = whole.getSubBlock ((size_t) start, (size_t) n);
                engine.process (juce::dsp::ProcessContextReplacing<float> (block), processSpec, settings);
            }

            start += n;
        }

        // Read before the assertions, whose messages may allocate themselves.
        allocations += count.allocations();
        ASSERT_TRUE (allFinite (buffer)) << "render " << render;
        largest = juce::jmax (largest, peak (buffer, 0, 0, 2048), peak (buffer, 1, 0, 2048));
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_LT (largest, 64.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, RackRandomSettings, ::testing::Values (8000.0, 44100.0, 48000.0, 96000.0, 192000.0));

} // namespace
