#include "standalone/audio/DeviceClock.h"

namespace juce::gravlok_standalone
{
double DeviceClock::slackSeconds (double sampleRate, int bufferSize) noexcept
{
    return jmax (0.25, sampleRate > 0.0 ? 8.0 * bufferSize / sampleRate : 0.0);
}

DeviceClock::Verdict DeviceClock::judge (double elapsedSeconds, int64 samples, double secondsSinceLastCallback,
                                         double sampleRate, int bufferSize) noexcept
{
    if (sampleRate <= 0.0)
        return Verdict::keepsTime;

    if (secondsSinceLastCallback >= stoppedSeconds)
        return Verdict::stopped;

    const auto ahead = (double) samples / sampleRate - elapsedSeconds;
    return ahead > slackSeconds (sampleRate, bufferSize) ? Verdict::runsAhead : Verdict::keepsTime;
}

void DeviceClock::restart (double nowSeconds, int64 totalSamples) noexcept
{
    restartedAt = spanStart = lastCallback = nowSeconds;
    spanStartSamples = lastSamples = totalSamples;
    keptTime = false;
}

DeviceClock::Verdict DeviceClock::update (double nowSeconds, int64 totalSamples, double sampleRate, int bufferSize) noexcept
{
    if (totalSamples != lastSamples)
    {
        lastSamples = totalSamples;
        lastCallback = nowSeconds;
    }

    const auto verdict = judge (nowSeconds - spanStart, totalSamples - spanStartSamples, nowSeconds - lastCallback,
                                sampleRate, bufferSize);

    if (verdict == Verdict::keepsTime && nowSeconds - restartedAt >= provenSeconds)
        keptTime = true;

    if (verdict == Verdict::keepsTime && nowSeconds - spanStart >= spanSeconds)
    {
        spanStart = nowSeconds;
        spanStartSamples = totalSamples;
    }

    return verdict;
}
} // namespace juce::gravlok_standalone
