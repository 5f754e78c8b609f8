#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

// Shared by the test hosts that load the built plug-ins.
namespace testsupport
{
/** The processor's state as the processor tests wrote it for the plug-in tests (GRAVLOK_STATE_EXCHANGE);
    empty outside ctest. */
inline juce::MemoryBlock readExchangedState()
{
    juce::MemoryBlock state;
    const auto exchange = juce::SystemStats::getEnvironmentVariable ("GRAVLOK_STATE_EXCHANGE", {});
    if (exchange.isNotEmpty())
        juce::File (exchange).loadFileAsData (state);
    return state;
}

inline bool startsWith (const juce::MemoryBlock& block, const juce::MemoryBlock& prefix)
{
    return block.getSize() >= prefix.getSize() && std::memcmp (block.getData(), prefix.getData(), prefix.getSize()) == 0;
}

/** The processor's own part of a VST3's component state; the wrapper appends a private trailer. */
inline juce::MemoryBlock vst3ProcessorState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    juce::MemoryBlock component;
    if (xml != nullptr)
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());

    return component;
}

inline juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (1024) == name)
            return p;

    return nullptr;
}
} // namespace testsupport
