/*
 * Holds the engine's biquad filters to the exact output of juce::dsp::IIR::Filter. Three filters
 * in series run one after another in the framework and in a single processChain call, on the same
 * noise and with the same coefficients, in float and in double. The last test compares block
 * processing with sample by sample processing. Equality is exact throughout, so even reordering
 * the arithmetic can fail these tests.
 */
#include "engine/AmpFilterDesign.h"
#include "engine/BiquadFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The fixed seed gives both filter paths the same noise, between -0.5 and 0.5.
template <typename SampleType>
std::vector<SampleType> noise (int numSamples)
{
    juce::Random random (7);
    std::vector<SampleType> x ((size_t) numSamples);

    for (auto& v : x)
        v = (SampleType) (0.5f * (random.nextFloat() * 2.0f - 1.0f));

    return x;
}

const AmpCore::BiquadCoefficients designs[] {
    AmpCore::AmpFilterDesign::peak (48000.0, 70.0f, 0.9f, 6.0f),
    AmpCore::makeBilinearHighPass (48000.0, 25.0, AmpCore::inverseQ0707),
    AmpCore::AmpFilterDesign::highShelf (48000.0, 3000.0f, 0.5f, -4.0f),
};

// The chain must give the framework's filters' samples bit for bit, state and snapping included,
// block after block, in single and in double precision.
template <typename SampleType>
void expectChainMatchesFramework()
{
    std::array<juce::dsp::IIR::Filter<SampleType>, 3> framework;
    std::array<AmpCore::BiquadFilter<SampleType>, 3> chain;

    for (size_t k = 0; k < chain.size(); ++k)
    {
        std::array<SampleType, 6> c;

        for (size_t j = 0; j < c.size(); ++j)
            c[j] = (SampleType) designs[k][j];

        *framework[k].coefficients = c;
        // Resetting after the coefficients are set lets the framework's filter size its state to
        // their order.
        framework[k].reset();
        *chain[k].coefficients = c;
    }

    auto expected = noise<SampleType> (1000);
    auto actual = expected;

    // Uneven blocks, then silence long enough for the states to snap to zero.
    expected.resize (40000, SampleType());
    // The first 1000 samples stay noise and the other 39000 are zero, a tail in which the states
    // decay far enough to snap.
    actual.resize (40000, SampleType());

    // Block lengths run 1, 38, 75, 112, 149, 186, 223, 60 and so on, so state is carried over
    // boundaries at many different offsets.
    for (int start = 0, block = 1; start < (int) expected.size(); start += block, block = block % 200 + 37)
    {
        const auto n = std::min (block, (int) expected.size() - start);
        auto* data = expected.data() + start;

        for (auto& f : framework)
        {
            juce::dsp::AudioBlock<SampleType> audio (&data, 1, (size_t) n);
            f.process (juce::dsp::ProcessContextReplacing<SampleType> (audio));
        }

        AmpCore::processChain (AmpCore::chainOf (chain), actual.data() + start, n);
    }

    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ (expected[i], actual[i]) << i;

    // Agreement alone could also hold for two tiny tails; an exact zero shows that the states did
    // snap.
    EXPECT_EQ (actual.back(), SampleType());
}

TEST (BiquadFilter, ChainMatchesTheFrameworkInSinglePrecision)
{
    expectChainMatchesFramework<float>();
}

TEST (BiquadFilter, ChainMatchesTheFrameworkInDoublePrecision)
{
    expectChainMatchesFramework<double>();
}

TEST (BiquadFilter, SampleBySampleMatchesTheChain)
{
    // Two filters with equal coefficients are needed, because each call advances the state of the
    // filter it runs on.
    AmpCore::BiquadFilter<float> one, other;
    *one.coefficients = designs[0];
    *other.coefficients = designs[0];

    auto block = noise<float> (300);
    auto samples = block;

    AmpCore::processFilter (one, block.data(), (int) block.size());

    for (auto& x : samples)
        x = other.processSample (x);

    for (size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ (block[i], samples[i]) << i;
}

} // namespace
