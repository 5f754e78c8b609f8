#include "processor/HostedRender.h"

#include <gtest/gtest.h>

// A state the plug-in saved, restored into fresh instances of the built VST3 and LV2 after the
// host ran its message loop for a while or not at all, then rendered with no message loop in
// between: every instance plays the saved rig, as an instance given long to settle does and as
// the render tool does.
namespace
{
using namespace testsupport;

constexpr int renderSamples = (int) (3 * hostRate);

/** Past the 50 ms fade-in of the cabinets a prepare loads. */
constexpr int startupFadeSamples = (int) (0.05 * hostRate);

/** Default with these settings (parameter name, normalised value), and how close the render tool
    comes: the same to the bit, but for the residue a reverb's tail may keep. */
struct Rig
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    double toolLimitDb;
};

constexpr double bitIdentical = -400.0;

const Rig rigs[] = {
    { "cabinets, blend and channel",
      { { "Cab 1", 0.5f }, { "Cab 2", 0.9f }, { "Cab XY Blender", 0.35f }, { "Amp Selected", 0.0f } }, bitIdentical },
    { "with TIME and FLOOD",
      { { "Cab 1", 0.5f }, { "Cab 2", 0.9f }, { "Cab XY Blender", 0.35f }, { "Amp Selected", 0.0f },
        { "TIME Delay Power", 1.0f }, { "FLOOD Reverb Power", 1.0f } }, -120.0 },
};

struct Format
{
    const char* name;
    std::unique_ptr<juce::AudioPluginInstance> (*load)();
    int inputs;
};

void PrintTo (const Format& format, std::ostream* os) { *os << format.name; }

// The VST3 as on a mono track; the LV2 declares stereo ports only.
const Format formats[] = { { "VST3", loadVst3, 1 }, { "LV2", loadLv2, 2 } };

/** Four rounds of fresh instances by default; GRAVLOK_HOST_RESTORE_ROUNDS asks for more. */
int rounds()
{
    const auto value = juce::SystemStats::getEnvironmentVariable ("GRAVLOK_HOST_RESTORE_ROUNDS", {}).getIntValue();
    return value > 0 ? value : 4;
}

/** A fresh instance with the format's layout. */
std::unique_ptr<juce::AudioPluginInstance> loadInstance (const Format& format)
{
    auto plugin = format.load();

    if (plugin == nullptr)
        return nullptr;

    if (format.inputs == 1)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());

        if (! plugin->setBusesLayout (layout))
            return nullptr;
    }

    return plugin;
}

struct SavedState
{
    juce::MemoryBlock host, processor;
};

/** What the plug-in saves for the rig: the host's state, and the processor's own part of it. */
SavedState saveState (const Format& format, const Rig& rig)
{
    auto plugin = loadInstance (format);

    if (plugin == nullptr)
        return {};

    plugin->prepareToPlay (hostRate, hostBlockSize);

    for (const auto& [name, value] : rig.settings)
    {
        auto* parameter = findParameterByName (*plugin, name);

        if (parameter == nullptr)
            return {};

        parameter->setValueNotifyingHost (value);
    }

    // The values reach the processor with the next block.
    render (*plugin, {}, hostBlockSize);
    SavedState saved;
    plugin->getStateInformation (saved.host);
    saved.processor = processorState (*plugin);
    release (*plugin);
    return saved;
}

/** A fresh instance: prepared, the message loop for loopBeforeMs, the restore, the message loop
    for loopAfterMs, and three seconds of notes with no message loop. */
juce::AudioBuffer<float> renderRestored (const Format& format, const juce::MemoryBlock& state, int loopBeforeMs, int loopAfterMs)
{
    auto plugin = loadInstance (format);

    if (plugin == nullptr)
        return {};

    plugin->prepareToPlay (hostRate, hostBlockSize);

    if (loopBeforeMs > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (loopBeforeMs);

    plugin->setStateInformation (state.getData(), (int) state.getSize());

    if (loopAfterMs > 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (loopAfterMs);

    auto result = render (*plugin, pluckedNotes (format.inputs, 0.0, 3.0), renderSamples);
    release (*plugin);
    return result;
}

/** The processor's saved document through the render tool, which restores it before it prepares. */
juce::AudioBuffer<float> renderWithTool (const Format& format, const juce::MemoryBlock& processorDocument, const juce::File& folder)
{
    const auto document = folder.getChildFile ("state.xml");
    const auto xml = juce::AudioProcessor::getXmlFromBinary (processorDocument.getData(), (int) processorDocument.getSize());

    if (xml == nullptr || ! xml->writeTo (document))
        return {};

    return testsupport::renderWithTool (folder, pluckedNotes (format.inputs, 0.0, 3.0),
                                        { "--preset", document.getFullPathName(), "--oversampling", "4x" }, renderSamples);
}

class HostRestore : public ::testing::TestWithParam<Format> {};
} // namespace

TEST_P (HostRestore, EveryFreshInstancePlaysTheRestoredRigWhateverTheMessageLoopDid)
{
    const auto& format = GetParam();
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    for (const auto& rig : rigs)
    {
        const auto saved = saveState (format, rig);
        ASSERT_FALSE (saved.host.isEmpty()) << rig.name;

        const auto tool = renderWithTool (format, saved.processor, folder.getFile());
        ASSERT_EQ (tool.getNumSamples(), renderSamples) << "the render tool failed";

        const auto settled = renderRestored (format, saved.host, 300, 2000);
        EXPECT_LE (differenceDb (tool, settled, startupFadeSamples), rig.toolLimitDb) << rig.name << ", settled, against the tool";

        for (int round = 0; round < rounds(); ++round)
            for (const auto loopMs : { 0, 20, 150, 300 })
            {
                const auto rendered = renderRestored (format, saved.host, loopMs, 0);
                EXPECT_EQ (differenceDb (settled, rendered, startupFadeSamples), bitIdentical)
                    << rig.name << ", " << loopMs << " ms, round " << round << ": against a settled instance";
                EXPECT_LE (differenceDb (tool, rendered, startupFadeSamples), rig.toolLimitDb)
                    << rig.name << ", " << loopMs << " ms, round " << round << ": against the tool";
            }
    }

    folder.getFile().deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostRestore, ::testing::ValuesIn (formats),
                          [] (const auto& info) { return std::string (info.param.name); });
