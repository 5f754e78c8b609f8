#pragma once

namespace AmpCore
{

/** The amplifier's waveshaping curves: plain functions of one sample, safe on any thread. */

/** Rational tanh approximation; meets +-1 with zero slope at +-3 and rises gently (slope 1/9) beyond. */
float rationalTanh (float z) noexcept;

/** Biased triode: asymmetric, zero at zero input. */
float triodeNew (float x, float drive) noexcept;

/** Symmetric triode. */
float triodeOld (float x, float drive) noexcept;

float shaperTriode080 (float x) noexcept;
float shaperTriode150 (float x) noexcept;
float shaperTriode100 (float x) noexcept;
float shaperTanh110 (float x) noexcept;
float shaperBoosterClip (float x) noexcept;

/** EL84 power valves: slightly asymmetric, zero at zero input. */
float powerCurveEL84 (float x) noexcept;

/** 6L6 power valves. */
float powerCurve6L6 (float x) noexcept;

} // namespace AmpCore
