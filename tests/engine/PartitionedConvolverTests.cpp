/*
 * Checks AmpCore::PartitionedConvolver against a plain time-domain convolution of the same random
 * input and response. The output is compared index by index, so the convolver must add no latency
 * whatever block sizes it is fed.
 */
#include "engine/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
std::vector<float> randomSignal (size_t length, unsigned seed)
{
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> signal (length);

    for (auto& x : signal)
        x = dist (random);

    return signal;
}

// Keeps as many samples as the input and drops the tail. The test k <= n also stops the unsigned n
// - k from wrapping below zero.
std::vector<double> directConvolution (const std::vector<float>& input, const std::vector<float>& response)
{
    std::vector<double> out (input.size(), 0.0);

    for (size_t n = 0; n < input.size(); ++n)
        for (size_t k = 0; k < response.size() && k <= n; ++k)
            out[n] += (double) response[k] * input[n - k];

    return out;
}

// The block sizes repeat in a cycle until the input is used up, so the list must not be empty and
// needs a size above zero.
struct ConvolutionCase { int length, partition; std::vector<int> blocks; };

class PartitionedConvolverMatchesDirect : public ::testing::TestWithParam<ConvolutionCase> {};

// Every response length against partition edges, with blocks that split and straddle partitions,
// and a reset halfway that must forget the input.
TEST_P (PartitionedConvolverMatchesDirect, SampleForSample)
{
    const auto& c = GetParam();
    const auto response = randomSignal ((size_t) c.length, 3);
    const auto input = randomSignal (3000, 4);
    const auto expected = directConvolution (input, response);

    AmpCore::PartitionedConvolver convolver (response.data(), c.length, c.partition);

    for (int pass = 0; pass < 2; ++pass)
    {
        auto out = input;
        size_t done = 0;

        for (size_t b = 0; done < out.size(); ++b)
        {
            // The last block is cut to fit: { 5, 16, 11 } covers 2976 of 3000 samples in 93
            // rounds, then gives 5, 16 and 3.
            const auto n = std::min ((size_t) c.blocks[b % c.blocks.size()], out.size() - done);
            convolver.process (out.data() + done, (int) n);
            done += n;
        }

        // Rounding errors grow roughly with the square root of the number of taps: 3e-6 for one
        // tap, about 1e-4 for 2400.
        const auto tolerance = 2.0e-6 * std::sqrt ((double) c.length) + 1.0e-6;

        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], expected[i], tolerance) << "pass " << pass << " sample " << i;

        convolver.reset();
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, PartitionedConvolverMatchesDirect, ::testing::Values (
    ConvolutionCase { 1, 64, { 64 } },
    ConvolutionCase { 2, 16, { 5, 16, 11 } },
    ConvolutionCase { 63, 64, { 64 } },
    ConvolutionCase { 64, 64, { 64 } },
    ConvolutionCase { 65, 64, { 64, 1, 63 } },
    ConvolutionCase { 500, 128, { 37, 128, 200 } },
    ConvolutionCase { 2400, 100, { 128 } },
    ConvolutionCase { 1000, 256, { 64, 512, 3 } }));

TEST (PartitionedConvolver, PartitionIsAPowerOfTwoOfAtLeastSixteen)
{
    const float tap = 1.0f;

    // Sizes are rounded up, never down: 1 becomes the minimum of 16, 100 becomes 128, and 256
    // stays.
    for (const auto& [asked, expected] : { std::pair { 1, 16 }, std::pair { 100, 128 }, std::pair { 256, 256 } })
        EXPECT_EQ (AmpCore::PartitionedConvolver (&tap, 1, asked).getPartitionSize(), expected);
}
} // namespace
