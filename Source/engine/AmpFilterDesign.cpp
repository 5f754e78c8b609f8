#include "AmpFilterDesign.h"

namespace AmpCore::AmpFilterDesign
{

using Array = juce::dsp::IIR::ArrayCoefficients<float>;

float clampCorner (double sampleRate, float hz) noexcept
{
    return juce::jlimit (1.0f, (float) (0.45 * sampleRate), hz);
}

float decibelsToGain (float dB) noexcept
{
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

Biquad peak (double sampleRate, float hz, float q, float gainDb) noexcept
{
    return Array::makePeakFilter (sampleRate, clampCorner (sampleRate, hz), q, std::pow (10.0f, gainDb / 20.0f));
}

Biquad lowShelf (double sampleRate, float hz, float q, float gainDb) noexcept
{
    return Array::makeLowShelf (sampleRate, clampCorner (sampleRate, hz), q, std::pow (10.0f, gainDb / 20.0f));
}

Biquad highShelf (double sampleRate, float hz, float q, float gainDb) noexcept
{
    return Array::makeHighShelf (sampleRate, clampCorner (sampleRate, hz), q, std::pow (10.0f, gainDb / 20.0f));
}

Biquad highPass (double sampleRate, float hz, float inverseQ) noexcept
{
    const auto k = (float) std::tan (juce::MathConstants<double>::pi * clampCorner (sampleRate, hz) / sampleRate);
    const auto k2 = k * k;
    const auto n = 1.0f / (1.0f + k * inverseQ + k2);
    return { n, -2.0f * n, n, 1.0f, 2.0f * n * (k2 - 1.0f), n * (1.0f - k * inverseQ + k2) };
}

Biquad lowPass (double sampleRate, float hz, float inverseQ) noexcept
{
    const auto c = 1.0f / (float) std::tan (juce::MathConstants<double>::pi * clampCorner (sampleRate, hz) / sampleRate);
    const auto c2 = c * c;
    const auto n = 1.0f / (1.0f + c * inverseQ + c2);
    return { n, 2.0f * n, n, 1.0f, 2.0f * n * (1.0f - c2), n * (1.0f - c * inverseQ + c2) };
}

void assign (Filter& filter, const Biquad& coefficients) noexcept
{
    *filter.coefficients = coefficients;
}

void run (Filter& filter, float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    float* channels[] = { samples };
    juce::dsp::AudioBlock<float> block (channels, 1, (size_t) numSamples);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void prepareFilter (Filter& filter)
{
    // A flat second-order design sizes the state once; later designs keep the order.
    *filter.coefficients = Biquad { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    filter.reset();
}

} // namespace AmpCore::AmpFilterDesign
