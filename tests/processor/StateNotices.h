#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace testsupport
{
/** Counts the notices of a changed state a processor or a hosted plug-in sends its listeners,
    from whichever thread they come: what the framework's wrappers turn into a modified project
    (the VST3's setDirty, the LV2's state-changed message), and its hosting back into this. */
struct StateNotices : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    std::atomic<int> count { 0 };
};
} // namespace testsupport
