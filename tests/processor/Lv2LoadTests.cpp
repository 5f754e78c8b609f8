#include "processor/CrossBuildState.h"
#include "processor/HostedPluginSupport.h"
#include "processor/HostedRender.h"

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
constexpr auto rate = testsupport::hostRate;
constexpr auto blockSize = testsupport::hostBlockSize;

/** Points LV2_PATH into the build, as a user would for a bundle outside the standard folders. */
class Lv2PathEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { setenv ("LV2_PATH", GRAVLOK_LV2_PATH, 0); }
};

[[maybe_unused]] auto* const lv2Path = ::testing::AddGlobalTestEnvironment (new Lv2PathEnvironment);

using testsupport::describeLv2;
using testsupport::loadLv2;
using testsupport::loadVst3;

juce::StringArray parameterNames (juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;

    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter())
            names.add (p->getName (1024));

    return names;
}

using testsupport::differenceDb;
using testsupport::findParameterByName;
using testsupport::readExchangedState;
using testsupport::render;
using testsupport::waitFor;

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
using testsupport::lv2Document;
using testsupport::lv2ProcessorState;
using testsupport::processorStateLiteral;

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

/** A shipped preset as a state a host saved, with the oversampling choice the state carries. */
juce::MemoryBlock presetState (const juce::String& presetName, const juce::String& oversampling)
{
    juce::MemoryBlock state;

    if (const auto xml = juce::parseXML (juce::File (GRAVLOK_PRESETS_DIR).getChildFile (presetName + ".orv")))
    {
        xml->setAttribute ("oversampling", oversampling);
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
    }

    return state;
}

//==============================================================================
/** A second of silence, then two seconds of plucked, decaying notes, a little different on the right.
    The silence lets a plug-in settle a state restored after it was prepared: it builds the
    restored cabinets on its own message thread, and its controls glide to their new values. */
juce::AudioBuffer<float> guitarLikeInput()
{
    return testsupport::pluckedNotes (2, 1.0, 2.0);
}

/** The input through the plug-in, then silence up to four seconds. */
juce::AudioBuffer<float> renderInPlugin (juce::AudioPluginInstance& plugin, const std::function<void()>& beforeAudio = {})
{
    plugin.prepareToPlay (rate, blockSize);

    if (beforeAudio)
        beforeAudio();

    const auto result = render (plugin, guitarLikeInput(), (int) rate * 4);
    testsupport::release (plugin);
    return result;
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

TEST (Lv2Load, RendersARestoredStateAsTheVst3AndTheRenderToolDoAtEveryOversampling)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    // High gain: a trace of the state before the restore left in its drive section shows. The
    // same to the bit, but for the residue a reverb's tail may keep.
    struct Case { const char* preset; const char* oversampling; double limitDb; };
    const Case cases[] = {
        { "Big Lead", "4x", -120.0 },
        { "HEAVY 1", "Off", -400.0 }, { "HEAVY 1", "2x", -400.0 }, { "HEAVY 1", "4x", -400.0 }, { "HEAVY 1", "8x", -400.0 },
    };

    for (const auto& c : cases)
    {
        const auto preset = juce::File (GRAVLOK_PRESETS_DIR).getChildFile (juce::String (c.preset) + ".orv");
        const auto expected = testsupport::renderWithTool (folder.getFile(), guitarLikeInput(),
                                                           { "--preset", preset.getFullPathName(), "--oversampling", c.oversampling });
        ASSERT_GT (expected.getNumSamples(), 0) << "the render tool failed";
        const auto state = presetState (c.preset, c.oversampling);

        // The LV2 as a host that plays its plug-ins before the session's state arrives.
        auto lv2 = loadLv2();
        ASSERT_NE (lv2, nullptr);
        lv2->prepareToPlay (rate, blockSize);
        render (*lv2, {}, 8 * blockSize);
        ASSERT_TRUE (restoreProcessorState (*lv2, state));
        const auto viaLv2 = render (*lv2, guitarLikeInput(), expected.getNumSamples());
        const auto latency = lv2->getLatencySamples();
        lv2->releaseResources();

        // The VST3 as a host that restores before it prepares, as the render tool does.
        auto vst3 = loadVst3();
        ASSERT_NE (vst3, nullptr);
        testsupport::restoreVst3ProcessorState (*vst3, state);
        vst3->prepareToPlay (rate, blockSize);
        const auto viaVst3 = render (*vst3, guitarLikeInput(), expected.getNumSamples());
        vst3->releaseResources();
        EXPECT_TRUE (waitFor ([&] { return vst3->getLatencySamples() == latency; })) << "the same latency in both formats";

        // The notes, past the second of silence in which the restored controls glide.
        const auto notes = (int) rate;
        EXPECT_GT (expected.getMagnitude (notes, expected.getNumSamples() - notes), 0.05f);
        EXPECT_LE (differenceDb (expected, viaLv2, notes), c.limitDb) << c.preset << " at " << c.oversampling << ", the LV2";
        EXPECT_LE (differenceDb (expected, viaVst3, notes), c.limitDb) << c.preset << " at " << c.oversampling << ", the VST3";
    }

    folder.getFile().deleteRecursively();
}

TEST (Lv2Load, AParameterSetByTheHostChangesTheSoundAsInTheVst3)
{
    // Fresh instances each time: a VST3 prepared again keeps some of its earlier state.
    const auto renderSetting = [] (std::unique_ptr<juce::AudioPluginInstance> plugin, const juce::String& name, float value)
    {
        if (plugin == nullptr)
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

TEST (Lv2Load, OffersTheHostNoPresetThatDoesNothing)
{
    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr);

    // The framework writes one preset per program, and the plug-in's one program is no preset:
    // the presets are the editor's.
    EXPECT_EQ (plugin->getNumPrograms(), 0);
}
