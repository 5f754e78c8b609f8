#pragma once

#include "standalone/audio/alsa/AlsaDeviceType.h"

#include <atomic>
#include <mutex>

namespace standalonetest
{
/** ALSA's names as the test gives them, each read held while the test holds them, and counted. */
struct HeldHints
{
    juce::gravlok_standalone::AlsaDeviceType::Hints read()
    {
        ++reads;
        held = true;
        release.wait (30000);
        held = false;
        const std::lock_guard guard (mutex);
        return hints;
    }

    void give (juce::gravlok_standalone::AlsaDeviceType::Hints newHints)
    {
        {
            const std::lock_guard guard (mutex);
            hints = std::move (newHints);
        }

        release.signal();
    }

    std::atomic<int> reads { 0 };
    std::atomic<bool> held { false };
    juce::WaitableEvent release { true };
    std::mutex mutex;
    juce::gravlok_standalone::AlsaDeviceType::Hints hints;
};

/** The outputs a type listed when it last told its listeners, and how often it told. */
struct ListTold : juce::AudioIODeviceType::Listener
{
    explicit ListTold (juce::AudioIODeviceType& t) : type (t) {}

    void audioDeviceListChanged() override
    {
        listed = type.getDeviceNames (false);
        ++tells;
    }

    juce::AudioIODeviceType& type;
    juce::StringArray listed;
    int tells = 0;
};
} // namespace standalonetest
