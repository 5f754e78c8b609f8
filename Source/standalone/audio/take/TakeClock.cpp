#include "standalone/audio/take/TakeClock.h"

namespace juce::gravlok_standalone
{
void TakeClock::start (double nowSeconds, bool deviceCountsGaps) noexcept
{
    countsGaps = deviceCountsGaps;
    startedAt = lastCallback = nowSeconds;
    held = floor = lag = lastBlock = settled = leftOut = weighed = 0.0;
    evidence = {};
    stoppedBefore = stopLeft = 0.0;
    anyBlock = blockWeighed = false;
    current = previous = {};
}

void TakeClock::add (double nowSeconds, int numSamples, double sampleRate, const LossVerdict::Program& program) noexcept
{
    if (sampleRate <= 0.0 || numSamples <= 0)
        return;

    const auto block = numSamples / sampleRate;
    held += block;
    const auto newLag = nowSeconds - startedAt - held;

    // The first block may come up to its own length after the start: that much is in flight, the
    // rest of the wait is missing. Later, the device's lag at its most ahead is what is in flight,
    // rising as slowly as a clock a little slower than the wall clock would make it.
    if (! std::exchange (anyBlock, true))
        floor = jmin (newLag, 0.0);
    else
        floor = jmin (newLag, floor + driftAllowance * (nowSeconds - lastCallback));

    lag = newLag;
    lastCallback = nowSeconds;
    lastBlock = block;

    const auto missing = lag - floor;

    // Only a rise beyond what was weighed already is a gap: a block's jitter, again and again,
    // would outweigh any stall.
    if (missing > weighed && ! countsGaps)
        weigh (missing - std::exchange (weighed, missing), program);
    else
        weighed = jmin (weighed, missing + jitterSeconds);

    stoppedBefore = std::exchange (blockWeighed, false) ? std::exchange (stopLeft, 0.0) : program.stopped;

    // What a device delivers late (a sound server catching up after a pause) is not lost: only
    // what stayed missing through two halves of settleSeconds in a row is told.
    const auto index = (int64) ((nowSeconds - startedAt) / (settleSeconds * 0.5));

    if (index != current.index)
    {
        previous = current.index == index - 1 ? current : Half {};
        current = { index, missing };
    }
    else
    {
        current.least = jmin (current.least, missing);
    }

    if (previous.index >= 0)
        settled = jmin (previous.least, current.least);
}

void TakeClock::addLeftOut (int64 numSamples, double sampleRate, const LossVerdict::Program& program) noexcept
{
    if (! anyBlock || numSamples == 0 || sampleRate <= 0.0)
        return;

    const auto seconds = (double) numSamples / sampleRate;
    leftOut = jmax (0.0, leftOut + seconds);

    if (seconds > 0.0)
        weigh (seconds, program);
}

void TakeClock::weigh (double gapSeconds, const LossVerdict::Program& program) noexcept
{
    const auto stopped = program.stopped + std::exchange (stoppedBefore, 0.0);
    stopLeft = stopped - LossVerdict::addGap (evidence, gapSeconds, { program.runDelay, stopped, program.overrun, program.waitIsKnown });
    blockWeighed = true;
}

double TakeClock::missingAt (double nowSeconds) const noexcept
{
    if (! anyBlock)
        return jmax (0.0, nowSeconds - startedAt);

    return lag - floor + jmax (0.0, nowSeconds - lastCallback - lastBlock);
}
} // namespace juce::gravlok_standalone
