#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

// Shared by the test hosts that load the built plug-ins.
namespace testsupport
{
constexpr double hostRate = 48000.0;
constexpr int hostBlockSize = 512;

/** What the processor reports at hostRate with its default oversampling: the resamplers' delay. */
constexpr int defaultLatency = 4;

/** What a disabled test of this binary printed when run on its own in a child process, so a
    host session can end with its process and the assertions it logs on the way be read. */
struct ChildSession
{
    bool finished = false;
    juce::String output;
    juce::uint32 exitCode = 1;

    bool passedCleanly() const { return finished && exitCode == 0 && output.contains ("[  PASSED  ] 1 test")
                                        && ! output.contains ("JUCE Assertion"); }
};

inline ChildSession runDisabledTestInChild (const juce::String& testName, int timeoutMs)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::ChildProcess child;
    ChildSession session;

    if (! child.start (juce::StringArray { self.getFullPathName(), "--gtest_also_run_disabled_tests",
                                           "--gtest_filter=" + testName },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return session;

    session.output = child.readAllProcessOutput();
    session.finished = child.waitForProcessToFinish (timeoutMs);
    session.exitCode = child.getExitCode();
    return session;
}

/** The LV2 by its URI, from the folders in LV2_PATH. */
inline std::unique_ptr<juce::PluginDescription> describeLv2 (juce::LV2PluginFormat& format)
{
    format.searchPathsForPlugins (juce::FileSearchPath (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {})),
                                  false, false);
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GRAVLOK_LV2_URI);
    return std::unique_ptr<juce::PluginDescription> (types.removeAndReturn (0));
}

inline std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    juce::LV2PluginFormat format;
    const auto description = describeLv2 (format);

    if (description == nullptr)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*description, hostRate, hostBlockSize, error);
}

inline std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GRAVLOK_VST3_PATH);

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], hostRate, hostBlockSize, error);
}

//==============================================================================
/** The LV2 state is a Turtle document that holds the processor's state as one base64 literal:
    where that literal lies in a document. */
inline juce::Range<int> processorStateLiteral (const juce::String& document)
{
    const auto stateKey = juce::String ("<") + GRAVLOK_LV2_URI + ":StateString>";
    const auto key = document.indexOf (stateKey);
    const auto open = key < 0 ? -1 : document.indexOfChar (key + stateKey.length(), '"');
    const auto close = open < 0 ? -1 : document.indexOfChar (open + 1, '"');
    return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
}

inline juce::String lv2Document (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state.toString();
}

inline juce::MemoryBlock lv2ProcessorState (juce::AudioPluginInstance& plugin)
{
    const auto document = lv2Document (plugin);
    const auto literal = processorStateLiteral (document);
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (document.substring (literal.getStart(), literal.getEnd()));
    return bytes;
}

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

/** The processor's own part of either format's state. */
inline juce::MemoryBlock processorState (juce::AudioPluginInstance& plugin)
{
    return plugin.getPluginDescription().pluginFormatName == "LV2" ? lv2ProcessorState (plugin) : vst3ProcessorState (plugin);
}

/** Hands the processor's state to a VST3 as a host's saved component state. */
inline void restoreVst3ProcessorState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

inline juce::AudioProcessorParameter* findParameterByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (1024) == name)
            return p;

    return nullptr;
}
} // namespace testsupport
