#pragma once

#include <juce_dsp/juce_dsp.h>
#include <array>

namespace AmpCore
{

/** A second-order section with the framework IIR filter's coefficient object and its arithmetic,
    operation for operation, so it gives the same samples bit for bit. Its state is open to
    `processChain`, which runs several sections in one pass: a lone section waits on its own
    recursion every sample, while sections side by side overlap. */
template <typename SampleType>
class BiquadFilter
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<SampleType>;

    BiquadFilter() : coefficients (new Coefficients (1, 0, 0, 1, 0, 0)) {}

    void reset() noexcept   { s1 = s2 = 0; }

    /** One sample; call snapToZero after a block of these. */
    SampleType processSample (SampleType x) noexcept
    {
        const auto* c = coefficients->getRawCoefficients();
        return step (x, c[0], c[1], c[2], c[3], c[4], s1, s2);
    }

    void snapToZero() noexcept
    {
        juce::dsp::util::snapToZero (s1);
        juce::dsp::util::snapToZero (s2);
    }

    /** Normalised { b0, b1, b2, a1, a2 }; assign through it to redesign (no allocation once second order). */
    typename Coefficients::Ptr coefficients;

    /** Transposed direct form II, written as the framework writes it. */
    static SampleType step (SampleType x, SampleType b0, SampleType b1, SampleType b2, SampleType a1, SampleType a2,
                            SampleType& lv1, SampleType& lv2) noexcept
    {
        const auto y = (x * b0) + lv1;
        lv1 = (x * b1) - (y * a1) + lv2;
        lv2 = (x * b2) - (y * a2);
        return y;
    }

    SampleType s1 {}, s2 {};
};

/** Runs sections in series over a block in place (the block may be of another sample type), all within one pass over the samples, then
    snaps their states as the framework does after a block. */
template <typename SampleType, size_t N, typename BlockType>
void processChain (const std::array<BiquadFilter<SampleType>*, N>& sections, BlockType* x, int numSamples) noexcept
{
    SampleType b0[N], b1[N], b2[N], a1[N], a2[N], lv1[N], lv2[N];

    for (size_t k = 0; k < N; ++k)
    {
        const auto* c = sections[k]->coefficients->getRawCoefficients();
        b0[k] = c[0]; b1[k] = c[1]; b2[k] = c[2]; a1[k] = c[3]; a2[k] = c[4];
        lv1[k] = sections[k]->s1;
        lv2[k] = sections[k]->s2;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        auto v = (SampleType) x[i];

        for (size_t k = 0; k < N; ++k)
            v = BiquadFilter<SampleType>::step (v, b0[k], b1[k], b2[k], a1[k], a2[k], lv1[k], lv2[k]);

        x[i] = (BlockType) v;
    }

    for (size_t k = 0; k < N; ++k)
    {
        sections[k]->s1 = lv1[k];
        sections[k]->s2 = lv2[k];
        sections[k]->snapToZero();
    }
}

/** Pointers to every section of an array, in order, for processChain. */
template <typename SampleType, size_t N>
std::array<BiquadFilter<SampleType>*, N> chainOf (std::array<BiquadFilter<SampleType>, N>& sections) noexcept
{
    std::array<BiquadFilter<SampleType>*, N> pointers;

    for (size_t k = 0; k < N; ++k)
        pointers[k] = &sections[k];

    return pointers;
}

template <typename SampleType>
void processFilter (BiquadFilter<SampleType>& section, SampleType* x, int numSamples) noexcept
{
    processChain (std::array<BiquadFilter<SampleType>*, 1> { &section }, x, numSamples);
}

} // namespace AmpCore
