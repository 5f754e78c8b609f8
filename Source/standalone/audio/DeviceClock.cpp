#include "standalone/audio/DeviceClock.h"

namespace juce::gravlok_standalone
{
namespace
{
/** Seconds of audio delivered beyond the wall clock; below zero while the device is behind. */
double leadOf (double elapsedSeconds, double behindSeconds, int64 samples, double sampleRate) noexcept
{
    return (double) samples / sampleRate - elapsedSeconds - behindSeconds;
}
} // namespace

double DeviceClock::slackSeconds (double sampleRate, int bufferSize) noexcept
{
    return jmax (0.25, sampleRate > 0.0 ? 8.0 * bufferSize / sampleRate : 0.0);
}

DeviceClock::Verdict DeviceClock::judge (double elapsedSeconds, double behindSeconds, int64 samples,
                                         double secondsSinceLastCallback, double sampleRate, int bufferSize) noexcept
{
    if (sampleRate <= 0.0)
        return Verdict::keepsTime;

    if (secondsSinceLastCallback >= stoppedSeconds)
        return Verdict::stopped;

    return leadOf (elapsedSeconds, behindSeconds, samples, sampleRate) > slackSeconds (sampleRate, bufferSize)
             ? Verdict::runsAhead : Verdict::keepsTime;
}

void DeviceClock::restart (double nowSeconds, int64 totalSamples) noexcept
{
    restartedAt = spanStart = nowSeconds;
    spanStartSamples = totalSamples;
    behind = 0.0;
    keptTime = false;
}

DeviceClock::Verdict DeviceClock::update (double nowSeconds, int64 totalSamples, double lastCallbackSeconds,
                                          double sampleRate, int bufferSize) noexcept
{
    const auto elapsed = nowSeconds - spanStart;
    const auto samples = totalSamples - spanStartSamples;
    // A device just opened may wait for its sound server to link it (a PipeWire stream, longer
    // under load): until its first callback it has firstCallbackSeconds.
    const auto calledBack = lastCallbackSeconds >= restartedAt;
    const auto sinceLastCallback = calledBack ? nowSeconds - lastCallbackSeconds
                                              : nowSeconds - restartedAt - (firstCallbackSeconds - stoppedSeconds);
    const auto verdict = judge (elapsed, behind, samples, sinceLastCallback, sampleRate, bufferSize);

    if (verdict == Verdict::keepsTime && calledBack && nowSeconds - restartedAt >= provenSeconds)
        keptTime = true;

    // A span that started while the device was behind (its sound server paused) would take its
    // catch-up for running ahead: the new span keeps the lag. A lead within the slack is let go,
    // as a slightly fast card's.
    if (verdict == Verdict::keepsTime && elapsed >= spanSeconds)
    {
        behind = sampleRate > 0.0 ? jlimit (0.0, catchUpSeconds, -leadOf (elapsed, behind, samples, sampleRate)) : 0.0;
        spanStart = nowSeconds;
        spanStartSamples = totalSamples;
    }

    return verdict;
}
} // namespace juce::gravlok_standalone
