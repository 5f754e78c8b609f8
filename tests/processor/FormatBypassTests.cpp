#include "processor/HostedRender.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The built plug-ins bypassed as hosts do it: the VST3 through its "Bypass" parameter, the LV2
// through its `enabled` port, which the framework's LV2 hosting shows as the bypass parameter.
namespace
{
using namespace testsupport;
using Set = juce::AudioChannelSet;

struct Format
{
    const char* name;
    std::unique_ptr<juce::AudioPluginInstance> (*load)();
    std::vector<std::pair<Set, Set>> layouts;
};

void PrintTo (const Format& format, std::ostream* os) { *os << format.name; }

// The LV2's ports are stereo only.
const Format formats[] = {
    { "VST3", loadVst3, { { Set::mono(), Set::mono() }, { Set::mono(), Set::stereo() }, { Set::stereo(), Set::stereo() } } },
    { "LV2", loadLv2, { { Set::stereo(), Set::stereo() } } },
};

constexpr int blocks = 18;
constexpr int toggleOffBlock = 6, toggleOnBlock = 12;
const int fadeSamples = (int) std::lround (hostRate * 0.02);

/** A fresh instance with the layout, prepared. */
std::unique_ptr<juce::AudioPluginInstance> prepareInstance (const Format& format, const std::pair<Set, Set>& layout)
{
    auto plugin = format.load();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout.first);
    buses.outputBuses.add (layout.second);

    if (plugin == nullptr || ! plugin->setBusesLayout (buses))
        return nullptr;

    plugin->prepareToPlay (hostRate, hostBlockSize);
    return plugin;
}

/** How much of the dry signal the bypass mixes in at a sample: all of it from the first block,
    which starts bypassed, then a linear fade over 20 ms from each toggle's block on. */
float dryAmount (int sample)
{
    const auto fade = [] (int from, int at) { return juce::jlimit (0.0f, 1.0f, (float) (at - from + 1) / (float) fadeSamples); };

    if (sample < toggleOffBlock * hostBlockSize)
        return 1.0f;

    if (sample < toggleOnBlock * hostBlockSize)
        return 1.0f - fade (toggleOffBlock * hostBlockSize, sample);

    return fade (toggleOnBlock * hostBlockSize, sample);
}
} // namespace

//==============================================================================
class FormatBypassSession : public ::testing::TestWithParam<Format> {};

// Run in a child process by the test below, which reads the plug-in's own assertion log from it.
// A second instance, never bypassed, plays the processed signal the bypass fades from and to: the
// rig keeps running while bypassed.
TEST_P (FormatBypassSession, DISABLED_BypassedOnEveryLayout)
{
    const auto& format = GetParam();

    for (const auto& layout : format.layouts)
    {
        SCOPED_TRACE (layout.first.getDescription() + " to " + layout.second.getDescription());
        const auto plugin = prepareInstance (format, layout);
        const auto reference = prepareInstance (format, layout);
        ASSERT_NE (plugin, nullptr);
        ASSERT_NE (reference, nullptr);

        auto* bypass = plugin->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        bypass->setValue (1.0f);

        const auto ins = layout.first.size(), outs = layout.second.size();
        const auto length = blocks * hostBlockSize;
        juce::AudioBuffer<float> input (ins, length), output (outs, length), processed (outs, length);
        juce::AudioBuffer<float> block (std::max (ins, outs), hostBlockSize), referenceBlock (block);
        juce::Random random (5);
        juce::MidiBuffer midi;

        for (int ch = 0; ch < ins; ++ch)
            for (int i = 0; i < length; ++i)
                input.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

        for (int b = 0; b < blocks; ++b)
        {
            if (b == toggleOffBlock || b == toggleOnBlock)
                bypass->setValue (b == toggleOnBlock ? 1.0f : 0.0f);

            const auto start = b * hostBlockSize;
            block.clear();

            for (int ch = 0; ch < ins; ++ch)
                block.copyFrom (ch, 0, input, ch, start, hostBlockSize);

            referenceBlock.makeCopyOf (block, true);
            plugin->processBlock (block, midi);
            reference->processBlock (referenceBlock, midi);

            for (int ch = 0; ch < outs; ++ch)
            {
                output.copyFrom (ch, start, block, ch, 0, hostBlockSize);
                processed.copyFrom (ch, start, referenceBlock, ch, 0, hostBlockSize);
            }
        }

        // A VST3 tells its host the delay through the message thread, an LV2 through a port after a run.
        EXPECT_TRUE (waitFor ([&] { return plugin->getLatencySamples() > 0; }));
        const auto delay = plugin->getLatencySamples();
        EXPECT_EQ (delay, defaultLatency);

        int wrong = 0, firstWrong = -1;

        for (int ch = 0; ch < outs; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const auto dry = i >= delay ? input.getSample (std::min (ch, ins - 1), i - delay) : 0.0f;
                const auto wet = processed.getSample (ch, i);
                const auto amount = dryAmount (i);

                // Only the rounding of the mix is allowed, and none where one side plays alone.
                const auto expected = amount == 1.0f ? dry : wet + amount * (dry - wet);
                const auto tolerance = amount == 0.0f || amount == 1.0f ? 0.0f : 1.0e-6f;

                if (std::abs (output.getSample (ch, i) - expected) > tolerance && wrong++ == 0)
                    firstWrong = i;
            }

        EXPECT_EQ (wrong, 0) << "first at sample " << firstWrong;
        EXPECT_GT (processed.getMagnitude (toggleOffBlock * hostBlockSize, hostBlockSize), 0.01f) << "the rig plays";
        release (*plugin);
        release (*reference);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, FormatBypassSession, ::testing::ValuesIn (formats),
                          [] (const auto& info) { return std::string (info.param.name); });

class FormatBypass : public ::testing::TestWithParam<Format> {};

TEST_P (FormatBypass, PlaysTheInputDelayedByItsLatencyOnEveryOutputAndFadesAtEachToggle)
{
    const auto session = runDisabledTestInChild (juce::String ("Formats/FormatBypassSession.DISABLED_BypassedOnEveryLayout/")
                                                     + GetParam().name,
                                                 120000);
    EXPECT_TRUE (session.passedCleanly()) << session.output;
}

INSTANTIATE_TEST_SUITE_P (Formats, FormatBypass, ::testing::ValuesIn (formats),
                          [] (const auto& info) { return std::string (info.param.name); });
