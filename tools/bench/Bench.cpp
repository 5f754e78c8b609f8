#include "ProcessorSetup.h"

#include <benchmark/benchmark.h>

// CPU time of the real processor per second of audio, for the rigs players actually use.
namespace
{
using Settings = std::map<juce::String, float>;

const Settings defaults {};

const Settings everythingOn {
    { "dynaCompMode", 1.0f }, { "tsDriveMode", 1.0f }, { "graOn", 1.0f }, { "graAmount", 5.0f },
    { "amp7170Bright", 1.0f }, { "amp7170Djent", 1.0f }, { "amp7170SagOn", 1.0f },
    { "cab1On", 1.0f }, { "cab2On", 1.0f }, { "cabBlend", 0.5f }, { "shortRoomMix", 0.3f },
    { "unmudOn", 1.0f }, { "cabEqBypass", 0.0f }, { "eq1k", 3.0f }, { "safeMode", 1.0f },
    { "delayRackOn", 1.0f }, { "reverbRackOn", 1.0f }, { "chorusRackOn", 1.0f },
};

const Settings cleanChannel { { "channelSwitch", 0.0f } };

const Settings cleanChannelPedals {
    { "channelSwitch", 0.0f }, { "dynaCompMode", 1.0f }, { "tsDriveMode", 1.0f }, { "graOn", 1.0f }, { "graAmount", 5.0f },
};

const Settings highGainPedals {
    { "channelSwitch", 1.0f }, { "dynaCompMode", 1.0f }, { "tsDriveMode", 1.0f }, { "graOn", 1.0f }, { "graAmount", 5.0f },
};

struct Rig
{
    const char* name;
    const Settings* settings;
};

const Rig rigs[] {
    { "defaults", &defaults },
    { "everythingOn", &everythingOn },
    { "777", &cleanChannel },
    { "777Pedals", &cleanChannelPedals },
    { "7170Pedals", &highGainPedals },
};

// Arguments: rig index, sample rate, block size, input channels.
void processOneSecond (benchmark::State& state)
{
    const auto& rig = rigs[state.range (0)];
    const auto rate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);
    const auto inputs = (int) state.range (3);

    GravlokAudioProcessor processor;
    gravlok::tools::setLayout (processor, inputs);
    gravlok::tools::applySettings (processor, *rig.settings);
    processor.prepareToPlay (rate, blockSize);

    const auto blocksPerSecond = (int) std::ceil (rate / blockSize);
    juce::AudioBuffer<float> source (2, blocksPerSecond * blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, 0.2f * (random.nextFloat() * 2.0f - 1.0f));

    auto fill = [&] (int block)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, source, ch, block * blockSize, blockSize);
    };

    // Settle ramps and convolver fades before timing.
    for (int b = 0; b < blocksPerSecond / 2; ++b)
    {
        fill (b);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            fill (b);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    const auto label = juce::String (rig.name) + " " + juce::String (rate / 1000.0, 1) + "k block " + juce::String (blockSize)
                     + (inputs == 1 ? " mono-in" : " stereo-in");
    state.SetLabel (label.toStdString());
    processor.releaseResources();
}

void rigArguments (benchmark::internal::Benchmark* b)
{
    for (int rig = 0; rig < (int) std::size (rigs); ++rig)
        for (int rate : { 48000, 44100 })
            for (int block : { 64, 128, 512 })
                for (int inputs : { 1, 2 })
                    b->Args ({ rig, rate, block, inputs });
}
} // namespace

BENCHMARK (processOneSecond)->Apply (rigArguments)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
