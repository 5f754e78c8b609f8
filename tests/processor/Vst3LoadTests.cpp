#include "processor/CrossBuildState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

// Loads the built VST3 bundle the way a host does, through the framework's VST3 hosting.
namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadGravlok()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GRAVLOK_VST3_PATH);

    if (types.isEmpty())
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
}

/** The processor's own part of the plug-in's component state; the wrapper appends a private trailer. */
juce::MemoryBlock processorState (juce::AudioPluginInstance& plugin)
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

void restoreProcessorState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

bool startsWith (const juce::MemoryBlock& block, const juce::MemoryBlock& prefix)
{
    return block.getSize() >= prefix.getSize() && std::memcmp (block.getData(), prefix.getData(), prefix.getSize()) == 0;
}

juce::MemoryBlock readExchangedState()
{
    juce::MemoryBlock state;
    const auto exchange = juce::SystemStats::getEnvironmentVariable ("GRAVLOK_STATE_EXCHANGE", {});
    if (exchange.isNotEmpty())
        juce::File (exchange).loadFileAsData (state);
    return state;
}

const juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (128) == name)
            return p;

    return nullptr;
}
} // namespace

TEST (Vst3Load, DescribesTheBundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GRAVLOK_VST3_PATH);

    ASSERT_EQ (types.size(), 1);
    EXPECT_EQ (types[0]->name, juce::String ("GRAVLOK"));
    EXPECT_EQ (types[0]->manufacturerName, juce::String ("orvane"));
    EXPECT_EQ (types[0]->version, juce::String ("1.3.4"));
    EXPECT_FALSE (types[0]->isInstrument);
    EXPECT_TRUE (types[0]->category.contains ("Distortion"));
}

TEST (Vst3Load, ExposesEveryParameterWithItsText)
{
    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);

    // The wrapper may add its own bypass parameter after ours.
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), 102);
    EXPECT_LE (params.size(), 103);

    struct Case { const char* name; const char* text; };
    const Case cases[] = {
        { "Input", "0.0 dB" },
        { "Amp Selected", "7170" },
        { "777 Advanced Power Amp", "6L6" },
        { "Limiter", "Off" },
    };

    for (const auto& c : cases)
    {
        const auto* p = findByName (*plugin, c.name);
        ASSERT_NE (p, nullptr) << c.name;
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (c.text)) << c.name;
    }
}

TEST (Vst3Load, ProcessesAudioAfterPrepare)
{
    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.1f * std::sin ((float) i * 0.05f)), buffer.setSample (1, i, buffer.getSample (0, i));

        plugin->processBlock (buffer, midi);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            EXPECT_TRUE (std::isfinite (buffer.getSample (ch, i)));

    plugin->releaseResources();
}

TEST (Vst3Load, WritesAndRestoresTheStandaloneStateBytes)
{
    const auto standaloneState = readExchangedState();
    if (standaloneState.isEmpty())
        GTEST_SKIP() << "run through ctest, which first writes the processor's state";

    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);

    // Same settings, same bytes: the plug-in build writes what the standalone writes.
    for (const auto& change : crossBuildParameterChanges)
        plugin->getParameters()[change.index]->setValueNotifyingHost (change.normalisedValue);

    EXPECT_TRUE (startsWith (processorState (*plugin), standaloneState));

    // And the standalone's bytes restore in the plug-in unchanged.
    auto other = loadGravlok();
    ASSERT_NE (other, nullptr);
    restoreProcessorState (*other, standaloneState);
    EXPECT_TRUE (startsWith (processorState (*other), standaloneState));

    for (const auto& change : crossBuildParameterChanges)
        EXPECT_FLOAT_EQ (other->getParameters()[change.index]->getValue(), change.normalisedValue) << change.index;
}

TEST (Vst3Load, OpensItsOwnEditorAt992By720)
{
    auto plugin = loadGravlok();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 992);
    EXPECT_EQ (editor->getHeight(), 720);

    plugin->editorBeingDeleted (editor.get());
    editor.reset();
}
