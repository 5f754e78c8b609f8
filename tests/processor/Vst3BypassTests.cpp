/*
 * Checks that the bypassed VST3 passes its input through bit for bit, late by exactly the latency
 * it reports. The first test loads a new instance for each bus layout, switches bypass on, waits
 * for the latency to arrive and compares every output sample with the delayed input. GoogleTest
 * skips it in a normal run because of its DISABLED_ prefix; the second test starts it in a child
 * process and judges that process's result and output.
 */
#include "processor/HostedPluginSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

// The built VST3 bypassed through its "Bypass" parameter, as a host's bypass button does it.
namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, GRAVLOK_VST3_PATH);
    juce::String error;
    // Null stands for both a bundle without a plug-in and a failed creation; the error text is
    // dropped.
    return types.isEmpty() ? nullptr : format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
}
} // namespace

// Run in a child process by the test below, which reads the plug-in's own assertion log from it.
TEST (Vst3Bypass, DISABLED_BypassedOnEveryLayout)
{
    using Set = juce::AudioChannelSet;
    const std::pair<Set, Set> layouts[] { { Set::mono(), Set::mono() }, { Set::mono(), Set::stereo() },
                                          { Set::stereo(), Set::stereo() } };

    for (const auto& [in, out] : layouts)
    {
        SCOPED_TRACE (in.getDescription() + " to " + out.getDescription());
        auto plugin = loadBuiltVst3();
        ASSERT_NE (plugin, nullptr);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        ASSERT_TRUE (plugin->setBusesLayout (layout));
        plugin->prepareToPlay (48000.0, 512);
        ASSERT_NE (plugin->getBypassParameter(), nullptr);
        plugin->getBypassParameter()->setValue (1.0f);

        // The plug-in tells the host its delay through the message thread.
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        // The latency arrives as a message, so this thread has to dispatch messages while it
        // waits; sleeping would never let it in. On a timeout the delay stays 0 and the check
        // below fails.
        while (plugin->getLatencySamples() == 0 && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        const auto delay = plugin->getLatencySamples();
        EXPECT_EQ (delay, 4);

        const auto ins = in.size(), outs = out.size();
        // Processing is in place, so the block needs the larger channel count: mono to stereo has
        // one input channel but two to read back.
        juce::AudioBuffer<float> input (ins, 12 * 512), block (std::max (ins, outs), 512);
        // The fixed seed repeats the same noise, and noise makes a delay that is off by one sample
        // show up.
        juce::Random random (5);
        juce::MidiBuffer midi;
        int wrong = 0;

        for (int ch = 0; ch < ins; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

        for (int start = 0; start < input.getNumSamples(); start += 512)
        {
            block.clear();

            for (int ch = 0; ch < ins; ++ch)
                block.copyFrom (ch, 0, input, ch, start, 512);

            plugin->processBlock (block, midi);

            for (int ch = 0; ch < outs; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    // With a delay of 4, sample 3 of the first block gives -1 and must be silent,
                    // and sample 4 must equal input sample 0. For mono input both outputs are
                    // compared with channel 0.
                    const auto at = start + i - delay;
                    const auto expected = at >= 0 ? input.getSample (std::min (ch, ins - 1), at) : 0.0f;
                    // The comparison is exact, and counting the misses yields one failure instead
                    // of one per sample.
                    wrong += block.getSample (ch, i) != expected ? 1 : 0;
                }
        }

        EXPECT_EQ (wrong, 0);
        plugin->releaseResources();
    }
}

TEST (Vst3Bypass, PlaysTheInputDelayedByItsLatencyOnEveryOutputWithoutAssertion)
{
    const auto session = testsupport::runDisabledTestInChild ("Vst3Bypass.DISABLED_BypassedOnEveryLayout", 120000);
    EXPECT_TRUE (session.passedCleanly()) << session.output;
}
