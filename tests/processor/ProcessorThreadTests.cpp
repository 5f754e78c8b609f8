#include "ProcessorTestSupport.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <ctime>
#include <iterator>
#include <pthread.h>
#include <thread>

// The host's thread and the thread doing message work call into one processor at once: the host
// prepares, releases and moves the state while the message side runs the start-up tick, async
// updates, idle work, user impulse-response and tuner operations. Run it under the sanitizers.
using namespace processortest;

namespace
{
int stressIterations (int fallback)
{
    // Short by default; GRAVLOK_HOST_STRESS_ITERATIONS asks for a long run.
    const auto value = juce::SystemStats::getEnvironmentVariable ("GRAVLOK_HOST_STRESS_ITERATIONS", {}).getIntValue();
    return value > 0 ? value : fallback;
}

int overlapIterations() { return stressIterations (40); }

AmpCore::UserIRBank::LoadedSet makeUserSet (juce::Random& random)
{
    AmpCore::UserIRBank::LoadedSet set;

    for (int i = 0; i < 2; ++i)
    {
        AmpCore::UserIRBank::IR ir;
        ir.samples.setSize (1, 64 + random.nextInt (2000));
        ir.samples.clear();
        ir.samples.setSample (0, 0, 1.0f);
        ir.samples.setSample (0, 1, -0.5f);
        ir.sampleRate = random.nextBool() ? 44100.0 : 48000.0;
        ir.name = "IR" + juce::String (i);
        ir.path = "/irs/IR" + juce::String (i) + ".wav";
        set.paths.add (ir.path);
        set.irs.push_back (std::move (ir));
    }

    return set;
}

/** One pass of the work the message thread may do at any moment. */
void messageWork (GravlokAudioProcessor& processor, juce::Random& random)
{
    switch (random.nextInt (6))
    {
        case 0:  Access::timerTick (processor); break;
        case 1:  Access::asyncUpdate (processor); break;
        case 2:  processor.idleTick(); break;
        case 3:  processor.setUserIRs (makeUserSet (random)); break;
        case 4:
            processor.selectUserIRForCab (1 + random.nextInt (2), random.nextInt (3));
            processor.clearUserIRForCab (1 + random.nextInt (2));
            break;
        default:
            processor.startTuner();
            processor.setTunerFastMode (random.nextBool());
            processor.setTunerReference (400.0f + random.nextFloat() * 60.0f);
            processor.getTunerReference();
            processor.stopTuner();
            break;
    }
}
} // namespace

TEST (ProcessorThreads, HostCallsOverlapMessageWork)
{
    static constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
    static constexpr int blocks[] = { 32, 128, 512 };

    GravlokAudioProcessor processor;
    const auto iterations = overlapIterations();
    std::atomic<bool> hostDone { false };
    std::atomic<int> badBlocks { 0 };

    std::thread host ([&]
    {
        juce::Random random (1);
        juce::MemoryBlock state;
        juce::MidiBuffer midi;

        for (int i = 0; i < iterations; ++i)
        {
            processor.releaseResources();
            const auto block = blocks[random.nextInt ((int) std::size (blocks))];
            processor.prepareToPlay (rates[random.nextInt ((int) std::size (rates))], block);

            if (i % 2 == 0)
                processor.getStateInformation (state);
            else
                processor.setStateInformation (state.getData(), (int) state.getSize());

            juce::AudioBuffer<float> buffer (2, block);

            for (int b = 0; b < 3; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < block; ++s)
                        buffer.setSample (ch, s, 0.2f * std::sin ((float) s * 0.05f));

                processor.processBlock (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < block; ++s)
                        if (! std::isfinite (buffer.getSample (ch, s)))
                            ++badBlocks;
            }
        }

        hostDone = true;
    });

    juce::Random random (2);

    while (! hostDone.load())
        messageWork (processor, random);

    host.join();
    EXPECT_EQ (badBlocks.load(), 0);
}

//==============================================================================
namespace
{
/** What a loaded machine's scheduler does to a thread: it stops wherever it is for a while. */
extern "C" void stallThisThread (int)
{
    const timespec pause { 0, 150'000'000 };
    ::nanosleep (&pause, nullptr);
}

struct ScopedStallSignal
{
    ScopedStallSignal()
    {
        struct sigaction action {};
        action.sa_handler = stallThisThread;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction (SIGUSR2, &action, &previous);
    }

    ~ScopedStallSignal() { ::sigaction (SIGUSR2, &previous, nullptr); }

    struct sigaction previous {};
};

struct HostSetting
{
    const char* id;
    float normalised;
    bool fromText;
};

// Far from the default preset's values, one of them typed in as a host's text field would.
constexpr HostSetting hostSettings[] = { { "amp7170Gain", 0.3f, false }, { "amp7170Bass", 0.85f, false },
                                         { "amp7170Treble", 0.15f, true } };

/** Sets the parameters as a host's edit controller does; returns the values it set. */
std::vector<float> setLikeAHost (GravlokAudioProcessor& processor)
{
    std::vector<float> values;

    for (const auto& setting : hostSettings)
    {
        auto* parameter = processor.parameters.getParameter (setting.id);
        const auto value = setting.fromText ? parameter->getValueForText (parameter->getText (setting.normalised, 128))
                                            : setting.normalised;
        parameter->setValueNotifyingHost (value);
        values.push_back (value);
    }

    return values;
}

/** Every parameter in the saved state, with the value it has live. */
void expectStateHoldsEveryValue (GravlokAudioProcessor& processor, const juce::String& where)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr) << where;

    for (auto* base : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        const auto* entry = xml->getChildByAttribute ("id", parameter->getParameterID());
        ASSERT_NE (entry, nullptr) << parameter->getParameterID() << ", " << where;
        ASSERT_TRUE (entry->hasAttribute ("value")) << parameter->getParameterID() << ", " << where;
        EXPECT_NEAR (entry->getDoubleAttribute ("value"), parameter->convertFrom0to1 (parameter->getValue()),
                     1.0e-4 * (1.0 + std::abs (entry->getDoubleAttribute ("value"))))
            << parameter->getParameterID() << ", " << where;
    }
}
} // namespace

// A host builds the processor on its own thread while the message thread runs the timers, sets
// parameters right away and may save and restore the state while the first tick runs; the host's
// thread is stalled at a random point of the construction in every other round.
TEST (ProcessorThreads, StartUpOverlapsHostCalls)
{
    const ScopedStallSignal stallSignal;
    const auto rounds = stressIterations (12);
    const auto seed = juce::Time::currentTimeMillis();
    juce::Random random (seed);

    // How long a construction takes here, so the stalls land inside one.
    const auto constructionStart = juce::Time::getHighResolutionTicks();
    std::make_unique<GravlokAudioProcessor>().reset();
    const auto constructionTicks = juce::Time::getHighResolutionTicks() - constructionStart;

    for (int round = 0; round < rounds; ++round)
    {
        const auto where = "round " + juce::String (round) + ", seed " + juce::String (seed);
        std::unique_ptr<GravlokAudioProcessor> processor;
        std::vector<float> setValues;
        std::atomic<bool> constructing { false }, hostDone { false };
        const auto setDelayMs = random.nextInt (140);
        const auto roundTrip = random.nextInt (3) == 0;

        std::thread host ([&]
        {
            constructing = true;
            processor = std::make_unique<GravlokAudioProcessor>();
            std::this_thread::sleep_for (std::chrono::milliseconds (setDelayMs));
            setValues = setLikeAHost (*processor);

            if (roundTrip)
            {
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                processor->setStateInformation (state.getData(), (int) state.getSize());
            }

            hostDone = true;
        });

        while (! constructing.load())
            std::this_thread::yield();

        if (round % 2 == 1)
        {
            const auto stallAt = juce::Time::getHighResolutionTicks() + (random.nextInt64() & 0x7fffffffffff) % std::max<juce::int64> (1, constructionTicks);

            while (juce::Time::getHighResolutionTicks() < stallAt)
                std::this_thread::yield();

            ::pthread_kill (host.native_handle(), SIGUSR2);
        }

        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        while (! (hostDone.load() && Access::startupDone (*processor)) && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        host.join();
        ASSERT_TRUE (Access::startupDone (*processor)) << where;

        for (size_t i = 0; i < std::size (hostSettings); ++i)
            EXPECT_FLOAT_EQ (processor->parameters.getParameter (hostSettings[i].id)->getValue(), setValues[i])
                << hostSettings[i].id << " set " << setDelayMs << " ms after creation, " << where;

        expectStateHoldsEveryValue (*processor, where);
    }
}

TEST (ProcessorThreads, DestructionWaitsOutATickInFlight)
{
    // A host may destroy the processor on its own thread while the plug-in's message thread is
    // still inside the start-up tick, writing the preset files.
    for (int i = 0; i < 3; ++i)
    {
        auto processor = std::make_unique<GravlokAudioProcessor>();
        auto& live = *processor;
        std::atomic<bool> tickReturned { false };

        std::thread messageThread ([&]
        {
            Access::timerTick (live);
            tickReturned = true;
        });

        // Raised inside the tick, before its preset work.
        while (! Access::startupDone (*processor))
            std::this_thread::yield();

        processor.reset();
        EXPECT_TRUE (tickReturned.load()) << "the processor went away under its own tick, round " << i;
        messageThread.join();
    }
}

// A host destroys the processor on its own thread while the plug-in's message thread is inside
// the parameter state's flush, stalled there as a loaded machine may stall it. The flush ends by
// restarting its timer: the destruction must wait it out, not take the state from under it.
TEST (ProcessorThreads, DestructionWaitsOutAParameterFlushInFlight)
{
    struct StalledFlush : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread() || inFlush.exchange (true))
                return;

            while (! destroying.load())
                std::this_thread::yield();

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            listenerReturned = true;
        }

        std::atomic<bool> inFlush { false }, destroying { false }, listenerReturned { false };
    };

    for (int round = 0; round < 3; ++round)
    {
        auto processor = std::make_unique<GravlokAudioProcessor>();
        const auto startDeadline = juce::Time::getMillisecondCounter() + 20000;

        while (! Access::startupDone (*processor) && juce::Time::getMillisecondCounter() < startDeadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        ASSERT_TRUE (Access::startupDone (*processor));

        StalledFlush flush;
        processor->parameters.state.addListener (&flush);
        auto* gain = processor->parameters.getParameter ("amp7170Gain");
        gain->setValueNotifyingHost (std::fmod (gain->getValue() + 0.3f, 1.0f));

        std::atomic<bool> hostDone { false }, flushSeen { false }, flushOverWhenGone { false };

        std::thread host ([&]
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 20000;

            while (! flush.inFlush.load() && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::yield();

            flushSeen = flush.inFlush.load();
            flush.destroying = true;
            processor.reset();
            flushOverWhenGone = flush.listenerReturned.load();
            hostDone = true;
        });

        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        while (! hostDone.load() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        host.join();
        EXPECT_TRUE (flushSeen.load()) << "round " << round << ": the parameter state never flushed";
        EXPECT_TRUE (flushOverWhenGone.load()) << "round " << round << ": the processor went away under the flush";
    }
}
