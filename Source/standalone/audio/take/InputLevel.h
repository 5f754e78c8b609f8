#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace juce::gravlok_standalone
{
/** The level of the one input channel the processor hears, for the settings page's meter: a
    peak follower that falls as the device manager's own meter does. The device manager's meter
    cannot be used: it averages every channel the driver delivers, chosen or not. Written by the
    audio callback, read from any thread. */
class InputLevel
{
public:
    /** Audio thread. No samples (a channel the driver does not deliver) reads as silence. */
    void measure (const float* samples, int numSamples) noexcept;

    float get() const noexcept { return level.load (std::memory_order_relaxed); }

    /** A callback measured within arrivalSeconds of nowSeconds (DeviceClock::now): the level is
        of audio that still arrives. */
    bool isArriving (double nowSeconds) const noexcept
    {
        return nowSeconds - lastMeasured.load (std::memory_order_relaxed) < arrivalSeconds;
    }

    static constexpr double arrivalSeconds = 0.5;

private:
    std::atomic<float> level { 0.0f };
    std::atomic<double> lastMeasured { -arrivalSeconds };
};
} // namespace juce::gravlok_standalone
