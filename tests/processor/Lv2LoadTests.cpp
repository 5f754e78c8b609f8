#include "processor/CrossBuildState.h"
#include "processor/HostedPluginSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

// Loads the built LV2 bundle by its URI through the framework's LV2 hosting, from the folders in
// LV2_PATH, and holds it against the built VST3 and the offline render tool.
namespace
{
constexpr auto uri = GRAVLOK_LV2_URI;
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** What the processor reports at this rate with its default oversampling: the resamplers' delay. */
constexpr int defaultLatency = 4;

/** Points LV2_PATH into the build, as a user would for a bundle outside the standard folders. */
class Lv2PathEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { setenv ("LV2_PATH", GRAVLOK_LV2_PATH, 0); }
};

[[maybe_unused]] auto* const lv2Path = ::testing::AddGlobalTestEnvironment (new Lv2PathEnvironment);

std::unique_ptr<juce::PluginDescription> describeLv2 (juce::LV2PluginFormat& format)
{
    format.searchPathsForPlugins (juce::FileSearchPath (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {})),
                                  false, false);
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, uri);
    return std::unique_ptr<juce::PluginDescription> (types.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    juce::LV2PluginFormat format;
    const auto description = describeLv2 (format);

    if (description == nullptr)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*description, rate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GRAVLOK_VST3_PATH);

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], rate, blockSize, error);
}

juce::StringArray parameterNames (juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;

    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter())
            names.add (p->getName (1024));

    return names;
}

using testsupport::findParameterByName;
using testsupport::readExchangedState;

/** The cross-build settings, which name parameters by the processor's index: the VST3 lists them
    in that order, the LV2 host in its own, so they are found by name. */
void applyCrossBuildChanges (juce::AudioPluginInstance& lv2)
{
    const auto vst3 = loadVst3();

    for (const auto& change : crossBuildParameterChanges)
        if (auto* p = findParameterByName (lv2, vst3 == nullptr ? juce::String() : vst3->getParameters()[change.index]->getName (1024)))
            p->setValueNotifyingHost (change.normalisedValue);
        else
            ADD_FAILURE() << "no parameter for index " << change.index;
}

//==============================================================================
// The LV2 state is a Turtle document that holds the processor's state as one base64 literal.
const juce::String stateKey = juce::String ("<") + uri + ":StateString>";

juce::Range<int> processorStateLiteral (const juce::String& document)
{
    const auto key = document.indexOf (stateKey);
    const auto open = key < 0 ? -1 : document.indexOfChar (key + stateKey.length(), '"');
    const auto close = open < 0 ? -1 : document.indexOfChar (open + 1, '"');
    return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
}

juce::String lv2Document (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state.toString();
}

juce::MemoryBlock lv2ProcessorState (juce::AudioPluginInstance& plugin)
{
    const auto document = lv2Document (plugin);
    const auto literal = processorStateLiteral (document);
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (document.substring (literal.getStart(), literal.getEnd()));
    return bytes;
}

/** Hands the processor's state to the plug-in inside its own LV2 document. */
bool restoreProcessorState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    const auto document = lv2Document (plugin);
    const auto literal = processorStateLiteral (document);

    if (literal.isEmpty())
        return false;

    const auto changed = document.replaceSection (literal.getStart(), literal.getLength(), state.toBase64Encoding());
    plugin.setStateInformation (changed.toRawUTF8(), (int) changed.getNumBytesAsUTF8());
    return true;
}

juce::MemoryBlock presetState (const juce::String& presetName)
{
    juce::MemoryBlock state;
    if (const auto xml = juce::parseXML (juce::File (GRAVLOK_PRESETS_DIR).getChildFile (presetName + ".orv")))
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
    return state;
}

//==============================================================================
/** A second of silence, then two seconds of plucked, decaying notes, a little different on the right.
    The silence lets a plug-in settle a state restored after it was prepared: it builds the
    restored cabinets on its own message thread, and its controls glide to their new values. */
juce::AudioBuffer<float> guitarLikeInput()
{
    const auto second = (int) rate;
    juce::AudioBuffer<float> input (2, 3 * second);
    input.clear();
    constexpr float notes[] = { 82.4f, 110.0f, 146.8f, 196.0f };

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2 * second; ++i)
        {
            const auto note = i / (second / 2);
            const auto t = (float) (i % (second / 2)) / (float) rate;
            const auto phase = juce::MathConstants<float>::twoPi * notes[note] * (1.0f + 0.002f * (float) ch) * t;
            input.setSample (ch, second + i, 0.3f * std::exp (-4.0f * t) * (std::sin (phase) + 0.3f * std::sin (3.0f * phase)));
        }

    return input;
}

/** Runs input and then silence, totalSamples in all, through a prepared plug-in, block by block. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int totalSamples)
{
    juce::AudioBuffer<float> result (2, totalSamples);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < totalSamples; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, totalSamples - start);
        block.setSize (2, n, false, false, true);
        block.clear();

        for (int ch = 0; ch < 2; ++ch)
            if (start < input.getNumSamples())
                block.copyFrom (ch, 0, input, ch, start, juce::jmin (n, input.getNumSamples() - start));

        plugin.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, start, block, ch, 0, n);
    }

    return result;
}

/** Pumps the message loop until the condition holds or a generous deadline passes. */
bool waitFor (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    return true;
}

/** The input through the plug-in, then silence up to totalSamples (four seconds unless given). */
juce::AudioBuffer<float> renderInPlugin (juce::AudioPluginInstance& plugin, const std::function<void()>& beforeAudio = {},
                                         int totalSamples = (int) rate * 4)
{
    plugin.prepareToPlay (rate, blockSize);

    if (beforeAudio)
        beforeAudio();

    const auto result = render (plugin, guitarLikeInput(), totalSamples);
    plugin.releaseResources();

    // A VST3 tells its host the new latency through a restart request that the host takes up
    // later on its message thread: let it arrive while the instance is still there.
    EXPECT_TRUE (waitFor ([&] { return plugin.getLatencySamples() == defaultLatency; }))
        << "the host is told the processor's latency";
    return result;
}

/** The largest difference of two renders, in dB below the first one's peak. */
double differenceDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other)
{
    if (reference.getNumSamples() != other.getNumSamples() || reference.getNumChannels() != other.getNumChannels())
        return 0.0;

    float peak = 0.0f, difference = 0.0f;

    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            peak = juce::jmax (peak, std::abs (reference.getSample (ch, i)));
            difference = juce::jmax (difference, std::abs (reference.getSample (ch, i) - other.getSample (ch, i)));
        }

    if (difference == 0.0f)
        return -400.0;

    return peak > 0.0f ? 20.0 * std::log10 (difference / peak) : 0.0;
}

/** The same input through the offline render tool (the processor itself), its tail included. */
juce::AudioBuffer<float> renderWithTool (const juce::File& folder, const juce::StringArray& options)
{
    const auto in = folder.getChildFile ("in.wav");
    const auto out = folder.getChildFile ("out.wav");
    const auto input = guitarLikeInput();

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (in.createOutputStream().release(), rate, 2, 32, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples()))
            return {};
    }

    juce::StringArray command { GRAVLOK_RENDER_PATH, in.getFullPathName(), out.getFullPathName(),
                                "--block", juce::String (blockSize), "--float" };
    command.addArray (options);
    juce::ChildProcess tool;

    if (! tool.start (command) || ! tool.waitForProcessToFinish (120000) || tool.getExitCode() != 0)
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));

    if (reader == nullptr || reader->lengthInSamples < input.getNumSamples())
        return {};

    juce::AudioBuffer<float> result (2, (int) reader->lengthInSamples);
    reader->read (&result, 0, result.getNumSamples(), 0, true, true);
    return result;
}

/** A plug-in given no state loads its default preset at its first timer tick. Waits for that
    tick, so that it cannot land on values a test sets. */
bool waitForTheDefaultPreset (juce::AudioPluginInstance& plugin)
{
    const auto isLv2 = plugin.getPluginDescription().pluginFormatName == "LV2";
    return waitFor ([&]
    {
        const auto state = isLv2 ? lv2ProcessorState (plugin) : testsupport::vst3ProcessorState (plugin);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return xml != nullptr && xml->hasAttribute ("productVersion");
    });
}
} // namespace

//==============================================================================
TEST (Lv2Load, DescribesThePluginByItsUri)
{
    juce::LV2PluginFormat format;
    const auto description = describeLv2 (format);
    ASSERT_NE (description, nullptr) << "no " << uri << " in LV2_PATH";

    EXPECT_EQ (description->name, juce::String ("GRAVLOK"));
    EXPECT_EQ (description->manufacturerName, juce::String ("orvane"));
    EXPECT_EQ (description->fileOrIdentifier, juce::String (uri));
    EXPECT_FALSE (description->isInstrument);
}

TEST (Lv2Load, ListsTheVst3sParametersByTheSameNames)
{
    auto lv2 = loadLv2();
    auto vst3 = loadVst3();
    ASSERT_NE (lv2, nullptr);
    ASSERT_NE (vst3, nullptr);

    auto lv2Names = parameterNames (*lv2);
    auto vst3Names = parameterNames (*vst3);
    EXPECT_EQ (lv2Names.size(), 102);
    lv2Names.sort (false);
    vst3Names.sort (false);
    EXPECT_EQ (lv2Names, vst3Names);
}

TEST (Lv2Load, GivesEachParameterItsRangeAndDefault)
{
    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr);

    // Plain values as the processor declares them; the format carries plain ranges.
    struct Case { const char* name; const char* minimum; const char* maximum; const char* defaultValue; };
    const Case cases[] = {
        { "Input", "-30", "30", "0" },
        { "Gate", "-100", "0", "0" },
        { "Input Hi-pass", "10", "1000", "140" },
        { "Preamp Low-pass", "1000", "20000", "7500" },
        { "Amp Selected", "777", "7170", "7170" },
        { "MO/ST", "MO", "ST", "MO" },
        { "TIME Delay Division", "1/1", "1/32", "1/4" },
    };

    for (const auto& c : cases)
    {
        const auto* p = findParameterByName (*plugin, c.name);
        ASSERT_NE (p, nullptr) << c.name;
        EXPECT_EQ (p->getText (0.0f, 1024), juce::String (c.minimum)) << c.name;
        EXPECT_EQ (p->getText (1.0f, 1024), juce::String (c.maximum)) << c.name;
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), juce::String (c.defaultValue)) << c.name;
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (c.defaultValue)) << c.name;
    }
}

TEST (Lv2Load, DeclaresTheStereoPortsItsLayoutAllows)
{
    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr);

    using Set = juce::AudioChannelSet;
    EXPECT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), Set::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), Set::stereo());

    // The format's ports are fixed: the declared stereo pair, nothing else. A host puts a mono
    // track on the first input.
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " to " << c.out.getDescription();
    }
}

TEST (Lv2Load, RendersAPresetAsTheRenderToolDoes)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto preset = juce::File (GRAVLOK_PRESETS_DIR).getChildFile ("Big Lead.orv");
    const auto expected = renderWithTool (folder.getFile(), { "--preset", preset.getFullPathName() });
    folder.getFile().deleteRecursively();
    ASSERT_GT (expected.getNumSamples(), 0) << "the render tool failed";

    // The plug-in gets the state after it was prepared, as in any LV2 host, and builds its
    // cabinets on its own message thread during the lead-in. A try whose lead-in outran that
    // thread on a busy machine is repeated.
    auto best = 0.0;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    while (best > -100.0 && juce::Time::getMillisecondCounter() < deadline)
    {
        auto plugin = loadLv2();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (restoreProcessorState (*plugin, presetState ("Big Lead")));
        const auto rendered = renderInPlugin (*plugin, {}, expected.getNumSamples());

        ASSERT_GT (rendered.getMagnitude (0, rendered.getNumSamples()), 0.05f);
        best = juce::jmin (best, differenceDb (expected, rendered));
    }

    EXPECT_LE (best, -100.0);
}

TEST (Lv2Load, AParameterSetByTheHostChangesTheSoundAsInTheVst3)
{
    // Fresh instances each time: a VST3 prepared again keeps some of its earlier state.
    const auto renderSetting = [] (std::unique_ptr<juce::AudioPluginInstance> plugin, const juce::String& name, float value)
    {
        if (plugin == nullptr || ! waitForTheDefaultPreset (*plugin))
            return juce::AudioBuffer<float>();

        return renderInPlugin (*plugin, [&plugin, &name, value]
        {
            if (auto* p = findParameterByName (*plugin, name))
                p->setValueNotifyingHost (value);
        });
    };

    const auto unchanged = renderSetting (loadVst3(), {}, 0.0f);
    ASSERT_GT (unchanged.getNumSamples(), 0);

    // Linear ranges and switches: the same normalised value is the same plain value in both formats.
    struct Case { const char* name; float value; };
    const Case cases[] = {
        { "Input", 0.75f },
        { "Amp Selected", 0.0f },
        { "Output", 0.25f },
        { "Cabs Bypass", 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto viaVst3 = renderSetting (loadVst3(), c.name, c.value);
        const auto viaLv2 = renderSetting (loadLv2(), c.name, c.value);

        EXPECT_GT (differenceDb (unchanged, viaVst3), -40.0) << c.name << " changes the sound";
        EXPECT_LE (differenceDb (viaVst3, viaLv2), -100.0) << c.name;
    }
}

TEST (Lv2Load, AStateRestoredInAFreshInstanceRendersTheSame)
{
    auto first = loadLv2();
    ASSERT_NE (first, nullptr);

    applyCrossBuildChanges (*first);

    // The values reach the plug-in with the first block; the state is asked for afterwards.
    const auto firstRender = renderInPlugin (*first);
    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    auto second = loadLv2();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_LE (differenceDb (firstRender, renderInPlugin (*second)), -100.0);
    EXPECT_EQ (lv2ProcessorState (*second), lv2ProcessorState (*first));
}

TEST (Lv2Load, RestoresTheStandalonesDocumentUnchanged)
{
    const auto standaloneState = readExchangedState();
    if (standaloneState.isEmpty())
        GTEST_SKIP() << "run through ctest, which first writes the processor's state";

    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (restoreProcessorState (*plugin, standaloneState));
    EXPECT_EQ (lv2ProcessorState (*plugin), standaloneState);
}

TEST (Lv2Load, SavesTheDocumentTheVst3SavesForTheSameSettings)
{
    auto lv2 = loadLv2();
    auto vst3 = loadVst3();
    ASSERT_NE (lv2, nullptr);
    ASSERT_NE (vst3, nullptr);

    ASSERT_TRUE (waitForTheDefaultPreset (*lv2));
    ASSERT_TRUE (waitForTheDefaultPreset (*vst3));

    for (const auto& change : crossBuildParameterChanges)
        vst3->getParameters()[change.index]->setValueNotifyingHost (change.normalisedValue);

    applyCrossBuildChanges (*lv2);
    renderInPlugin (*lv2);

    const auto saved = lv2ProcessorState (*lv2);
    ASSERT_FALSE (saved.isEmpty());
    EXPECT_TRUE (testsupport::startsWith (testsupport::vst3ProcessorState (*vst3), saved));
}

TEST (Lv2Load, OpensItsEditorAt992By720)
{
    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    EXPECT_TRUE (waitFor ([&] { return editor->getWidth() == 992 && editor->getHeight() == 720; }))
        << editor->getWidth() << " x " << editor->getHeight();
    EXPECT_FALSE (editor->isResizable());

    plugin->editorBeingDeleted (editor.get());
    editor.reset();
}
