#include "standalone/audio/take/DeviceClock.h"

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

double DeviceClock::owedSeconds (double sampleRate, int bufferSize) noexcept
{
    return stoppedSeconds + slackSeconds (sampleRate, bufferSize);
}

DeviceClock::Verdict DeviceClock::judge (double elapsedSeconds, double behindSeconds, int64 samples,
                                         double secondsSinceLastCallback, double sampleRate, int bufferSize) noexcept
{
    if (sampleRate <= 0.0)
        return Verdict::keepsTime;

    if (secondsSinceLastCallback >= stoppedSeconds)
        return Verdict::stopped;

    const auto lead = leadOf (elapsedSeconds, behindSeconds, samples, sampleRate);

    return lead > slackSeconds (sampleRate, bufferSize) ? Verdict::runsAhead
         : -lead > owedSeconds (sampleRate, bufferSize) ? Verdict::runsBehind
                                                        : Verdict::keepsTime;
}

LossVerdict::Side DeviceClock::whoLost (double lostSeconds, double programSeconds, int dropouts, int programDropouts) noexcept
{
    const auto bySeconds = lostSeconds > 0.0 ? jmin (1.0, programSeconds / lostSeconds) : -1.0;
    const auto byDropouts = dropouts > 0 ? (double) programDropouts / dropouts : -1.0;

    if (bySeconds < 0.0 && byDropouts < 0.0)
        return LossVerdict::Side::none;

    if (jmax (bySeconds, byDropouts) >= LossVerdict::sideShare)
        return LossVerdict::Side::programLate;

    return jmax (bySeconds, byDropouts) <= 1.0 - LossVerdict::sideShare ? LossVerdict::Side::device
                                                                          : LossVerdict::Side::none;
}

void DeviceClock::writeOff (double seconds, double nowSeconds, double sampleRate, int bufferSize) noexcept
{
    if (seconds <= 0.0)
        return;

    lost += seconds;
    writtenOffAt = nowSeconds;
    reclaimable = jmin (reclaimable + seconds, owedSeconds (sampleRate, bufferSize));
}

void DeviceClock::restart (double nowSeconds, int64 totalSamples) noexcept
{
    restartedAt = spanStart = nowSeconds;
    spanStartSamples = totalSamples;
    behind = lost = reclaimable = leastLag = fellWhileCalling = 0.0;
    keptTime = calledBack = runningBehind = fellBehindInSpan = false;
    lossesInARow = 0;
}

DeviceClock::Verdict DeviceClock::update (double nowSeconds, int64 totalSamples, double lastCallbackSeconds,
                                          double sampleRate, int bufferSize) noexcept
{
    // A device just opened may wait for its sound server to link it (a PipeWire stream, longer
    // under load): until its first callback it has firstCallbackSeconds, and its time counts
    // from there.
    if (lastCallbackSeconds < restartedAt)
        return judge (0.0, 0.0, 0, nowSeconds - restartedAt - (firstCallbackSeconds - stoppedSeconds), sampleRate, bufferSize);

    const auto samples = totalSamples - spanStartSamples;

    if (! std::exchange (calledBack, true) && sampleRate > 0.0)
        spanStart = nowSeconds - (double) samples / sampleRate;

    const auto elapsed = nowSeconds - spanStart;
    const auto sinceLastCallback = nowSeconds - lastCallbackSeconds;
    const auto slack = slackSeconds (sampleRate, bufferSize);

    // Audio written off as lost that comes after all (a sound server delivering all it owes
    // after a pause) was owed: the device caught up, it did not run ahead.
    // It owes it for a span at most.
    if (nowSeconds - writtenOffAt > spanSeconds)
        reclaimable = 0.0;

    if (const auto lead = sampleRate > 0.0 ? leadOf (elapsed, behind, samples, sampleRate) : 0.0;
        lead > slack && lead - reclaimable <= slack)
    {
        const auto owed = jmin (reclaimable, lead);
        behind += owed;
        leastLag += owed;
        lost -= owed;
        reclaimable -= owed;
    }

    const auto verdict = judge (elapsed, behind, samples, sinceLastCallback, sampleRate, bufferSize);

    if (sampleRate <= 0.0 || verdict == Verdict::stopped || verdict == Verdict::runsAhead)
        return verdict;

    auto lag = -leadOf (elapsed, behind, samples, sampleRate);

    // No stall short of the stopped limit leaves a device this far behind: the rest is lost. A
    // device that got there while it called back runs behind; stalls in a row lose audio, but
    // are no slow device.
    if (verdict == Verdict::runsBehind)
    {
        const auto excess = lag - owedSeconds (sampleRate, bufferSize);
        writeOff (excess, nowSeconds, sampleRate, bufferSize);
        behind -= excess;
        lag -= excess;
        leastLag -= excess;

        if (sinceLastCallback < slack && (fellWhileCalling += excess) > slack)
            runningBehind = fellBehindInSpan = true;
    }

    leastLag = jmin (leastLag, lag);

    if (nowSeconds - restartedAt >= provenSeconds)
        keptTime = true;

    if (elapsed >= spanSeconds)
    {
        // Within the slack the device is on time, as a card slightly slower or faster than the
        // wall clock. Beyond it, what it was behind at the span's start and did not catch up
        // anywhere within the span is lost; the rest it may still catch up.
        const auto stale = lag > slack ? jmax (0.0, jmin (behind, leastLag)) : 0.0;
        writeOff (stale, nowSeconds, sampleRate, bufferSize);
        // Two lost stalls in a row are no slow device yet; losing while falling further behind at
        // two span ends in a row is.
        lossesInARow = stale > 0.0 && lag - stale > slack ? lossesInARow + 1 : 0;
        runningBehind = fellBehindInSpan || lossesInARow >= 2;
        fellBehindInSpan = false;
        fellWhileCalling = 0.0;
        behind = leastLag = lag > slack ? lag - stale : 0.0;
        spanStart = nowSeconds;
        spanStartSamples = totalSamples;
    }

    return runningBehind ? Verdict::runsBehind : Verdict::keepsTime;
}
} // namespace juce::gravlok_standalone
