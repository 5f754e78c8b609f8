#pragma once

#include <algorithm>
#include <cmath>

namespace AmpCore
{

/** Maps a proportion 0..1 onto minimum..maximum along an exponential curve that passes
    through centre at 0.5, so a knob spends half its travel below the centre value.
    Degenerate arguments are repaired rather than rejected: the minimum is at least 0.05,
    the maximum at least 0.05 above it, and the centre is kept strictly inside.
    Pure and allocation-free: safe on the audio thread.
*/
inline float mapProportionLogCentred (float proportion, float minimum, float centre, float maximum) noexcept
{
    const auto low = std::max (minimum, 0.05f);
    const auto high = std::max (maximum, low + 0.05f);
    const auto ratio = high / low;

    if (ratio <= 1.0001f)
        return low;

    const auto mid = std::clamp (centre, low + 0.01f, high - 0.01f);
    auto exponent = std::log (std::clamp (std::log (mid / low) / std::log (ratio), 0.01f, 0.99f)) / std::log (0.5f);

    if (! std::isfinite (exponent) || exponent < 0.05f)
        exponent = 1.0f;

    return low * std::pow (ratio, std::pow (std::clamp (proportion, 0.0f, 1.0f), exponent));
}

} // namespace AmpCore
