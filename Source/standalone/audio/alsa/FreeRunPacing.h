#pragma once

namespace juce::gravlok_standalone
{
/** How long a device's thread rests after a pass, so that a device that delivers faster than real
    time (ALSA's null device never waits) is driven at about real time, not spun on: nothing while
    the audio moved since the start is no further ahead of the time elapsed than slack (and 1 %, a
    clock a little fast); beyond, the excess, at most a period. */
double secondsToRest (double secondsMoved, double secondsElapsed, double slackSeconds, double periodSeconds) noexcept;
} // namespace juce::gravlok_standalone
