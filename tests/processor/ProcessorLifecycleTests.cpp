/*
 * Checks the processor outside its audio path: reported tail, accepted channel layouts, fixed
 * answers to the host, parameter bindings, background threads and startup. The tail and layout
 * suites are tables run against an unprepared processor. The job tests hand over real threads with
 * shared cancel and finished flags, then watch those flags and the number of jobs kept. The
 * startup tests run the message loop, or call the timer directly, to place host changes and state
 * restores before or after the first tick.
 */
#include "ProcessorTestSupport.h"

#include <chrono>

namespace
{
using namespace processortest;

// One row of settings with the tail they should give. Decay, predelay and shimmer are filled in
// even where the reverb is off, to show that they then add nothing.
struct TailCase
{
    const char* name;
    bool delayOn, reverbOn;
    float decay, predelayMs, shimmer, roomMix;
    double expectedSeconds;
};

class ProcessorTail : public ::testing::TestWithParam<TailCase> {};

// The longest source decides and the sources do not add up. In "reverb beats delay" the reverb
// gives 0.2 + 0.1 + 1.2 x 3 = 3.9 s against 2.2 s for the delay, so 3.9 is expected. The processor
// is never prepared, so the tail has to follow from the parameters alone.
TEST_P (ProcessorTail, FollowsTheRacksAndTheRoom)
{
    const auto& c = GetParam();
    GravlokAudioProcessor processor;
    setPlain (processor, "delayRackOn", c.delayOn ? 1.0f : 0.0f);
    setPlain (processor, "reverbRackOn", c.reverbOn ? 1.0f : 0.0f);
    setPlain (processor, "reverbRackDecay", c.decay);
    setPlain (processor, "reverbRackPredelay", c.predelayMs);
    setPlain (processor, "reverbRackShimmer", c.shimmer);
    setPlain (processor, "shortRoomMix", c.roomMix);

    EXPECT_NEAR (processor.getTailLengthSeconds(), c.expectedSeconds, 1.0e-3) << c.name;
}

// 0.2 + predelay + the longer of 1.2 x the decay's reverb time (0.35 s at 0, 3 s at 0.5, 10 s at 1)
// and shimmer x 3.5
INSTANTIATE_TEST_SUITE_P (Table, ProcessorTail, ::testing::Values (
    TailCase { "all off", false, false, 0.5f, 22.0f, 0.0f, 0.0f, 0.0 },
    TailCase { "delay only", true, false, 0.5f, 22.0f, 0.0f, 0.0f, 2.2 },
    TailCase { "room only", false, false, 0.5f, 22.0f, 0.0f, 0.3f, 1.0 },
    TailCase { "shortest reverb", false, true, 0.0f, 0.0f, 0.0f, 0.0f, 0.2 + 0.42 },
    TailCase { "reverb beats delay", true, true, 0.5f, 100.0f, 0.5f, 0.0f, 0.2 + 0.1 + 3.6 },
    TailCase { "bloom outlasts a short decay", false, true, 0.0f, 0.0f, 1.0f, 0.0f, 0.2 + 3.5 },
    TailCase { "delay beats short reverb", true, true, 0.0f, 0.0f, 0.0f, 0.6f, 2.2 },
    TailCase { "longest reverb", false, true, 1.0f, 200.0f, 1.0f, 0.0f, 0.2 + 0.2 + 12.0 }));

struct LayoutCase
{
    juce::AudioChannelSet in, out;
    bool accepted;
};

class ProcessorLayout : public ::testing::TestWithParam<LayoutCase> {};

// Only asks whether a layout would be accepted and does not apply it. The table allows mono or
// stereo with an output at least as wide as the input, so mono to stereo passes, while stereo to
// mono and a disabled input are refused.
TEST_P (ProcessorLayout, AcceptsOnlyMonoAndStereoPairs)
{
    const auto& c = GetParam();
    GravlokAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.in);
    layout.outputBuses.add (c.out);
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
        << c.in.getDescription() << " -> " << c.out.getDescription();
}

INSTANTIATE_TEST_SUITE_P (Table, ProcessorLayout, ::testing::Values (
    LayoutCase { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
    LayoutCase { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
    LayoutCase { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
    LayoutCase { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
    LayoutCase { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false },
    LayoutCase { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::createLCR(), false },
    LayoutCase { juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic(), false }));

TEST (ProcessorLifecycle, FixedOverrides)
{
    // createPluginFilter returns a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    EXPECT_EQ (processor->getName(), juce::String ("GRAVLOK"));
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    // Hosts list it, and VST3 validation refuses a program without a name.
    EXPECT_EQ (processor->getProgramName (0), juce::String ("Default"));
    // An exact count, so adding or removing a parameter has to be matched here.
    EXPECT_EQ (processor->getParameters().size(), 102);
}

TEST (ProcessorLifecycle, EveryRawBindingResolves)
{
    GravlokAudioProcessor processor;

    for (size_t i = 0; i < Access::numRawParams(); ++i)
    {
        // Asserted rather than expected, because the next line prints the id and needs it to be
        // non-null.
        ASSERT_NE (Access::rawParamId (i), nullptr) << i;
        EXPECT_TRUE (Access::rawBound (processor, i)) << Access::rawParamId (i);
    }

    // The engine's own bindings are read after preparation, unlike the raw ones above, which must
    // resolve on construction.
    processor.prepareToPlay (48000.0, 64);
    const auto& bindings = Access::settings (processor).bindings;

    for (size_t i = 0; i < bindings.size(); ++i)
        EXPECT_NE (bindings[i], nullptr) << "engine binding " << i;
}

TEST (ProcessorLifecycle, AdoptedJobIsCancelledAtOnceAndJoinedOnDestruction)
{
    // Both flags are shared with the thread by value, so they stay valid after the processor is
    // gone and can be read after the inner scope.
    auto cancel = std::make_shared<std::atomic<bool>> (false);
    auto finished = std::make_shared<std::atomic<bool>> (false);

    {
        GravlokAudioProcessor processor;
        auto worker = std::make_unique<std::thread> ([cancel, finished]
        {
            while (! cancel->load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            // Holds the thread open for a while after the cancel. That lets the test see finished
            // still false after adoption, which shows that the hand-over does not wait for the
            // thread.
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
            finished->store (true);
        });

        processor.adoptBackgroundJob (std::move (worker), cancel);
        EXPECT_TRUE (cancel->load());
        EXPECT_FALSE (finished->load());
    }

    // The scope has ended, so the destructor must have waited for the thread; otherwise the flag
    // could still be false.
    EXPECT_TRUE (finished->load());
}

TEST (ProcessorLifecycle, AdoptingAFinishedOrMissingThreadKeepsNothing)
{
    GravlokAudioProcessor processor;
    auto cancel = std::make_shared<std::atomic<bool>> (false);
    processor.adoptBackgroundJob (nullptr, cancel);
    // The cancel flag is raised even though there is no thread to go with it.
    EXPECT_TRUE (cancel->load());

    auto done = std::make_unique<std::thread> ([] {});
    // A joined std::thread can no longer be joined, and a second join would throw, so the
    // processor has to notice this and drop it.
    done->join();
    processor.adoptBackgroundJob (std::move (done), std::make_shared<std::atomic<bool>> (false));
    processor.shutdownBackgroundJobs();
}

TEST (ProcessorLifecycle, FinishedJobsAreJoinedWhenTheNextIsAdopted)
{
    GravlokAudioProcessor processor;
    auto makeJob = [] (std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<std::atomic<bool>> finished)
    {
        return std::make_unique<std::thread> ([cancel, finished]
        {
            while (! cancel->load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            finished->store (true);
        });
    };

    std::vector<std::shared_ptr<std::atomic<bool>>> finished;

    for (int i = 0; i < 5; ++i)
    {
        auto cancel = std::make_shared<std::atomic<bool>> (false);
        finished.push_back (std::make_shared<std::atomic<bool>> (false));
        processor.adoptBackgroundJob (makeJob (cancel, finished.back()), cancel, finished.back());

        // Waits for the flag, so that the next adoption is sure to find this job finished and can
        // clear it away. That keeps the count at one through all five rounds.
        while (! finished.back()->load())   // cancelled by the hand-over, so it ends
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        EXPECT_EQ (Access::numAdoptedJobs (processor), 1u) << i;
    }

    // Without a finished flag a job stays until shutdown, even when it has ended.
    auto cancel = std::make_shared<std::atomic<bool>> (false);
    auto ended = std::make_shared<std::atomic<bool>> (false);
    // This adoption clears the last job of the loop and keeps its own, so the count stays at one.
    // The next adds a second job, which makes two, although the shared cancel flag has already
    // told both threads to end.
    processor.adoptBackgroundJob (makeJob (cancel, ended), cancel);
    processor.adoptBackgroundJob (makeJob (cancel, ended), cancel);
    EXPECT_EQ (Access::numAdoptedJobs (processor), 2u);
}

/** Runs the message loop until the processor's first tick has run, or ten seconds pass. */
bool pumpUntilStarted (GravlokAudioProcessor& processor)
{
    // The deadline stops a tick that never comes from hanging the test run; the caller then gets
    // false.
    const auto end = juce::Time::getMillisecondCounter() + 10000;

    while (! Access::startupDone (processor) && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return Access::startupDone (processor);
}

// No message loop runs here, so the default preset has to be in place when the constructor
// returns.
TEST (ProcessorStartup, StartsOnTheDefaultPresetBeforeItsFirstTick)
{
    GravlokAudioProcessor processor;
    EXPECT_FALSE (Access::startupDone (processor));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("cab2Index")->load(), 7.0f);
    EXPECT_EQ (processor.getCurrentPresetPath(), juce::String ("Factory/Default"));
    EXPECT_FALSE (processor.isPresetModified());
}

TEST (ProcessorStartup, TheFirstTickUndoesNoRestore)
{
    // Covers both orders: a state restored before the first tick, which that tick must not
    // overwrite, and one restored after it.
    for (const auto tickFirst : { false, true })
    {
        GravlokAudioProcessor saved, processor;
        setPlain (saved, "eq1k", 5.0f);
        juce::MemoryBlock state;
        saved.getStateInformation (state);

        if (tickFirst)
            Access::timerTick (processor);

        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (pumpUntilStarted (processor));
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("eq1k")->load(), 5.0f) << tickFirst;
    }
}

// A host sets a parameter this many milliseconds after creation, before or after the first tick.
class ProcessorEarlyHostValue : public ::testing::TestWithParam<int> {};

TEST_P (ProcessorEarlyHostValue, SurvivesTheFirstTickAndAStateRoundTrip)
{
    // Taken before construction, so the time the constructor needs counts towards the delay.
    const auto created = juce::Time::getMillisecondCounter();
    GravlokAudioProcessor processor;

    while (juce::Time::getMillisecondCounter() - created < (juce::uint32) GetParam())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    // Which side of the tick the change lands on depends on timing, so it is looked up here and
    // put into the failure messages.
    const auto when = Access::startupDone (processor) ? "after the first tick" : "before the first tick";
    setPlain (processor, "eq1k", 5.0f);
    setPlain (processor, "amp7170Gain", 2.5f);

    ASSERT_TRUE (pumpUntilStarted (processor));
    // The default preset must still be loaded around the host's two changes; keeping only the
    // changes is not enough.
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("cab2Index")->load(), 7.0f) << "the default preset, " << when;

    // A second instance takes the saved state, so the loop below checks the live values and the
    // round trip with the same expectations.
    GravlokAudioProcessor restored;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    restored.setStateInformation (state.getData(), (int) state.getSize());

    for (auto* p : { &processor, &restored })
    {
        EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue ("eq1k")->load(), 5.0f) << when;
        EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue ("amp7170Gain")->load(), 2.5f) << when;
    }

    EXPECT_TRUE (processor.isPresetModified()) << "the host's values differ from the default preset, " << when;
}

INSTANTIATE_TEST_SUITE_P (MillisecondsAfterCreation, ProcessorEarlyHostValue, ::testing::Values (0, 20, 50, 90));
} // namespace
