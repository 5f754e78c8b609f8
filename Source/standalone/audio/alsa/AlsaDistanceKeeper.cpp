#include "standalone/audio/alsa/AlsaDistanceKeeper.h"

#include <cstdlib>
#include <utility>

namespace juce::gravlok_standalone
{
AlsaDistanceKeeper::AlsaDistanceKeeper (int periodFrames, int windowPasses)
    : period (jmax (1, periodFrames)), window (jmax (1, windowPasses))
{
}

void AlsaDistanceKeeper::restarted() noexcept
{
    passes = 0;
    sum = 0;
}

AlsaDistanceKeeper::Action AlsaDistanceKeeper::next (int64 distance) noexcept
{
    // Less than a period below nothing is a pointer read between two of its steps.
    if (distance < -period)
        return Action::restart;

    sum += distance;

    if (++passes < window)
        return Action::none;

    // Averaged: a pointer that moves a period at a time shows a steady distance a period apart.
    const auto mean = sum / window;
    passes = 0;
    sum = 0;

    if (! hasKept)
    {
        kept = mean;
        hasKept = true;
        return Action::none;
    }

    // Two windows one way in a row: one alone is a clock held up and catching up, not a drift.
    const auto drift = mean > kept + period ? 1 : mean < kept - period ? -1 : 0;

    if (drift == 0 || std::exchange (pendingDrift, drift) != drift)
        return Action::none;

    pendingDrift = 0;

    // Clocks drift a period at a time: a distance further off moved in one go (a device that
    // stood still and went on, a session that measured it while it did), and the corrections
    // that walk it back are no sign of two clocks. One the other way is one clock after all.
    const auto stepped = std::abs (mean - kept) >= stepPeriods * period;
    correctionsOneWay = stepped ? 0 : drift == lastDrift ? correctionsOneWay + 1 : 1;
    lastDrift = stepped ? 0 : drift;
    separateClocks = correctionsOneWay >= correctionsForSeparateClocks;
    return drift > 0 ? Action::dropPeriod : Action::insertPeriod;
}
} // namespace juce::gravlok_standalone
