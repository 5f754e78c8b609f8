/*
 * Turns audio time gained on the clock into a bounded rest.
 */
#include "standalone/audio/alsa/FreeRunPacing.h"

#include <algorithm>

namespace juce::gravlok_standalone
{
double secondsToRest (double secondsMoved, double secondsElapsed, double slackSeconds, double periodSeconds) noexcept
{
    constexpr double fastClock = 1.01;
    // 2 s moved in 1 s with 0.1 s slack: 0.89 s ahead.
    const auto ahead = secondsMoved - fastClock * secondsElapsed - slackSeconds;
    return std::clamp (ahead, 0.0, periodSeconds);
}
} // namespace juce::gravlok_standalone
