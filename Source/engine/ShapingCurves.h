#pragma once

#include <algorithm>
#include <cmath>

namespace AmpCore
{

/** The amplifier's waveshaping curves: plain functions of one sample, safe on any thread. They are
    inline and free of library calls so that the loops running them vectorise. */

/** std::clamp on values rather than references, which the compiler turns into min/max
    instructions inside vectorised loops; the same result for every input, NaN included. */
inline float clampValue (float x, float lo, float hi) noexcept
{
    x = x < lo ? lo : x;
    return hi < x ? hi : x;
}

/** tanh as a 13/6 rational, within 4e-7 of the true value (libm's tanhf: 2e-7) and
    exactly +-1 from +-7.9 on; no branches, so loops over it vectorise. */
inline float fastTanh (float x) noexcept
{
    x = clampValue (x, -7.90531110763549805f, 7.90531110763549805f);
    const auto x2 = x * x;
    auto p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    auto q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return x * p / q;
}

/** Rational tanh approximation; meets +-1 with zero slope at +-3 and rises gently (slope 1/9) beyond. */
inline float rationalTanh (float z) noexcept
{
    const auto z2 = z * z;
    return z * (z2 + 27.0f) / (9.0f * z2 + 27.0f + 1.0e-6f);
}

/** Biased triode: asymmetric, zero at zero input. */
inline float triodeNew (float x, float drive) noexcept
{
    constexpr float bias = 0.085f;
    const auto k = 1.22f * drive;
    return 0.955f * (rationalTanh (k * (x + bias)) - rationalTanh (k * bias));
}

/** Symmetric triode. */
inline float triodeOld (float x, float drive) noexcept
{
    return rationalTanh (drive * x);
}

inline float shaperTriode080 (float x) noexcept { return triodeNew (x, 0.8f); }
inline float shaperTriode150 (float x) noexcept { return triodeNew (x, 1.5f); }
inline float shaperTriode100 (float x) noexcept { return triodeNew (x, 1.0f); }
inline float shaperTanh110 (float x) noexcept   { return fastTanh (1.1f * x); }

inline float shaperBoosterClip (float x) noexcept
{
    return std::clamp (x + 0.6f * x * std::abs (x) - 0.2f * x * x * x, -1.0f, 1.0f);
}

/** EL84 power valves: slightly asymmetric, zero at zero input. */
inline float powerCurveEL84 (float x) noexcept
{
    constexpr float tanhOfBias = 0.04995837496f; // tanh (0.05)
    return fastTanh (rationalTanh (1.12f * x) + 0.05f) - tanhOfBias;
}

/** 6L6 power valves; tanh (0) is zero, so the curve is plain tanh. */
inline float powerCurve6L6 (float x) noexcept
{
    return fastTanh (x);
}

} // namespace AmpCore
