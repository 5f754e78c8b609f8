/*
 * Follows the peak of one channel, jumping up at once and decaying per sample, so it falls faster
 * at higher sample rates.
 */
#include "standalone/audio/take/InputLevel.h"

#include "standalone/audio/take/DeviceClock.h"

namespace juce::gravlok_standalone
{
void InputLevel::measure (const float* samples, int numSamples) noexcept
{
    lastMeasured.store (DeviceClock::now(), std::memory_order_relaxed);

    if (samples == nullptr)
    {
        level.store (0.0f, std::memory_order_relaxed);
        return;
    }

    auto current = level.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = std::abs (samples[i]);

        // From 1.0, roughly 86000 silent samples bring it to 0.001, where it drops to zero.
        if (s > current)
            current = s;
        else if (current > 0.001f)
            current *= 0.99992f;
        else
            current = 0.0f;
    }

    level.store (current, std::memory_order_relaxed);
}
} // namespace juce::gravlok_standalone
