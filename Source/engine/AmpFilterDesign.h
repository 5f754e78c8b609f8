#pragma once

#include "BiquadFilter.h"
#include "DspHelpers.h"

namespace AmpCore::AmpFilterDesign
{

using Biquad = BiquadCoefficients;
using Filter = BiquadFilter<float>;

/** Keeps a corner between 1 Hz and the rate's ceiling, so fixed designs stay stable down to 8 kHz. */
float clampCorner (double sampleRate, float hz) noexcept;

/** Decibels to a linear factor; at or below -100 dB gives 0. */
float decibelsToGain (float dB) noexcept;

Biquad peak (double sampleRate, float hz, float q, float gainDb) noexcept;
Biquad lowShelf (double sampleRate, float hz, float q, float gainDb) noexcept;
Biquad highShelf (double sampleRate, float hz, float q, float gainDb) noexcept;

/** Second-order bilinear high- and low-passes, with 1 / Q given directly. */
Biquad highPass (double sampleRate, float hz, double inverseQ) noexcept;
Biquad lowPass (double sampleRate, float hz, double inverseQ) noexcept;

/** Replaces the coefficients in place (no allocation once the filter is second order);
    the filter state stays. */
void assign (Filter& filter, const Biquad& coefficients) noexcept;

/** Makes a filter second order and clears it; may allocate: prepare only. */
void prepareFilter (Filter& filter);

} // namespace AmpCore::AmpFilterDesign
