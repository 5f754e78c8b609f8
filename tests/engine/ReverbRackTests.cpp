/*
 * Feeds a reverb rack with seeded noise, silence and impulses, then compares the output with the
 * input, with a second rack or with numeric limits. RackUnderTest carries the calls in the order
 * the tests rely on: prepare, push the settings, switch on, render in blocks, switch off. State
 * builds up inside the rack from one render to the next, so a test warms it up with one call and
 * judges the output of a later one. The last tests leave the rack aside and check the voicing
 * functions that turn settings into curves, filter corners and block parameters.
 */
#include "ReverbTestSupport.h"
#include "engine/ProportionMapping.h"
#include "engine/ReverbRack.h"
#include "engine/ReverbRackVoicing.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{

using AmpCore::ReverbRack;
using namespace reverbtest;

constexpr double testRate = 48000.0;
constexpr int testBlock = 256;
constexpr float halfPi = juce::MathConstants<float>::halfPi;

// Sets the five fields the tests vary and leaves the rest of EngineSettings, such as the high-pass
// and low-pass, at their defaults. Decay, mix and shimmer are proportions from 0 to 1; the
// predelay is in milliseconds.
AmpCore::EngineSettings reverbSettings (float decay, float predelayMs, float mix, float shimmer)
{
    AmpCore::EngineSettings s;
    s.reverbOn = true;
    s.reverbDecay = decay;
    s.reverbPredelayMs = predelayMs;
    s.reverbMix = mix;
    s.reverbShimmer = shimmer;
    return s;
}

/** One reverb rack driven the way the rack engine drives it. */
struct RackUnderTest
{
    // Prepares the rack before any setting reaches it, and leaves it off: a test has to call
    // switchOn() itself. The block size given here becomes the largest block the rack is told to
    // expect.
    explicit RackUnderTest (const AmpCore::EngineSettings& s, double rate = testRate, int blockSize = testBlock)
        : processSpec { rate, (juce::uint32) blockSize, 2 }, settings (s)
    {
        rack.prepare (processSpec);
        pushSettings();
    }

    // Sends the current settings to the rack again. Changing the settings member has no effect on
    // the sound until this is called. Shimmer and mix are clamped here because they go in as plain
    // numbers, apart from the settings struct.
    void pushSettings() noexcept
    {
        rack.setShimmer (std::clamp (settings.reverbShimmer, 0.0f, 1.0f));
        rack.setParameters (settings);
        rack.setMix (std::clamp (settings.reverbMix, 0.0f, 1.0f));
    }

    /** The switch-on decision is taken before the input ramp starts. */
    void switchOn() noexcept
    {
        rack.switchOn (processSpec.sampleRate, settings.reverbPredelayMs);
        rack.setOn (true);
        on = true;
    }

    // Starts the tail before the rack is told it is off. The rack may stay active for a while
    // afterwards, so rendering has to go on for the tail to run out.
    void switchOff() noexcept
    {
        rack.beginTail();
        rack.setOn (false);
        on = false;
    }

    /** Renders in blocks, skipping the rack while it is off and inactive, as the engine does. */
    Stereo render (Stereo signal, int blockSize = 0) noexcept
    {
        // The signal is taken by value, so the caller's input stays intact and can be compared
        // with the returned output.
        renderInPlace (signal, blockSize);
        return signal;
    }

    // Overwrites the signal block by block. It allocates nothing itself, which lets the allocation
    // test call it inside its counted scope; render() copies the signal and would not do there.
    void renderInPlace (Stereo& signal, int blockSize = 0) noexcept
    {
        // Zero or a negative size means the largest prepared block.
        blockSize = blockSize > 0 ? blockSize : (int) processSpec.maximumBlockSize;

        for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
        {
            // The last block may be shorter: 1440 samples in blocks of 256 give five full blocks
            // and one of 160.
            const auto n = std::min ((size_t) blockSize, signal.size() - start);

            // A skipped block keeps its input samples, so an inactive rack counts as an exact dry
            // pass.
            if (! on && ! rack.isActive())
                continue;

            // The block refers to the signal's own memory, so the rack's output lands directly in
            // the caller's buffers.
            float* channels[] { signal.left.data() + start, signal.right.data() + start };
            juce::dsp::AudioBlock<float> block (channels, 2, n);
            rack.process (juce::dsp::ProcessContextReplacing<float> (block), processSpec);
        }
    }

    // Declared ahead of the rack because the constructor fills it first and then prepares the rack
    // with it; render() also takes its default block size from here.
    juce::dsp::ProcessSpec processSpec;
    AmpCore::EngineSettings settings;
    ReverbRack rack;
    bool on = false;
};

size_t samples (double seconds, double rate = testRate)
{
    return samplesFor (rate, seconds);
}

// One full-scale sample on both channels at the given position, which must be less than length
// because the index is not checked.
Stereo impulseAfter (size_t position, size_t length)
{
    auto s = silence ((int) length);
    s.left[position] = s.right[position] = 1.0f;
    return s;
}

// Returns the first index at which either channel exceeds the threshold, or s.size() if none does.
// Callers must treat the size as "nothing found".
size_t firstAbove (const Stereo& s, size_t start, float threshold)
{
    for (auto k = start; k < s.size(); ++k)
        if (std::abs (s.left[k]) > threshold || std::abs (s.right[k]) > threshold)
            return k;

    return s.size();
}

//==============================================================================
struct MixCase
{
    // The expected gains are the cosine and sine of mix times pi/2. Mix 0.25 is an angle of 22.5
    // degrees, giving 0.92388 dry and 0.38268 wet, whose squares add up to 1.
    float mix;
    float dryGain;
    float wetGain;
};

class ReverbRackMix : public ::testing::TestWithParam<MixCase> {};

TEST_P (ReverbRackMix, IsEqualPowerBetweenDryAndWet)
{
    const auto& c = GetParam();
    RackUnderTest mixed (reverbSettings (0.6f, 22.0f, c.mix, 0.3f));
    // A second rack with the same settings apart from the mix supplies the pure wet signal. Both
    // get the same input and the same switch-on, so their wet parts can be compared sample by
    // sample.
    RackUnderTest wetOnly (reverbSettings (0.6f, 22.0f, 1.0f, 0.3f));
    mixed.switchOn();
    wetOnly.switchOn();

    const auto input = noise ((int) samples (0.6), 0.5f, 11);
    const auto out = mixed.render (input);
    const auto full = wetOnly.render (input);

    // Starts at 0.3 s, well past the 22 ms predelay gate and the wet share's fade-in, where the
    // gains have settled.
    for (auto k = samples (0.3); k < input.size(); ++k)
    {
        // At full mix the dry share is cos (pi/2) in single precision, not quite zero.
        const auto wetL = full.left[k] - std::cos (halfPi) * input.left[k];
        const auto wetR = full.right[k] - std::cos (halfPi) * input.right[k];
        ASSERT_NEAR (out.left[k], c.dryGain * input.left[k] + c.wetGain * wetL, 1.0e-4f) << k;
        ASSERT_NEAR (out.right[k], c.dryGain * input.right[k] + c.wetGain * wetR, 1.0e-4f) << k;
    }

    // Without this check a silent reverb would satisfy the comparison above for every mix.
    EXPECT_GT (rms (full.left, samples (0.3), input.size()), 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Shares, ReverbRackMix,
                          ::testing::Values (MixCase { 0.0f, 1.0f, 0.0f }, MixCase { 0.25f, 0.92388f, 0.38268f },
                                             MixCase { 0.5f, 0.70711f, 0.70711f }, MixCase { 0.75f, 0.38268f, 0.92388f },
                                             MixCase { 1.0f, 0.0f, 1.0f }));

TEST (ReverbRack, MixZeroLeavesTheSignalBitExact)
{
    // Long decay and full shimmer keep the reverb loud inside, so any wet share that leaked
    // through at mix 0 would show. The vectors are compared without tolerance.
    RackUnderTest r (reverbSettings (0.9f, 22.0f, 0.0f, 1.0f));
    r.switchOn();
    const auto input = noise ((int) samples (0.5), 0.7f, 12);
    const auto out = r.render (input);

    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
}

//==============================================================================
struct GateCase
{
    // The gate follows the predelay but lasts at least 10 ms: a predelay of 0 still expects 0.01
    // s, or 480 samples at 48 kHz, while 22 ms expects 1056.
    float predelayMs;
    double gateSeconds;
};

class ReverbRackSwitchOn : public ::testing::TestWithParam<GateCase> {};

TEST_P (ReverbRackSwitchOn, HoldsTheDrySignalForThePredelay)
{
    const auto& c = GetParam();
    RackUnderTest r (reverbSettings (0.7f, c.predelayMs, 0.5f, 0.0f));
    r.switchOn();

    const auto input = noise ((int) samples (c.gateSeconds + 0.4), 0.5f, 13);
    const auto out = r.render (input);
    const auto gate = samples (c.gateSeconds);

    for (size_t k = 0; k < gate; ++k)
        ASSERT_TRUE (out.left[k] == input.left[k] && out.right[k] == input.right[k]) << k;

    // Leaves one block and 30 ms after the gate for the wet share to arrive. With a 22 ms predelay
    // that is 1056 + 256 + 1440 = 2752 samples.
    const auto after = gate + (size_t) testBlock + samples (0.03);
    auto differs = false;

    for (auto k = after; k < input.size() && ! differs; ++k)
        differs = std::abs (out.left[k] - input.left[k]) > 1.0e-3f;

    EXPECT_TRUE (differs) << "the wet share never came in";
}

INSTANTIATE_TEST_SUITE_P (Predelays, ReverbRackSwitchOn,
                          ::testing::Values (GateCase { 0.0f, 0.01 }, GateCase { 22.0f, 0.022 },
                                             GateCase { 100.0f, 0.1 }, GateCase { 200.0f, 0.2 }));

TEST (ReverbRack, SwitchOnAfterAPauseClearsTheCoreButAQuickReturnDoesNot)
{
    // Plays half a second of noise, switches off for the given pause, switches on again and
    // returns what comes out of silence. At mix 1 with silent input, what is heard can only be the
    // old tail. The check inside is an EXPECT because gtest's ASSERT macros need a function that
    // returns void.
    const auto tailAfterReturn = [] (double pauseSeconds)
    {
        RackUnderTest r (reverbSettings (1.0f, 22.0f, 1.0f, 0.5f));
        r.switchOn();
        r.render (noise ((int) samples (0.5), 0.5f, 14));
        r.switchOff();
        r.render (silence ((int) samples (pauseSeconds)));
        EXPECT_TRUE (r.rack.isActive());   // the internal fade is still running
        r.switchOn();
        return r.render (silence ((int) samples (0.5)));
    };

    // The input ramp has reached silence after 10 ms: the core is cleared and the gate runs,
    // so silence in gives silence out.
    EXPECT_EQ (peak (tailAfterReturn (0.03), 0, samples (0.5)), 0.0f);

    // Back within 10 ms: the tail is still there and no gate holds it back.
    const auto quick = tailAfterReturn (256.0 / testRate);
    // The first block alone is examined: a new gate would hold the wet signal back for 22 ms, or
    // 1056 samples, so sound within 256 samples shows that none was started.
    EXPECT_GT (peak (quick, 0, (size_t) testBlock), 1.0e-3f);
}

TEST (ReverbRack, SwitchingOffReturnsToDryAndThenGoesInactive)
{
    RackUnderTest r (reverbSettings (0.8f, 22.0f, 0.5f, 0.5f));
    EXPECT_FALSE (r.rack.isActive());
    r.switchOn();
    EXPECT_TRUE (r.rack.isActive());
    r.render (noise ((int) samples (0.5), 0.5f, 15));

    r.switchOff();
    const auto input = noise ((int) samples (0.3), 0.5f, 16);
    const auto out = r.render (input);

    // The dry signal must be exact once the 10 ms ramp and one block have passed, 480 + 256 = 736
    // samples after switching off. The rest of the 0.3 s gives the rack time to go inactive.
    for (auto k = samples (0.01) + (size_t) testBlock; k < input.size(); ++k)
        ASSERT_EQ (out.left[k], input.left[k]) << k;

    EXPECT_FALSE (r.rack.isActive());
}

TEST (ReverbRack, TransportStartGatesTheWetShareAgain)
{
    RackUnderTest r (reverbSettings (0.8f, 0.0f, 0.5f, 0.0f));
    r.switchOn();
    r.render (noise ((int) samples (0.5), 0.5f, 17));

    // The rack is already on and sounding, so the exact dry signal in the following 10 ms must
    // come from the transport start and not from a switch-on.
    r.rack.noteTransportStart (testRate);
    const auto input = noise ((int) samples (0.3), 0.5f, 18);
    const auto out = r.render (input);

    for (size_t k = 0; k < samples (0.01); ++k)
        ASSERT_EQ (out.left[k], input.left[k]) << k;

    auto differs = false;

    for (auto k = samples (0.1); k < input.size() && ! differs; ++k)
        differs = std::abs (out.left[k] - input.left[k]) > 1.0e-3f;

    EXPECT_TRUE (differs) << "the wet share never came back";
}

//==============================================================================
struct PredelayCase
{
    // Equal values test a fixed predelay; differing ones test a change while the rack runs, once
    // upwards and once downwards.
    float startMs;
    float finalMs;
};

class ReverbRackPredelay : public ::testing::TestWithParam<PredelayCase> {};

TEST_P (ReverbRackPredelay, DelaysTheOnsetOfTheReverb)
{
    const auto& c = GetParam();
    RackUnderTest r (reverbSettings (0.6f, c.startMs, 1.0f, 0.0f));
    r.switchOn();
    // Lets the switch-on gate expire first, as the longest starting predelay is 180 ms, so that
    // the gate cannot be mistaken for the delay being measured.
    r.render (silence ((int) samples (0.3)));

    r.settings.reverbPredelayMs = c.finalMs;
    r.pushSettings();
    r.render (silence ((int) samples (0.4)));   // the time glides and the lines crossfade

    const auto position = samples (0.05);
    const auto out = r.render (impulseAfter (position, samples (0.5)));
    // The dry impulse leaks through at about 4e-8 and stays under the threshold of 1e-4. If
    // nothing sounds, the index is the signal's size and the onset comes out as 450 ms; if
    // something sounds before the impulse, the unsigned difference wraps to a huge value. Both
    // break the upper limit below.
    const auto onsetMs = (double) (firstAbove (out, 0, 1.0e-4f) - position) * 1000.0 / testRate;

    EXPECT_GE (onsetMs, c.finalMs);
    EXPECT_LE (onsetMs, c.finalMs + 5.0);
}

INSTANTIATE_TEST_SUITE_P (Times, ReverbRackPredelay,
                          ::testing::Values (PredelayCase { 0.0f, 0.0f }, PredelayCase { 60.0f, 60.0f },
                                             PredelayCase { 20.0f, 120.0f }, PredelayCase { 180.0f, 40.0f }));

//==============================================================================
TEST (ReverbRack, NonFiniteInputMutesTheReverbAndFadesItBackIn)
{
    RackUnderTest r (reverbSettings (0.7f, 22.0f, 1.0f, 0.5f));
    r.switchOn();

    auto input = noise ((int) samples (2.0), 0.5f, 20);
    // The extra 17 samples put the bad sample inside a block: index 28817 lies in the block from
    // 28672 to 28927, so silence is required from 28928 onwards.
    const auto hit = samples (0.6) + 17;
    input.left[hit] = std::numeric_limits<float>::quiet_NaN();
    const auto out = r.render (input);

    // Covers the whole output, including the block that received the NaN.
    ASSERT_TRUE (allFinite (out));
    const auto before = rms (out.left, samples (0.3), samples (0.6));
    EXPECT_GT (before, 0.01f);

    // Silent (but for the cos (pi/2) leak of the dry) from the next block for the cool-down ...
    const auto nextBlock = (hit / testBlock + 1) * testBlock;
    EXPECT_LT (peak (out, nextBlock, hit + samples (0.85)), 1.0e-6f);

    // ... then faded back in.
    EXPECT_GT (rms (out.left, hit + samples (1.1), hit + samples (1.4)), 0.3f * before);
}

TEST (ReverbRack, ExtremeInputStaysFiniteAndBounded)
{
    // Mix 1 looks at the wet signal almost alone, mix 0.25 at a sum dominated by the dry one. The
    // limits are 96 for the reverb, plus 1000 for the input where the dry share counts.
    for (const auto mix : { 1.0f, 0.25f })
    {
        RackUnderTest r (reverbSettings (1.0f, 50.0f, mix, 1.0f));
        r.switchOn();
        auto input = silence ((int) samples (1.0));

        for (size_t k = 0; k < input.size(); ++k)
        {
            // The left channel is a square wave that flips every 5 samples. The right one stays at
            // -1000 for 9 samples and at +1000 for 18, so it also carries a constant offset of
            // about a third of full level.
            input.left[k] = (k / 5) % 2 == 0 ? 1000.0f : -1000.0f;
            input.right[k] = (k / 9) % 3 == 0 ? -1000.0f : 1000.0f;
        }

        const auto out = r.render (input);
        ASSERT_TRUE (allFinite (out));

        // The switch-on gate passes the input itself for the first 50 ms, then the wet share glides in.
        EXPECT_LE (peak (out, samples (0.05 + 0.023) + 2 * (size_t) testBlock, out.size()), mix == 1.0f ? 96.0f : 1096.0f);
    }
}

TEST (ReverbRack, SilenceReachesExactZero)
{
    // The bloom path is fed, so its reverb has to be cleared once it falls idle; the shortest
    // decay keeps the wait for the core short.
    constexpr double rate = 16000.0;
    // The rate is passed to the rack and to each samples() call below; leaving it out of one would
    // silently use 48 kHz and triple the length.
    RackUnderTest r (reverbSettings (0.0f, 30.0f, 1.0f, 0.8f), rate);
    r.switchOn();
    r.render (noise ((int) samples (0.5, rate), 0.5f, 21));

    const auto out = r.render (silence ((int) samples (30.0, rate)));
    auto lastNonZero = out.size();

    // Walks back from the end, leaving lastNonZero one past the last sample that is not zero. The
    // comparison is exact, so even the tiniest leftover value counts as sound.
    while (lastNonZero > 0 && out.left[lastNonZero - 1] == 0.0f && out.right[lastNonZero - 1] == 0.0f)
        --lastNonZero;

    // Of the 30 s rendered, the last 5 s must be entirely zero, so the tail has to end before 25
    // s.
    EXPECT_LT (lastNonZero, out.size() - samples (5.0, rate)) << "still not exactly silent after "
                                                              << (double) lastNonZero / rate << " s";
}

struct TailCase { float decay, shimmer; };

// gtest finds this overload through the parameter's type and uses it to print readable values
// instead of raw bytes.
void PrintTo (const TailCase& c, std::ostream* os) { *os << "decay " << c.decay << ", shimmer " << c.shimmer; }

class ReverbRackTail : public ::testing::TestWithParam<TailCase> {};

TEST_P (ReverbRackTail, IsDown60DecibelsByTheReportedTailLength)
{
    constexpr double rate = 44100.0;
    constexpr float predelayMs = 200.0f;
    const auto [decay, shimmer] = GetParam();
    RackUnderTest r (reverbSettings (decay, predelayMs, 1.0f, shimmer), rate);
    r.switchOn();
    // Outlasts the 200 ms gate, so the noise that follows excites a reverb that is already open.
    r.render (silence ((int) samples (0.25, rate)));
    r.render (noise ((int) samples (0.5, rate), 0.7f, 22));

    const auto tailSeconds = AmpCore::FloodVoicing::tailSeconds (decay, shimmer, predelayMs);
    // Renders half a second beyond the reported tail so that a ring lasting too long can be seen
    // and measured.
    const auto out = r.render (silence ((int) samples (tailSeconds + 0.5, rate)));
    const auto atStop = peak (out, 0, samples (0.5, rate));
    auto ringing = out.size();

    // A factor of 1.0e-3 is 60 dB. The loop drops trailing samples while both channels are below
    // that share of the peak found in the first half second, leaving the end of the audible ring.
    while (ringing > 0 && std::abs (out.left[ringing - 1]) < atStop * 1.0e-3f && std::abs (out.right[ringing - 1]) < atStop * 1.0e-3f)
        --ringing;

    const auto ringSeconds = (double) ringing / rate;

    ASSERT_GT (atStop, 0.1f);
    EXPECT_LE (ringSeconds, tailSeconds) << "decay " << decay << ", shimmer " << shimmer;
    // Guards the other side: for a reported tail of 3 s the ring must last more than 2 s and at
    // most 3 s.
    EXPECT_GT (ringSeconds, tailSeconds / 1.5) << "decay " << decay << ", shimmer " << shimmer
                                               << ": the reported tail is far longer than the ring";
}

// Without the bloom the decay alone sets the tail, down to the shortest ring at decay 0.
INSTANTIATE_TEST_SUITE_P (Decays, ReverbRackTail, ::testing::Values (
    TailCase { 0.0f, 0.0f }, TailCase { 0.1f, 0.0f }, TailCase { 0.25f, 0.0f }, TailCase { 0.5f, 0.0f },
    TailCase { 0.75f, 0.0f }, TailCase { 1.0f, 0.0f }, TailCase { 0.1f, 1.0f }, TailCase { 0.5f, 1.0f },
    TailCase { 1.0f, 1.0f }));

//==============================================================================
/** Broadband T30 of the rack at mix 100 % after a short noise burst, settled first. */
double measuredReverbTime (float decay, double rate = testRate)
{
    const auto expected = AmpCore::mapProportionLogCentred (decay, 0.1f, 3.0f, 10.0f);
    RackUnderTest r (reverbSettings (decay, 0.0f, 1.0f, 0.0f), rate);
    r.switchOn();
    r.render (silence ((int) samples (0.2, rate)));
    r.render (noise ((int) samples (0.1, rate), 0.5f, 31));
    // The length grows with the expected time, for example 5.8 s for 3 s, so the signal has faded
    // far below -35 dB before it is cut off and the cut hardly bends the fitted line.
    const auto tail = r.render (silence ((int) samples (1.6 * expected + 1.0, rate)));
    return reverbTimeT30 (tail, 0, rate);
}

class ReverbRackDecay : public ::testing::TestWithParam<float> {};

TEST_P (ReverbRackDecay, ReverbTimeFollowsTheDecayText)
{
    const auto decay = GetParam();
    const auto expected = AmpCore::mapProportionLogCentred (decay, 0.1f, 3.0f, 10.0f);
    const auto measured = measuredReverbTime (decay);

    // The tolerance is relative: an expected 3 s accepts 2.25 to 3.75 s.
    EXPECT_NEAR (measured, expected, 0.25 * expected) << "decay " << decay << ": " << measured << " s, text says " << expected << " s";
}

INSTANTIATE_TEST_SUITE_P (Settings, ReverbRackDecay, ::testing::Values (0.1f, 0.25f, 0.5f, 0.75f, 1.0f));

TEST (ReverbRack, DecayZeroIsTheShortestTail)
{
    const auto shortest = measuredReverbTime (0.0f);

    // The allpasses and taps alone: about 0.35 s, well short of the 0.54 s at decay 0.1.
    EXPECT_GT (shortest, 0.2);
    EXPECT_LT (shortest, 0.4);
    EXPECT_LT (shortest, measuredReverbTime (0.1f));
}

//==============================================================================
TEST (ReverbRack, RandomSettingsStayFiniteBoundedAndAllocationFree)
{
    // A fixed seed repeats the same sequence of settings and actions on each run with the same
    // standard library, so the rate and round in a failure message identify the case.
    std::mt19937 rng (424242);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        RackUnderTest r (reverbSettings (0.5f, 22.0f, 0.25f, 0.0f), rate, 512);
        const auto input = noise (2048, 1.0f, (unsigned) rate);
        auto signal = input;

        for (int round = 0; round < 100; ++round)
        {
            auto& s = r.settings;
            s.reverbDecay = unit (rng);
            s.reverbPredelayMs = 200.0f * unit (rng);
            s.reverbMix = unit (rng);
            // About three rounds in ten set shimmer to exactly 0, a value the continuous draw
            // would hardly ever hit.
            s.reverbShimmer = unit (rng) < 0.3f ? 0.0f : unit (rng);
            // Spreads the corner evenly by octaves from 20 Hz to 20 kHz. The low-pass is drawn
            // independently, so the two corners may cross.
            s.reverbHighPassHz = 20.0f * std::pow (1000.0f, unit (rng));
            s.reverbLowPassHz = 20.0f * std::pow (1000.0f, unit (rng));
            const auto action = unit (rng);
            // Gives 1 to 512 samples and so never exceeds the prepared block size.
            const auto block = 1 + (int) (unit (rng) * 511.0f);

            std::copy (input.left.begin(), input.left.end(), signal.left.begin());
            std::copy (input.right.begin(), input.right.end(), signal.right.begin());

            if (unit (rng) < 0.05f)
                signal.right[(size_t) (unit (rng) * 2047.0f)] = std::numeric_limits<float>::infinity();

            {
                // Counts allocations from here to the end of the scope, so copying the input stays
                // outside it.
                const testsupport::ScopedAllocationCount count;
                r.pushSettings();

                // The order decides the case: below 0.15 switches off, even if already off; a rack
                // that is off otherwise switches on; one that is on is switched on again below
                // 0.25 and gets a transport start below 0.35. An action of 0.3 therefore switches
                // on a silent rack but restarts the gate of a running one.
                if (action < 0.15f)
                    r.switchOff();
                else if (! r.on || action < 0.25f)
                    r.switchOn();
                else if (action < 0.35f)
                    r.rack.noteTransportStart (rate);

                r.renderInPlace (signal, block);
                ASSERT_EQ (count.allocations(), 0) << rate << " " << round;
            }

            ASSERT_TRUE (allFinite (signal)) << rate << " " << round;
            // The input peaks at 1 and the reverb is allowed 96, so their sum bounds any mix.
            ASSERT_LE (peak (signal, 0, signal.size()), 1.0f + 96.0f) << rate << " " << round;
        }
    }
}

TEST (ReverbRack, OversizedOrUnpreparedBlocksPassThrough)
{
    ReverbRack unprepared;
    auto input = noise (300, 0.5f, 23);
    input.left[5] = std::numeric_limits<float>::quiet_NaN();
    auto signal = input;
    float* channels[] { signal.left.data(), signal.right.data() };
    juce::dsp::AudioBlock<float> block (channels, 2, signal.size());
    const juce::dsp::ProcessSpec processSpec { testRate, 256, 2 };

    unprepared.process (juce::dsp::ProcessContextReplacing<float> (block), processSpec);
    // Even without preparation a NaN is replaced by zero, while the other samples pass unchanged.
    EXPECT_EQ (signal.left[5], 0.0f);
    // Both copies are set to zero because NaN never equals itself and would make the comparison
    // below fail.
    signal.left[5] = input.left[5] = 0.0f;
    EXPECT_EQ (signal.left, input.left);

    RackUnderTest r (reverbSettings (0.5f, 22.0f, 0.5f, 0.0f));
    r.switchOn();
    r.rack.process (juce::dsp::ProcessContextReplacing<float> (block), r.processSpec);   // 300 > 256 samples
    EXPECT_EQ (signal.right, input.right);
}

//==============================================================================
TEST (FloodVoicing, DecayCurveBendsOnlyTheLowestTenth)
{
    // Below 0.1 the curve is 0.1 * (decay / 0.1)^3.2: 0.05 gives 0.1 * 0.5^3.2, about 0.0109. From
    // 0.1 upwards the value is returned as it is, and anything above 1 is limited to 1.
    EXPECT_NEAR (AmpCore::FloodVoicing::decayCurve (0.05f), 0.1f * std::pow (0.5f, 3.2f), 1.0e-6f);
    EXPECT_NEAR (AmpCore::FloodVoicing::decayCurve (0.05f), 0.0109f, 1.0e-4f);
    EXPECT_EQ (AmpCore::FloodVoicing::decayCurve (0.0f), 0.0f);
    EXPECT_NEAR (AmpCore::FloodVoicing::decayCurve (0.1f), 0.1f, 1.0e-6f);
    EXPECT_EQ (AmpCore::FloodVoicing::decayCurve (0.5f), 0.5f);
    EXPECT_EQ (AmpCore::FloodVoicing::decayCurve (3.0f), 1.0f);
}

TEST (FloodVoicing, ToneCornersKeepTheLowPassAboveTheHighPass)
{
    // The high-pass is limited to 4000 Hz and the low-pass is lifted to 20 Hz above it, so a
    // request for 5000 and 1000 Hz gives 4000 and 4020 Hz.
    const auto crossed = AmpCore::FloodVoicing::toneCorners (5000.0f, 1000.0f, 0.0f);
    EXPECT_FLOAT_EQ (crossed.highPassHz, 4000.0f);
    EXPECT_FLOAT_EQ (crossed.lowPassHz, 4020.0f);

    const auto longDecay = AmpCore::FloodVoicing::toneCorners (5000.0f, 1000.0f, 1.0f);
    EXPECT_FLOAT_EQ (longDecay.highPassHz, 4000.0f * 0.66f);
    EXPECT_FLOAT_EQ (longDecay.lowPassHz, 4020.0f + 1800.0f);

    // Full decay would pull 20 Hz down to 13.2 Hz and push 20 kHz up to 21.8 kHz; both stay at the
    // ends of the range.
    const auto open = AmpCore::FloodVoicing::toneCorners (20.0f, 20000.0f, 1.0f);
    EXPECT_FLOAT_EQ (open.highPassHz, 20.0f);
    EXPECT_FLOAT_EQ (open.lowPassHz, 20000.0f);
}

TEST (FloodVoicing, ShortDecaysShrinkTheLoopsAndTankB)
{
    // The block parameters are built from a voicing that has passed through both steps, so the
    // expected numbers below depend on this order.
    auto voicing = AmpCore::FloodVoicing::makePrepareVoicing();
    AmpCore::FloodVoicing::applySettingsVoicing (voicing);

    const auto full = AmpCore::FloodVoicing::makeBlockParams (voicing, 0.5f);
    EXPECT_EQ (full[0], 0.5f);
    EXPECT_EQ (full[4], 0.0f);
    EXPECT_EQ (full[17], 0.1f);
    EXPECT_FLOAT_EQ (full[21], 0.95f);
    EXPECT_FLOAT_EQ (full[72], 0.45f);
    EXPECT_FLOAT_EQ (full[73], 0.77f);
    EXPECT_FLOAT_EQ (full[74], 4.5f);
    EXPECT_FLOAT_EQ (full[75], 0.2f);

    const auto dry = AmpCore::FloodVoicing::makeBlockParams (voicing, 0.0f);
    EXPECT_FLOAT_EQ (dry[17], 0.005f);
    EXPECT_FLOAT_EQ (dry[21], 0.015f);
    EXPECT_EQ (dry[72], 0.0f);
    EXPECT_EQ (dry[73], 0.0f);
    EXPECT_FLOAT_EQ (dry[74], 0.2f);
    EXPECT_FLOAT_EQ (dry[75], 0.42f);

    const auto half = AmpCore::FloodVoicing::makeBlockParams (voicing, 0.05f);
    // Halfway to 0.1 the blend factor is 0.5^2.6, about 0.165. Slot 21 then lies between its two
    // end values at about 0.169, while slot 72 uses a steeper power and reaches only about 0.021.
    const auto s = std::pow (0.5f, 2.6f);
    EXPECT_NEAR (half[72], std::pow (s, 1.7f) * 0.45f, 1.0e-6f);
    EXPECT_NEAR (half[21], (0.95f - 0.015f) * s + 0.015f, 1.0e-6f);
}

} // namespace
