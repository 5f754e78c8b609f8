/*
 * Turns the rack's decay, shimmer, predelay and filter controls into core parameters, a ring time
 * and tone corners, keeping no state between calls. makePrepareVoicing() gives the base set,
 * applySettingsVoicing() overwrites part of it, and makeBlockParams() scales a copy of the result.
 * decayCurve() supplies the amount that makeBlockParams() and toneCorners() expect.
 */
#include "ReverbRackVoicing.h"
#include "ProportionMapping.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace AmpCore
{

namespace
{
using Setting = std::pair<int, float>;

// High enough for the longest decay's loop gain over a whole trip round tank A.
constexpr float highestLoopGain = 0.95f;

// Even at decay 0 the tank's allpasses and taps ring this long (broadband RT60).
constexpr float shortestReverbSeconds = 0.35f;

constexpr Setting prepareSettings[] {
    { 1, 0.3f }, { 4, 0.0f }, { 20, 0.0f }, { 21, 0.765f }, { 29, 57.0f }, { 31, 24.4f }, { 34, 37.57f },
    { 36, 30.0f }, { 37, 0.56f }, { 38, 73.0f }, { 39, -0.3f }, { 40, 1.5f }, { 41, 1.0555555f },
    { 42, 0.6666666f }, { 43, 2.2f }, { 54, 0.22f }, { 69, 0.29f }, { 71, 1.25f }, { 72, 0.45f },
    { 73, 0.72f }, { 74, 4.5f }, { 75, 0.2f }, { 76, 90.0f }, { 77, 1.0f }
};

// Goes on top of the prepare table: entry 21 rises from 0.765 to 0.95, while entries listed only
// above, such as 72 and 75, keep their values.
constexpr Setting refreshSettings[] {
    { 1, 0.5f }, { 11, 1.25f }, { 15, 1.0f }, { 16, 0.5f }, { 21, highestLoopGain }, { 22, 0.78f }, { 23, 3.38f }, { 24, 0.75f },
    { 25, 5.96f }, { 26, 0.7f }, { 27, 8.25f }, { 28, 0.56f }, { 29, 57.0f }, { 30, 57.0f }, { 31, 24.4f },
    { 34, 37.57f }, { 35, -0.68f }, { 36, 30.0f }, { 37, 0.62f }, { 38, 73.0f }, { 39, -0.3f },
    { 40, 1.5f }, { 41, 1.0555555f }, { 42, 0.6666666f }, { 43, 2.25f }, { 44, 0.45f }, { 49, 1.88f },
    { 50, 4.1f }, { 51, 6.96f }, { 52, 8.6f }, { 54, 0.22f }, { 55, 0.55f }, { 56, 0.35f }, { 57, 0.25f },
    { 58, 0.2f }, { 60, -0.35f }, { 61, 29.91f }, { 62, 126.21f }, { 63, 0.48f }, { 64, 0.16f },
    { 65, 0.62f }, { 66, 1.0f }, { 67, 0.1f }, { 68, 0.15f }, { 73, 0.77f }
};
} // namespace

ReverbCoreParams FloodVoicing::makePrepareVoicing() noexcept
{
    ReverbCoreParams voicing;

    for (const auto& [index, value] : prepareSettings)
        voicing[index] = value;

    return voicing;
}

void FloodVoicing::applySettingsVoicing (ReverbCoreParams& voicing) noexcept
{
    for (const auto& [index, value] : refreshSettings)
        voicing[index] = value;
}

float FloodVoicing::decayCurve (float decay) noexcept
{
    // A non-finite decay becomes 0.5, because clamp alone would let NaN through.
    const auto x = std::isfinite (decay) ? std::clamp (decay, 0.0f, 1.0f) : 0.5f;
    // Both branches meet at 0.1; below it, 0.05 becomes 0.1 * 0.5^3.2, about 0.011.
    return x > 0.1f ? x : 0.1f * std::pow (x / 0.1f, 3.2f);
}

ReverbCoreParams FloodVoicing::makeBlockParams (const ReverbCoreParams& voicing, float decayAmount) noexcept
{
    const auto c = std::clamp (decayAmount, 0.0f, 1.0f);
    // s is 1 from c = 0.1 up and 0 at c = 0, blending the entries below toward their near-dry
    // ends: c = 0.05 gives about 0.165, which takes a loop gain of 0.95 down to about 0.17.
    const auto s = c >= 0.1f ? 1.0f : std::pow (std::max (c / 0.1f, 0.0f), 2.6f);

    auto block = voicing;
    block[0] = c;
    block[4] = 0.0f;     // the rack runs its own predelay

    if (c < 0.1f)
        block[17] = (voicing[17] - 0.005f) * s + 0.005f;

    block[21] = std::min (highestLoopGain, (voicing[21] - 0.015f) * s + 0.015f);
    block[72] = std::pow (s, 1.7f) * voicing[72];
    block[73] = std::pow (s, 1.85f) * voicing[73];
    block[74] = (voicing[74] - 0.2f) * s + 0.2f;

    // Entry 75 moves the other way, from 0.2 at s = 1 up to 0.42 at s = 0; a voicing already above
    // 0.42 stays put.
    const auto tankBDampingFloor = std::max (voicing[75], 0.42f);
    block[75] = (voicing[75] - tankBDampingFloor) * s + tankBDampingFloor;
    return block;
}

float FloodVoicing::tailSeconds (float decay, float shimmer, float predelayMs) noexcept
{
    const auto decaySeconds = std::max (shortestReverbSeconds,
                                        mapProportionLogCentred (std::clamp (decay, 0.0f, 1.0f), 0.1f, 3.0f, 10.0f));
    const auto bloomSeconds = std::clamp (shimmer, 0.0f, 1.0f) * 3.5f;
    // The longer ring decides: a 0.35 s decay, full shimmer and 100 ms predelay give 0.2 + 0.1 +
    // max (0.42, 3.5) = 3.8 s.
    return 0.2f + std::clamp (predelayMs * 0.001f, 0.0f, 0.25f) + std::max (1.2f * decaySeconds, bloomSeconds);
}

FloodVoicing::ToneCorners FloodVoicing::toneCorners (float highPassHz, float lowPassHz, float decayAmount) noexcept
{
    const auto t = std::clamp (highPassHz, 20.0f, 4000.0f);
    const auto h = std::max (t + 20.0f, std::min (lowPassHz, 20000.0f));
    const auto j = std::pow (std::clamp (decayAmount, 0.0f, 1.0f), 1.1f);
    const auto highPass = std::clamp ((1.0f - 0.34f * j) * t, 20.0f, 4000.0f);
    // At full decay, corners of 100 and 8000 Hz become 66 and 9800 Hz; the 20 Hz gap is enforced
    // again because both have moved.
    return { highPass, std::max (highPass + 20.0f, std::min (20000.0f, j * 1800.0f + h)) };
}

} // namespace AmpCore
