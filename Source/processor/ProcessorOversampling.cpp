#include "GravlokAudioProcessor.h"

AmpCore::OversamplingChoice GravlokAudioProcessor::getOversampling() const noexcept
{
    return oversampling.load (std::memory_order_relaxed);
}

void GravlokAudioProcessor::setOversampling (AmpCore::OversamplingChoice choice)
{
    oversampling.store (choice, std::memory_order_relaxed);
    parameters.state.setProperty ("oversampling", AmpCore::oversamplingName (choice), nullptr);
}
