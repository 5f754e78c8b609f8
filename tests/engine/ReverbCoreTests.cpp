/*
 * Runs the reverb core on generated stereo signals and checks its output for level, exact silence,
 * stereo width, decay and bad input. makeCore builds a settled core from a parameter block, and
 * process feeds it a signal in blocks and returns the result. The core keeps its state between
 * process calls, so several tests excite it with noise first and then examine what comes out of
 * silence.
 */
#include "ReverbTestSupport.h"
#include "engine/ReverbCore.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

using AmpCore::ReverbCore;
using namespace reverbtest;

constexpr double testRate = 48000.0;
constexpr int testBlock = 256;

ReverbCore::Params wetOnly (float decay)
{
    ReverbCore::Params p;
    p[0] = decay;
    // Index 2 is the wet level and index 3 the dry level, as the dry-only test shows by swapping
    // them.
    p[2] = 1.0f;
    p[3] = 0.0f;
    return p;
}

/** A core prepared with the block, so every value starts settled. */
std::unique_ptr<ReverbCore> makeCore (const ReverbCore::Params& params, double rate = testRate)
{
    auto core = std::make_unique<ReverbCore>();
    core->setParams (params);
    core->prepare (rate);
    return core;
}

// Takes the signal by value and processes that copy in place, so the caller's input stays
// available for comparison. The last block may be shorter: 4000 samples make 15 blocks of 256 and
// one of 160.
Stereo process (ReverbCore& core, Stereo signal, int blockSize = testBlock)
{
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const auto n = (int) std::min ((size_t) blockSize, signal.size() - start);
        core.processStereo (signal.left.data() + start, signal.right.data() + start, n);
    }

    return signal;
}

TEST (ReverbCore, DryOnlyReturnsTheInputUnchanged)
{
    ReverbCore::Params p;
    p[2] = 0.0f;
    p[3] = 1.0f;
    auto core = makeCore (p);

    const auto input = noise (4000, 20.0f, 1);
    const auto output = process (*core, input);

    // Exact equality at a level far above 1 shows that the dry path is neither limited nor
    // rounded.
    EXPECT_EQ (output.left, input.left);
    EXPECT_EQ (output.right, input.right);
}

TEST (ReverbCore, ExtremeInputStaysBelowOneAtTheOutput)
{
    auto core = makeCore (wetOnly (1.0f));
    auto input = silence ((int) samplesFor (testRate, 1.0));

    for (size_t k = 0; k < input.size(); ++k)
    {
        input.left[k] = (k / 7) % 2 == 0 ? 1000.0f : -1000.0f;
        input.right[k] = (k / 11) % 2 == 0 ? -1000.0f : 1000.0f;
    }

    const auto output = process (*core, input);

    ASSERT_TRUE (allFinite (output));
    EXPECT_LT (peak (output, 0, output.size()), 1.0f);
    // Without a lower bound, a core that had gone silent would pass.
    EXPECT_GT (peak (output, 0, output.size()), 0.1f);
}

TEST (ReverbCore, NonFiniteInputActsAsSilenceAndDoesNotSpread)
{
    auto clean = noise (6000, 0.5f, 2);
    auto dirty = clean;
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };

    // Each step puts a bad value in the left channel at k and the next kind in the right at k + 1.
    // Both signals are otherwise zero at these two positions, so they differ only where the dirty
    // one is not finite. The last k is 5948, which keeps k + 1 inside the 6000 samples.
    for (size_t k = 100, i = 0; k < clean.size(); k += 731, ++i)
    {
        dirty.left[k] = bad[i % 3];
        dirty.right[k + 1] = bad[(i + 1) % 3];
        clean.left[k] = clean.right[k] = clean.left[k + 1] = clean.right[k + 1] = 0.0f;
        dirty.right[k] = dirty.left[k + 1] = 0.0f;
    }

    auto cleanCore = makeCore (wetOnly (0.8f));
    auto dirtyCore = makeCore (wetOnly (0.8f));
    const auto expected = process (*cleanCore, clean);
    const auto actual = process (*dirtyCore, dirty);

    ASSERT_TRUE (allFinite (actual));
    EXPECT_EQ (actual.left, expected.left);
    EXPECT_EQ (actual.right, expected.right);
}

TEST (ReverbCore, WidthScalesTheSideSignalOnly)
{
    // Cross-feed off, so the width touches nothing but the output matrix; a small signal keeps
    // the soft clippers and the final tanh linear.
    const auto input = noise (9600, 0.001f, 3);
    Stereo outputs[3];

    for (int w = 0; w <= 2; ++w)
    {
        auto p = wetOnly (0.7f);
        p[5] = (float) w;
        p[67] = 0.0f;
        auto core = makeCore (p);
        outputs[w] = process (*core, input);
    }

    const auto level = peak (outputs[1], 0, input.size());
    ASSERT_GT (level, 1.0e-5f);
    const auto tolerance = level * 2.0e-5f;

    EXPECT_EQ (outputs[0].left, outputs[0].right);

    for (size_t k = 0; k < input.size(); ++k)
    {
        // Width 1 is the reference. With left 0.3 and right 0.1, mid is 0.2 and side 0.1, so width
        // 0 gives 0.2 in both channels and width 2 gives 0.4 and 0.
        const auto mid = 0.5f * (outputs[1].left[k] + outputs[1].right[k]);
        const auto side = 0.5f * (outputs[1].left[k] - outputs[1].right[k]);
        ASSERT_NEAR (outputs[0].left[k], mid, tolerance) << k;
        ASSERT_NEAR (outputs[2].left[k], mid + 2.0f * side, tolerance) << k;
        ASSERT_NEAR (outputs[2].right[k], mid - 2.0f * side, tolerance) << k;
    }
}

TEST (ReverbCore, LongerDecayRingsLonger)
{
    const auto tailLevel = [] (float decay)
    {
        auto core = makeCore (wetOnly (decay));
        auto signal = noise ((int) samplesFor (testRate, 0.2), 0.3f, 4);
        signal.append (silence ((int) samplesFor (testRate, 1.2)));
        const auto out = process (*core, signal);
        // The noise stops at 0.2 s, so both windows hold only the tail; the second ends with the
        // signal at 1.4 s.
        return std::pair<float, float> { rms (out.left, samplesFor (testRate, 0.25), samplesFor (testRate, 0.35)),
                                         rms (out.left, samplesFor (testRate, 1.2), samplesFor (testRate, 1.4)) };
    };

    const auto [shortEarly, shortLate] = tailLevel (0.1f);
    const auto [longEarly, longLate] = tailLevel (0.95f);

    EXPECT_GT (shortEarly, 1.0e-3f);
    EXPECT_LT (shortLate, shortEarly * 0.1f);
    // Comparing late with early level removes the difference in loudness between the two decays.
    EXPECT_GT (longLate / longEarly, 3.0f * shortLate / shortEarly);
    EXPECT_GT (longLate, shortLate * 5.0f);
}

TEST (ReverbCore, SilenceDecaysToExactZero)
{
    // A short decay with tank B unfed keeps the wait short; flush-to-zero does the rest.
    constexpr double rate = 16000.0;
    auto p = wetOnly (0.0f);
    p[72] = 0.0f;
    auto core = makeCore (p, rate);
    process (*core, noise (1600, 0.5f, 5));

    const auto out = process (*core, silence ((int) samplesFor (rate, 30.0)));
    auto lastNonZero = out.size();

    // Scans back from the end, leaving the length up to the last non-zero sample, or 0 if there is
    // none. At least the final 5 of the 30 s must be exactly zero.
    while (lastNonZero > 0 && out.left[lastNonZero - 1] == 0.0f && out.right[lastNonZero - 1] == 0.0f)
        --lastNonZero;

    EXPECT_LT (lastNonZero, out.size() - samplesFor (rate, 5.0)) << (double) lastNonZero / rate << " s";
}

TEST (ReverbCore, ClearingTheStateSilencesTheTailAtOnce)
{
    auto core = makeCore (wetOnly (1.0f));
    process (*core, noise (9600, 0.5f, 6));
    // Also resets the state: without that, the longest decay would still be ringing in the next
    // render.
    core->updateDelayLengths();

    const auto out = process (*core, silence (9600));
    EXPECT_EQ (peak (out, 0, out.size()), 0.0f);
}

TEST (ReverbCore, ParameterChangesAndProcessingDoNotAllocate)
{
    auto core = makeCore (wetOnly (0.5f));
    auto signal = noise (testBlock, 0.5f, 7);

    // Starts after the core and the signal exist. The loop calls processStereo directly because
    // process would copy its signal inside the counted region.
    const testsupport::ScopedAllocationCount count;

    for (int i = 0; i < 200; ++i)
    {
        // Decay cycles through 10 values and p[16] through 3, so parameters change before every
        // block and the pairs repeat after 30.
        auto p = wetOnly ((float) (i % 10) / 10.0f);
        p[16] = (float) (i % 3) / 2.0f;
        core->setParams (p);
        core->processStereo (signal.left.data(), signal.right.data(), testBlock);
    }

    EXPECT_EQ (count.allocations(), 0);
}

} // namespace
