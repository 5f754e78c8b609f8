/*
 * Runs noise, sine tones and silence through a CabinetSection and checks the output against
 * another section, a known level or a bound. The Section fixture owns the response list, the
 * section and its settings; tests change the settings between runs, and run() hands them over at
 * each block. Ramps, delays and any room tail carry over from one run to the next, so the order of
 * runs matters and a settling run often comes before the measured one. Single-tap responses turn a
 * cabinet into a plain gain of +-0.125, which makes its output predictable.
 */
#include "engine/CabinetSection.h"
#include "support/AllocationCounter.h"
#include "CabTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using AmpCore::CabinetSection;
using AmpCore::EngineSettings;
using cabtest::impulse;
using cabtest::normalisedGain;

constexpr double testRate = 48000.0;
constexpr int blockSize = 256;
// Many checks measure only from settleSamples / 2, which is 4800 samples or 100 ms at 48 kHz and
// so still past the ramps and the fade-in.
constexpr int settleSamples = 9600;   // 200 ms: past every 23 ms ramp and the 50 ms fade-in

/** A prepared section whose cabinets play user responses (cab 1 the first, cab 2 the second). */
struct Section
{
    // The list is published and handed to the section before setUserIR picks from it, and
    // prepareConvolvers comes last so that both picks are already made.
    explicit Section (const std::vector<std::vector<float>>& responses = { impulse (1.0f), impulse (1.0f) },
                      double rate = testRate, int block = blockSize)
        : maxBlock (block)
    {
        // Room off by default, so that tests hear the cabinets alone unless they turn it up.
        settings.roomLevel = 0.0f;
        cabtest::publish (slot, responses, rate);
        section.setUserIRList (&slot);
        section.prepare ({ rate, (juce::uint32) block, 1 });
        section.updateFromSettings (settings, rate);
        section.setUserIR (1, 1);
        // Responses are counted from 1. With a single response the min gives 1, so both cabinets
        // play the same one.
        section.setUserIR (2, std::min (2, (int) responses.size()));
        section.prepareConvolvers (1, 1);
        rate_ = rate;
    }

    /** Runs the input through in blocks, taking `settings` at each block. */
    std::vector<float> run (std::vector<float> input, int block = 0)
    {
        block = block > 0 ? block : maxBlock;

        for (size_t done = 0; done < input.size(); done += (size_t) block)
        {
            // The last block may be short: 9600 samples in blocks of 256 make 37 full blocks and
            // one of 128.
            const auto n = (int) std::min ((size_t) block, input.size() - done);
            section.updateFromSettings (settings, rate_);
            section.process (input.data() + done, n, settings);
        }

        return input;
    }

    std::vector<float> runSine (int samples, double hz = 1000.0, float amplitude = 1.0f)
    {
        std::vector<float> input ((size_t) samples);

        for (int i = 0; i < samples; ++i)
            input[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (phase++) / rate_);

        return run (input);
    }

    // Declared before the section, which is given a pointer to it, so the slot is destroyed after
    // the section.
    AmpCore::UserIRBank::ListSlot slot;
    CabinetSection section;
    EngineSettings settings;
    int maxBlock;
    double rate_ = testRate;
    // A count of samples played, not an angle. It carries on between runSine calls, so a second
    // run joins the first without a jump in the tone.
    double phase = 0.0;
};

// The fixed seed gives the same samples at every call of equal length, so separate sections can be
// compared sample by sample.
std::vector<float> noise (int samples, unsigned seed = 3)
{
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> out ((size_t) samples);

    for (auto& x : out)
        x = dist (random);

    return out;
}

// Needs from < x.size(); with nothing left to measure the division has no meaning.
double rms (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0.0;

    for (auto i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];

    return std::sqrt (sum / (double) (x.size() - from));
}

// Covers the steps between samples from and to - 1; the step into the sample at from is not
// counted.
float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    auto largest = 0.0f;

    for (auto i = from + 1; i < to; ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));

    return largest;
}

//==============================================================================
TEST (CabinetSection, TwoMillisecondsOfCabinetDelayAreExactlyNinetySixSamples)
{
    // Blocks of 4096 let each run below go through in a single process call.
    Section plain ({ impulse(), impulse() }, testRate, 4096), delayed ({ impulse(), impulse() }, testRate, 4096);

    for (auto* s : { &plain, &delayed })
    {
        s->settings.cab2On = false;
        s->run (std::vector<float> (4096, 0.0f), 4096);   // delay ramp settles within this block
    }

    delayed.settings.cab1Delay = 2.0f;
    // Silence while the delay moves to its new value, so the line holds only zeros when the noise
    // starts. The plain section gets the same run to stay in step.
    delayed.run (std::vector<float> (4096, 0.0f), 4096);
    plain.run (std::vector<float> (4096, 0.0f), 4096);

    const auto input = noise (4096);
    const auto a = plain.run (input, 4096);
    const auto b = delayed.run (input, 4096);

    // 2 ms at 48 samples per ms is 96 samples: silence first, then the undelayed output shifted by
    // 96.
    for (int i = 0; i < 96; ++i)
        ASSERT_NEAR (b[(size_t) i], 0.0f, 1.0e-7f);

    for (int i = 96; i < 4096; ++i)
        ASSERT_NEAR (b[(size_t) i], a[(size_t) i - 96], 1.0e-6f) << "sample " << i;
}

TEST (CabinetSection, BothCabinetsOffPassAtFullLevelAndCabsBypassElevenDecibelsDown)
{
    Section off, bypass;
    off.settings.cab1On = off.settings.cab2On = false;
    bypass.settings.cabBypass = true;

    const auto input = noise (settleSamples);
    const auto a = off.run (input);
    const auto b = bypass.run (input);

    // Post-cabinet filters only: about unity at 1 kHz.
    const auto sine = off.runSine (settleSamples);
    // A full-scale sine has an RMS of sqrt (0.5), about 0.707. The measured half holds exactly 100
    // cycles of 1 kHz, so no part cycle skews it.
    EXPECT_NEAR (rms (sine, settleSamples / 2), std::sqrt (0.5), 0.01);

    // -11 dB is 10^(-11 / 20) = 10^-0.55, a factor of about 0.282.
    const auto expected = std::pow (10.0f, -0.55f);

    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (b[i], expected * a[i], 1.0e-4f) << "sample " << i;   // float rounding in the 25 Hz high-pass
}

TEST (CabinetSection, BlendHalvesBetweenTheCabinetsAndItsEndsPickOne)
{
    // Cab 2 is cab 1 inverted and a little lower, so every mix is told apart.
    const std::vector<std::vector<float>> responses { impulse (1.0f), impulse (-1.0f) };
    Section half (responses), cab1Only (responses), cab2Only (responses), blendZero (responses), blendOne (responses);
    half.settings.cabBlend = 0.5f;
    half.settings.cab2LevelDb = -6.0f;
    cab1Only.settings.cab2On = false;
    cab2Only.settings.cab1On = false;
    cab2Only.settings.cab2LevelDb = -6.0f;
    blendZero.settings.cabBlend = 0.0f;
    blendOne.settings.cabBlend = 1.0f;
    blendOne.settings.cab2LevelDb = -6.0f;

    const auto input = noise (settleSamples);
    const auto h = half.run (input), c1 = cab1Only.run (input), c2 = cab2Only.run (input);
    const auto b0 = blendZero.run (input), b1 = blendOne.run (input);

    for (size_t i = settleSamples / 2; i < input.size(); ++i)
    {
        ASSERT_NEAR (b0[i], c1[i], 1.0e-5f);
        ASSERT_NEAR (b1[i], c2[i], 1.0e-5f);
        // With cab 2 inverted and at about half level, the even mix comes to roughly 0.5 * (1 -
        // 0.5) = 0.25 of cab 1 alone.
        ASSERT_NEAR (h[i], 0.5f * (c1[i] + c2[i]), 1.0e-4f);
    }

    // -6 dB is a factor of about 0.5, so the true ratio is near 2. Two silent outputs would pass
    // the comparisons above but fail here.
    EXPECT_GT (rms (c1, settleSamples / 2), 1.5 * rms (c2, settleSamples / 2));
}

TEST (CabinetSection, TheOneCabinetLeftIsHeardAloneWhateverTheBlend)
{
    Section atZero ({ impulse (1.0f), impulse (-1.0f) }), atOne ({ impulse (1.0f), impulse (-1.0f) });
    atZero.settings.cab1On = atOne.settings.cab1On = false;
    atOne.settings.cabBlend = 1.0f;

    const auto a = atZero.runSine (settleSamples);
    const auto b = atOne.runSine (settleSamples);

    for (size_t i = settleSamples / 2; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1.0e-6f);

    // The level is checked as well, since two silent sections would also match each other.
    EXPECT_NEAR (rms (a, settleSamples / 2), normalisedGain * std::sqrt (0.5), 0.01 * normalisedGain);
}

TEST (CabinetSection, ACabinetFadingOutHandsOverWithoutAStep)
{
    // Blend 0 points at cab 1; while it fades out, cab 2 (the inverse) must take over smoothly.
    Section s ({ impulse (1.0f), impulse (-1.0f) });
    // A low tone moves little per sample, about 0.125 * 2 pi * 200 / 48000 = 0.0033 at most, so a
    // click stands out against it.
    const auto steady = s.runSine (settleSamples, 200.0);
    const auto ownStep = largestStep (steady, settleSamples / 2, steady.size());

    s.settings.cab1On = false;
    const auto fading = s.runSine (settleSamples, 200.0);

    EXPECT_LE (largestStep (fading, 0, fading.size()), 1.2f * ownStep);
    // Inverting a sine leaves its RMS unchanged, so cab 2 alone must settle at the level cab 1
    // had.
    EXPECT_NEAR (rms (fading, settleSamples / 2), rms (steady, settleSamples / 2), 0.01 * normalisedGain);
}

TEST (CabinetSection, APhaseFlipCancelsIdenticalCabinetsSmoothly)
{
    Section s;
    s.settings.cabBlend = 0.5f;
    const auto before = s.runSine (settleSamples, 200.0);
    const auto ownStep = largestStep (before, settleSamples / 2, before.size());

    // Both cabinets play the same response, so at blend 0.5 the flip turns 0.5x + 0.5x into 0.5x -
    // 0.5x, which is zero.
    s.settings.cab2PhaseFlip = true;
    const auto after = s.runSine (settleSamples, 200.0);

    EXPECT_LE (largestStep (after, 0, after.size()), 1.2f * ownStep);
    EXPECT_LT (rms (after, settleSamples / 2), 1.0e-4 * rms (before, settleSamples / 2));
}

TEST (CabinetSection, ASwitchedOffRoomIsSkippedAndKeepsNoTail)
{
    Section s;
    s.settings.roomLevel = 1.0f;
    const auto wet = s.run (noise (settleSamples));

    Section dry;
    const auto plain = dry.run (noise (settleSamples));
    // Shows that the room is audible at this level, without which the silence expected at the end
    // would prove nothing.
    EXPECT_GT (rms (wet), 1.2 * rms (plain));

    // Off and settled, then silence in and the room back up: a reverb that had kept running,
    // or kept its old tail, would be heard now.
    s.settings.roomLevel = 0.0f;
    s.run (noise (settleSamples));
    // Also empties the cabinets and filters of the noise, leaving a room tail as the only thing
    // that could still sound.
    s.run (std::vector<float> (settleSamples, 0.0f));
    s.settings.roomLevel = 1.0f;
    EXPECT_LT (rms (s.run (std::vector<float> (4096, 0.0f))), 1.0e-6);
}

TEST (CabinetSection, FixedCornersStayStableAtEightKilohertz)
{
    // At 8 kHz nothing above 4 kHz can be represented, so a filter corner fixed in Hz may land
    // near or beyond that limit.
    Section s ({ impulse (1.0f), impulse (1.0f) }, 8000.0, 128);
    s.settings.cab1On = s.settings.cab2On = false;
    s.settings.roomLevel = 0.5f;
    const auto out = s.run (noise (16000));

    // The input peaks at 0.5, so the bound allows eight times that before calling the output
    // unstable.
    for (auto y : out)
        ASSERT_TRUE (std::isfinite (y) && std::abs (y) < 4.0f);

    // Rules out silence, which would pass the bound; the noise itself has an RMS of about 0.29.
    EXPECT_GT (rms (out, 8000), 0.05);
}

TEST (CabinetSection, ProcessDoesNotAllocate)
{
    Section s;
    s.settings.roomLevel = 0.7f;
    s.run (noise (settleSamples));

    // Changed before counting starts, so the counted blocks are the first to see the new settings
    // and run the transitions they cause.
    s.settings.cab1PhaseFlip = true;
    s.settings.cabBlend = 0.3f;
    s.settings.cab2Delay = 1.5f;
    s.settings.cabBypass = true;
    // Allocated ahead of the counter. The loop calls the section directly because passing this
    // buffer to run() would copy it.
    auto input = noise (blockSize * 40);

    const testsupport::ScopedAllocationCount count;

    for (int i = 0; i < 40; ++i)
    {
        s.section.updateFromSettings (s.settings, testRate);
        s.section.process (input.data() + i * blockSize, blockSize, s.settings);
    }

    EXPECT_EQ (count.allocations(), 0);
}

TEST (CabinetSection, UserSelectionsReachTheRightCabinet)
{
    Section s;
    EXPECT_EQ (s.section.getUserIRIndex (1), 1);
    EXPECT_EQ (s.section.getUserIRIndex (2), 2);
    s.section.clearUserIR (2);
    // Index 0 means that no user response is selected.
    EXPECT_EQ (s.section.getUserIRIndex (2), 0);
    EXPECT_EQ (s.section.getUserIRIndex (3), 1);   // anything but 2 is cab 1
    // Clearing a selection leaves a rebuild pending until rebuildConvolvers is called.
    EXPECT_TRUE (s.section.needsRebuild());
    s.section.rebuildConvolvers();
    EXPECT_FALSE (s.section.needsRebuild());
    EXPECT_EQ (s.section.getRetiredDropCount(), 0);
}

} // namespace
