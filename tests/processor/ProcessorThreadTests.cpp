#include "ProcessorTestSupport.h"

#include <atomic>
#include <iterator>
#include <thread>

// The host's thread and the thread doing message work call into one processor at once: the host
// prepares, releases and moves the state while the message side runs the start-up tick, async
// updates, idle work, user impulse-response and tuner operations. Run it under the sanitizers.
using namespace processortest;

namespace
{
int overlapIterations()
{
    // Short by default; GRAVLOK_HOST_STRESS_ITERATIONS asks for a long run.
    const auto value = juce::SystemStats::getEnvironmentVariable ("GRAVLOK_HOST_STRESS_ITERATIONS", {}).getIntValue();
    return value > 0 ? value : 40;
}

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

TEST (ProcessorThreads, DestructionWaitsOutATickInFlight)
{
    // A host may destroy the processor on its own thread while the plug-in's message thread is
    // still inside the start-up tick (writing and reading preset files, then loading the default).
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
