/*
 * Shapes single samples without memory: the triode curves scale their input into rationalTanh(),
 * and the power curves end in tanh, which bounds them.
 */
#include "ShapingCurves.h"

#include <algorithm>
#include <cmath>

namespace AmpCore
{

float rationalTanh (float z) noexcept
{
    const auto z2 = z * z;
    return z * (z2 + 27.0f) / (9.0f * z2 + 27.0f + 1.0e-6f);
}

float triodeNew (float x, float drive) noexcept
{
    constexpr float bias = 0.085f;
    const auto k = 1.22f * drive;
    // Subtracting the curve's value at the bias removes the offset: at drive 1 and x = 0 both
    // terms are about 0.103 and cancel.
    return 0.955f * (rationalTanh (k * (x + bias)) - rationalTanh (k * bias));
}

float triodeOld (float x, float drive) noexcept
{
    return rationalTanh (drive * x);
}

float shaperTriode080 (float x) noexcept { return triodeNew (x, 0.8f); }
float shaperTriode150 (float x) noexcept { return triodeNew (x, 1.5f); }
float shaperTriode100 (float x) noexcept { return triodeNew (x, 1.0f); }
float shaperTanh110 (float x) noexcept   { return std::tanh (1.1f * x); }

float shaperBoosterClip (float x) noexcept
{
    // The square term keeps the sign of x, so the curve stays symmetric: 0.5 gives 0.625, and 1
    // gives 1.4, clipped to 1.
    return std::clamp (x + 0.6f * x * std::abs (x) - 0.2f * x * x * x, -1.0f, 1.0f);
}

float powerCurveEL84 (float x) noexcept
{
    constexpr float tanhOfBias = 0.04995837496f; // tanh (0.05)
    return std::tanh (rationalTanh (1.12f * x) + 0.05f) - tanhOfBias;
}

float powerCurve6L6 (float x) noexcept
{
    // tanh (0) is zero: the curve is plain tanh.
    return std::tanh (x);
}

} // namespace AmpCore
