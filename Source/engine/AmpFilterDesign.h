#pragma once

#include <juce_dsp/juce_dsp.h>
#include <array>

namespace AmpCore::AmpFilterDesign
{

/** Biquad coefficients in the framework's array layout: b0, b1, b2, a0, a1, a2. */
using Biquad = std::array<float, 6>;

using Filter = juce::dsp::IIR::Filter<float>;

/** 1 / Q for the in-place bilinear designs. */
constexpr float inverseQ0707 = 1.4144272f;

/** Keeps a corner below Nyquist, so fixed designs stay stable down to 8 kHz. */
float clampCorner (double sampleRate, float hz) noexcept;

/** Decibels to a linear factor; at or below -100 dB gives 0. */
float decibelsToGain (float dB) noexcept;

Biquad peak (double sampleRate, float hz, float q, float gainDb) noexcept;
Biquad lowShelf (double sampleRate, float hz, float q, float gainDb) noexcept;
Biquad highShelf (double sampleRate, float hz, float q, float gainDb) noexcept;

/** Second-order bilinear high- and low-passes, with 1 / Q given directly. */
Biquad highPass (double sampleRate, float hz, float inverseQ) noexcept;
Biquad lowPass (double sampleRate, float hz, float inverseQ) noexcept;

/** Replaces the coefficients in place (no allocation once the filter is second order);
    the filter state stays. */
void assign (Filter& filter, const Biquad& coefficients) noexcept;

/** Runs a filter over a mono block in place; the filter snaps its state afterwards. */
void run (Filter& filter, float* samples, int numSamples) noexcept;

/** Makes a filter second order and clears it; may allocate: prepare only. */
void prepareFilter (Filter& filter);

} // namespace AmpCore::AmpFilterDesign
