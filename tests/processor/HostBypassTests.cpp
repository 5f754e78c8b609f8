#include "processor/HostBypass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int maxBlock = 64;
constexpr int maxDelay = 8;
const int fade = (int) std::lround (rate * HostBypass::fadeSeconds);

/** A mono input through a HostBypass onto two outputs, block by block, with the processed signal
    each block given by a function of the sample's index. */
struct Bench
{
    explicit Bench (std::function<float (int)> in) : input (std::move (in)) { bypass.prepare (rate, 2, maxBlock, maxDelay); }

    /** numSamples more samples, in blocks of up to maxBlock; appends both outputs. */
    void play (int numSamples, bool bypassed, int delay, const std::function<float (int)>& processed)
    {
        for (int done = 0; done < numSamples;)
        {
            const auto n = std::min ({ maxBlock, numSamples - done, 1 + (int) (sampleIndex % 61) });
            float in[maxBlock], left[maxBlock], right[maxBlock];

            for (int i = 0; i < n; ++i)
            {
                in[i] = input (sampleIndex + i);
                left[i] = right[i] = processed (sampleIndex + i);
            }

            const float* ins[] { in };
            float* outs[] { left, right };
            bypass.write (ins, 1, n);
            bypass.mix (outs, 2, n, bypassed, delay);
            out[0].insert (out[0].end(), left, left + n);
            out[1].insert (out[1].end(), right, right + n);
            sampleIndex += n;
            done += n;
        }
    }

    float delayedInput (int index, int delay) const { return index >= delay ? input (index - delay) : 0.0f; }

    HostBypass bypass;
    std::function<float (int)> input;
    std::vector<float> out[2];
    int sampleIndex = 0;
};

float slowSine (int i) { return 0.5f * (float) std::sin (0.01 * i); }
} // namespace

TEST (HostBypass, ToggledBetweenTheDelayedInputAndItselfNothingMoves)
{
    // A chain that only delays as it reports: every toggle, at any block boundary, plays it unchanged.
    constexpr int delay = 4;
    Bench bench (slowSine);
    const auto chain = [&] (int i) { return bench.delayedInput (i, delay); };

    for (int round = 0; round < 6; ++round)
        bench.play (fade / 2 + 97 * round, round % 2 == 1, delay, chain);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < bench.sampleIndex; ++i)
            ASSERT_NEAR (bench.out[ch][(size_t) i], chain (i), 1.0e-6f) << ch << ":" << i;
}

TEST (HostBypass, FadesLinearlyAtEachToggleAndStartsWhereItIs)
{
    // Processed 0, dry 1: the output is the bypass amount.
    Bench bench ([] (int) { return 1.0f; });
    const auto silent = [] (int) { return 0.0f; };

    bench.play (200, true, 0, silent);     // the first block after prepare starts bypassed, no fade
    bench.play (fade + 100, false, 0, silent);
    bench.play (fade / 2, true, 0, silent); // turned back halfway up
    bench.play (fade, false, 0, silent);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& y = bench.out[ch];
        EXPECT_EQ (y[0], 1.0f);
        EXPECT_EQ (y[199], 1.0f);
        EXPECT_NEAR (y[200 + fade / 2], 0.5f, 2.0f / fade);
        EXPECT_EQ (y[200 + fade], 0.0f);

        for (size_t i = 1; i < y.size(); ++i)
            ASSERT_LE (std::abs (y[i] - y[i - 1]), 1.0f / fade + 1.0e-6f) << ch << ":" << i;
    }

    EXPECT_NEAR (bench.out[0][(size_t) (300 + fade + fade / 2 - 1)], 0.5f, 2.0f / fade);
    EXPECT_EQ (bench.out[0].back(), 0.0f);
}

TEST (HostBypass, UnbypassedLeavesTheProcessedSignalAlone)
{
    Bench bench (slowSine);
    const auto chain = [] (int i) { return 0.25f * (float) std::cos (0.3 * i); };
    bench.play (500, false, 3, chain);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ (bench.out[ch][(size_t) i], chain (i));
}

TEST (HostBypass, AChangeOfDelayFadesBetweenTheTapsAndSettlesOnTheNewOne)
{
    // A ramp input: the tap fade moves the output by at most the ramp's own step and the gap's share.
    constexpr float slope = 0.001f;
    Bench bench ([] (int i) { return slope * (float) i; });
    const auto silent = [] (int) { return 0.0f; };

    bench.play (300, true, 4, silent);
    bench.play (10, true, 0, silent);
    bench.play (10, true, 8, silent); // asked mid-fade: waits for the first to end
    bench.play (3 * fade, true, 8, silent);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& y = bench.out[ch];

        for (int i = 10; i < 300; ++i)
            ASSERT_FLOAT_EQ (y[(size_t) i], bench.delayedInput (i, 4));

        for (size_t i = 1; i < y.size(); ++i)
            ASSERT_LE (std::abs (y[i] - y[i - 1]), slope + 8.0f * slope / fade + 1.0e-5f) << ch << ":" << i;

        const auto end = (int) y.size() - 1;
        EXPECT_FLOAT_EQ (y[(size_t) end], bench.delayedInput (end, 8));
    }

    // The 0 was taken once the first fade was over, and the 8 once the second was.
    EXPECT_FLOAT_EQ (bench.out[0][(size_t) (300 + fade - 1)], bench.delayedInput (300 + fade - 1, 0));
}
