/*
 * Turns a corner in Hz, a Q or its inverse and, for peaks and shelves, a gain in dB into
 * second-order coefficients. Each design limits its corner through clampCorner first. Call
 * prepareFilter on a filter before audio starts, so that assign can later swap designs without
 * allocating.
 */
#include "AmpFilterDesign.h"

namespace AmpCore::AmpFilterDesign
{

using Array = juce::dsp::IIR::ArrayCoefficients<float>;

float clampCorner (double sampleRate, float hz) noexcept
{
    return juce::jlimit (1.0f, (float) cornerCeiling (sampleRate), hz);
}

float decibelsToGain (float dB) noexcept
{
    // -6 dB gives about 0.5. The cut-off makes -100 dB true silence instead of a factor of
    // 0.00001.
    return dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

Biquad peak (double sampleRate, float hz, float q, float gainDb) noexcept
{
    // The gain is converted without decibelsToGain, whose 0 at -100 dB would have the peak formula
    // divide by zero.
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

Biquad highPass (double sampleRate, float hz, double inverseQ) noexcept
{
    return makeBilinearHighPass (sampleRate, clampCorner (sampleRate, hz), inverseQ);
}

Biquad lowPass (double sampleRate, float hz, double inverseQ) noexcept
{
    return makeBilinearLowPass (sampleRate, clampCorner (sampleRate, hz), inverseQ);
}

void assign (Filter& filter, const Biquad& coefficients) noexcept
{
    *filter.coefficients = coefficients;
}

void prepareFilter (Filter& filter)
{
    // A flat second-order design sizes the state once; later designs keep the order.
    *filter.coefficients = Biquad { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    filter.reset();
}

} // namespace AmpCore::AmpFilterDesign
