#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace standalonetest
{
/** Counts what reaches the program from a device: its starts and stops (and those off the message
    thread), its blocks, and those of another size than the device said as it started. */
struct CountingCallback : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        ++blocks;

        if (numSamples != preparedFor.load())
            ++mismatched;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        preparedFor = device->getCurrentBufferSizeSamples();
        ++starts;
        countOffMessageThread();
    }

    void audioDeviceStopped() override
    {
        ++stops;
        countOffMessageThread();
    }

    void countOffMessageThread()
    {
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }

    /** offMessageThread: starts and stops on another thread than the message thread. */
    std::atomic<int> blocks { 0 }, starts { 0 }, stops { 0 }, preparedFor { 0 }, mismatched { 0 }, offMessageThread { 0 };
};

/** The threads of this process. */
inline int countThreads()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace standalonetest
