/*
 * Keeps the oversampling choice in step between the audio thread's atomic, the saved state and the
 * latency told to the host.
 */
#include "GravlokAudioProcessor.h"

#include "processor/StateTree.h"

AmpCore::OversamplingChoice GravlokAudioProcessor::getOversampling() const noexcept
{
    return oversampling.load (std::memory_order_relaxed);
}

void GravlokAudioProcessor::setOversampling (AmpCore::OversamplingChoice choice)
{
    // Compared before the store, after which both would be equal.
    const auto changed = choice != getOversampling();

    {
        const HostCallGuard lock (hostCallLock);
        applyOversampling (choice);
    }

    // The lock is released before the host is notified.
    if (changed)
        reportPlayerChange();
}

void GravlokAudioProcessor::applyOversampling (AmpCore::OversamplingChoice choice)
{
    // The audio thread takes the new choice at its next block and fades over to it.
    oversampling.store (choice, std::memory_order_relaxed);
    writeOversamplingProperty();
    setLatencySamples (AmpCore::oversamplingLatency (choice, sampleRate));
}

void GravlokAudioProcessor::writeOversamplingProperty()
{
    // Without an undo manager, the change can't be undone.
    parameters.state.setProperty (StateTags::oversampling, AmpCore::oversamplingName (getOversampling()), nullptr);
}
