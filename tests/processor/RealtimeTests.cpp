#include "ProcessorTestSupport.h"

#include "engine/FactoryCabs.h"
#include "support/AllocationCounter.h"
#include "support/SanitizerBuild.h"

#include <malloc.h>
#include <sys/resource.h>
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
    random parameters: the audio thread allocates nothing and every sample stays finite, over the
    case's time and at least the blocks it needs (an instrumented build is slower). */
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

    constexpr auto blocksNeeded = 50;
    std::int64_t allocations = 0;
    auto blocks = 0;
    auto allFinite = true;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto elapsedMs = [start] { return juce::Time::getMillisecondCounterHiRes() - start; };

    {
        const testsupport::ScopedAllocationCount count;

        while ((elapsedMs() < c.seconds * 1000.0 || blocks <= blocksNeeded) && elapsedMs() < 30000.0 && blocks < 5000)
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
    EXPECT_GT (blocks, blocksNeeded) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Layouts, ProcessorRealtime, ::testing::Values (
    RealtimeCase { "stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 1.0 },
    RealtimeCase { "mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), 0.5 },
    RealtimeCase { "mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), 0.5 }));
} // namespace

//==============================================================================
// Memory the audio thread writes for the first time costs a page fault in that block, and a
// few hundred of them stall it for milliseconds. Everything a block may write must have been
// written while preparing (or on the message thread), so turning anything on finds it ready.
namespace
{
using namespace processortest;

using Values = std::vector<std::pair<const char*, float>>;

struct FirstOnCase
{
    const char* name;
    Values before;      // set before prepare
    Values on;          // set while playing
};

void PrintTo (const FirstOnCase& c, std::ostream* os) { *os << c.name; }

long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** Plays blocks of a tone at 48 kHz, block 128, stereo; counts the page faults the blocks take. */
struct Player
{
    explicit Player (GravlokAudioProcessor& p) : processor (p)
    {
        setLayout (processor, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    }

    void prepare() { processor.prepareToPlay (testRate, blockSize); }

    long play (double seconds)
    {
        long faults = 0;

        for (int b = 0; b < (int) (seconds * testRate / blockSize); ++b)
        {
            fillSine (buffer, phase, 196.0, testRate, 0.3f);
            const auto before = minorFaultsOfThisThread();
            processor.processBlock (buffer, midi);
            faults += minorFaultsOfThisThread() - before;
        }

        return faults;
    }

    static constexpr int blockSize = 128;
    GravlokAudioProcessor& processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    double phase = 0.0;
};

void apply (GravlokAudioProcessor& processor, const Values& values)
{
    for (const auto& [id, value] : values)
        setPlain (processor, id, value);
}

/** A processor that has run every unit, so the code and the stack the blocks use are mapped;
    kept alive so the processor under test cannot reuse its memory. */
struct WarmProcessor
{
    WarmProcessor()
    {
        apply (processor, { { "dynaCompMode", 1.0f }, { "tsDriveMode", 1.0f }, { "graOn", 1.0f },
                            { "cabBlend", 0.5f }, { "cab1Delay", 1.0f }, { "cab2Delay", 1.0f },
                            { "shortRoomMix", 0.3f }, { "unmudOn", 1.0f }, { "cabEqBypass", 0.0f },
                            { "safeMode", 1.0f }, { "delayRackOn", 1.0f }, { "reverbRackOn", 1.0f },
                            { "chorusRackOn", 1.0f } });
        player.prepare();
        player.play (1.0);

        for (auto channel : { 0.0f, 1.0f })
        {
            setPlain (processor, "channelSwitch", channel);
            player.play (0.3);
        }
    }

    GravlokAudioProcessor processor;
    Player player { processor };
};

/** Fresh pages for every large allocation, the processor itself included, so memory freed by
    an earlier test cannot hide an untouched buffer or member (the default threshold rises as
    large blocks are freed). */
void useFreshPagesForLargeAllocations()
{
    mallopt (M_MMAP_THRESHOLD, 64 * 1024);
}

constexpr auto shadowPageFaults = "sanitizer build: the sanitizers' shadow memory takes page faults of its own";

class ProcessorFirstOn : public ::testing::TestWithParam<FirstOnCase> {};

TEST_P (ProcessorFirstOn, TakesNoPageFaultOnTheAudioThread)
{
    if (testsupport::sanitizerBuild)
        GTEST_SKIP() << shadowPageFaults;

    const auto& c = GetParam();
    useFreshPagesForLargeAllocations();
    const WarmProcessor warm;

    const auto fresh = std::make_unique<GravlokAudioProcessor>();
    auto& processor = *fresh;
    Player player (processor);
    apply (processor, { { "cabBlend", 0.5f } });
    apply (processor, c.before);
    player.prepare();
    player.play (0.2);

    apply (processor, c.on);
    EXPECT_EQ (player.play (2.5), 0) << c.name;   // past the longest delay time and fade
}

INSTANTIATE_TEST_SUITE_P (Units, ProcessorFirstOn, ::testing::Values (
    FirstOnCase { "TIME delay", {}, { { "delayRackOn", 1.0f } } },
    FirstOnCase { "TIME delay, longest time", { { "delayRackTime", 2000.0f } },
                  { { "delayRackOn", 1.0f } } },
    FirstOnCase { "FLOOD reverb", {}, { { "reverbRackOn", 1.0f } } },
    FirstOnCase { "FLOOD reverb, long decay, predelay and shimmer",
                  { { "reverbRackDecay", 0.8f }, { "reverbRackPredelay", 200.0f }, { "reverbRackShimmer", 0.2f } },
                  { { "reverbRackOn", 1.0f } } },
    FirstOnCase { "CIRCLE chorus", {}, { { "chorusRackOn", 1.0f } } },
    FirstOnCase { "VIRA", {}, { { "dynaCompMode", 1.0f } } },
    FirstOnCase { "RADID", {}, { { "tsDriveMode", 1.0f } } },
    FirstOnCase { "ZIZ", {}, { { "graOn", 1.0f } } },
    FirstOnCase { "777 channel", {}, { { "channelSwitch", 0.0f } } },
    FirstOnCase { "cabinet 1 with its delay", { { "cab1On", 0.0f } }, { { "cab1On", 1.0f }, { "cab1Delay", 2.0f } } },
    FirstOnCase { "cabinet 2 with its delay", { { "cab2On", 0.0f } }, { { "cab2On", 1.0f }, { "cab2Delay", 2.0f } } },
    FirstOnCase { "room", {}, { { "shortRoomMix", 0.5f } } },
    FirstOnCase { "UNMUD", {}, { { "unmudOn", 1.0f } } },
    FirstOnCase { "cabinet EQ", {}, { { "cabEqBypass", 0.0f } } },
    FirstOnCase { "limiter", {}, { { "safeMode", 1.0f } } }),
    [] (const auto& info)
    {
        return juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });

/** A player stepping through the shipped presets: the blocks between restores take no page
    fault, the engines' refresh after each restore and the cabinet rebuilds included. */
TEST (ProcessorFirstOn, ShippedPresetsInTurnTakeNoPageFault)
{
    if (testsupport::sanitizerBuild)
        GTEST_SKIP() << shadowPageFaults;

    useFreshPagesForLargeAllocations();
    const WarmProcessor warm;

    const auto fresh = std::make_unique<GravlokAudioProcessor>();
    auto& processor = *fresh;
    Player player (processor);
    player.prepare();
    player.play (0.2);

    const auto resources = findEmbeddedResources (".orv");
    ASSERT_FALSE (resources.empty());

    for (int round = 0; round < 2; ++round)
    {
        for (const auto& resource : resources)
        {
            juce::ValueTree preset;
            ASSERT_TRUE (processor.parsePresetDocument (resource.data, (size_t) resource.size, preset)) << resource.fileName;
            juce::MemoryBlock state;
            juce::AudioProcessor::copyXmlToBinary (*preset.createXml(), state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
            Access::asyncUpdate (processor);

            EXPECT_EQ (player.play (0.15), 0) << resource.fileName << ", round " << round + 1;
        }
    }
}
} // namespace
