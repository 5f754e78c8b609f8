#include "ProcessorTestSupport.h"

#include "support/AllocationCounter.h"

#include <thread>

namespace
{
using namespace processortest;

constexpr double testRate = 48000.0;
constexpr int preparedBlock = 512;
constexpr int maxHostBlock = 2048;

struct RealtimeCase
{
    const char* name;
    juce::AudioChannelSet in, out;
    double seconds;
};

class ProcessorRealtime : public ::testing::TestWithParam<RealtimeCase> {};

/** Random host block sizes (up to four times the prepared size) while another thread moves
    random parameters: the audio thread allocates nothing and every sample stays finite. */
TEST_P (ProcessorRealtime, NoAllocationAndFiniteOutputUnderRandomAutomation)
{
    const auto& c = GetParam();
    GravlokAudioProcessor processor;
    ASSERT_TRUE (setLayout (processor, c.in, c.out));
    processor.prepareToPlay (testRate, preparedBlock);

    const auto channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, maxHostBlock);
    juce::MidiBuffer midi;
    juce::Random random (1234);

    std::atomic<bool> stop { false };
    std::thread automation ([&processor, &stop]
    {
        juce::Random automationRandom (99);
        const auto& parameters = processor.getParameters();

        while (! stop.load())
        {
            auto* parameter = parameters[automationRandom.nextInt (parameters.size())];
            parameter->setValueNotifyingHost (automationRandom.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    std::int64_t allocations = 0;
    auto blocks = 0;
    auto allFinite = true;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    {
        const testsupport::ScopedAllocationCount count;

        while (juce::Time::getMillisecondCounterHiRes() - start < c.seconds * 1000.0 && blocks < 5000)
        {
            const auto length = 1 + random.nextInt (maxHostBlock);
            juce::AudioBuffer<float> host (buffer.getArrayOfWritePointers(), channels, length);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < length; ++i)
                    host.setSample (ch, i, random.nextFloat() - 0.5f);

            processor.processBlock (host, midi);

            for (int ch = 0; ch < processor.getTotalNumOutputChannels(); ++ch)
                for (int i = 0; i < length; ++i)
                    allFinite = allFinite && std::isfinite (host.getSample (ch, i)) && std::abs (host.getSample (ch, i)) <= 4.0f;

            ++blocks;
        }

        allocations = count.allocations();
    }

    stop = true;
    automation.join();

    EXPECT_EQ (allocations, 0) << c.name;
    EXPECT_TRUE (allFinite) << c.name;
    EXPECT_GT (blocks, 50) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Layouts, ProcessorRealtime, ::testing::Values (
    RealtimeCase { "stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 1.0 },
    RealtimeCase { "mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), 0.5 },
    RealtimeCase { "mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), 0.5 }));
} // namespace
