#include "engine/ReverbRack.h"
#include "engine/TunerAnalyser.h"
#include "engine/TunerEngine.h"
#include "engine/TunerFifo.h"
#include "ProcessorSetup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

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

const Settings delayRack { { "delayRackOn", 1.0f } };
const Settings chorusRack { { "chorusRackOn", 1.0f } };
const Settings reverbRack { { "reverbRackOn", 1.0f } };
const Settings allRacks { { "delayRackOn", 1.0f }, { "chorusRackOn", 1.0f }, { "reverbRackOn", 1.0f } };

struct Rig
{
    const char* name;
    const Settings* settings;
    bool everyRateAndBlock;     // otherwise 48 kHz block 128 only: the racks cost the same per sample
};

const Rig rigs[] {
    { "defaults", &defaults, true },
    { "everythingOn", &everythingOn, true },
    { "777", &cleanChannel, true },
    { "777Pedals", &cleanChannelPedals, true },
    { "7170Pedals", &highGainPedals, true },
    { "delayRack", &delayRack, false },
    { "chorusRack", &chorusRack, false },
    { "reverbRack", &reverbRack, false },
    { "allRacks", &allRacks, false },
};

/** Seeded white noise (peaks 0.2, about -19 dBFS RMS) on both channels: every benchmark's input. */
juce::AudioBuffer<float> noiseSource (int numSamples)
{
    juce::AudioBuffer<float> source (2, numSamples);
    juce::Random random (1);

    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (ch, i, 0.2f * (random.nextFloat() * 2.0f - 1.0f));

    return source;
}

/** One second of noise cut into host blocks, fed to a processor block by block. */
struct OneSecondFeed
{
    OneSecondFeed (double rate, int size)
        : blockSize (size),
          blocksPerSecond ((int) std::ceil (rate / size)),
          source (noiseSource (blocksPerSecond * size)),
          buffer (2, size)
    {
    }

    void process (juce::AudioProcessor& processor, int block)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, source, ch, block * blockSize, blockSize);

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    /** Half a second before timing, so ramps and convolver fades have settled. */
    void settle (juce::AudioProcessor& processor)
    {
        for (int b = 0; b < blocksPerSecond / 2; ++b)
            process (processor, b);
    }

    const int blockSize;
    const int blocksPerSecond;
    const juce::AudioBuffer<float> source;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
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

    OneSecondFeed feed (rate, blockSize);

    feed.settle (processor);

    for (auto _ : state)
    {
        for (int b = 0; b < feed.blocksPerSecond; ++b)
            feed.process (processor, b);
    }

    const auto label = juce::String (rig.name) + " " + juce::String (rate / 1000.0, 1) + "k block " + juce::String (blockSize)
                     + (inputs == 1 ? " mono-in" : " stereo-in");
    state.SetLabel (label.toStdString());
    processor.releaseResources();
}

void rigArguments (benchmark::internal::Benchmark* b)
{
    for (int rig = 0; rig < (int) std::size (rigs); ++rig)
    {
        if (! rigs[rig].everyRateAndBlock)
        {
            for (int inputs : { 1, 2 })
                b->Args ({ rig, 48000, 128, inputs });

            continue;
        }

        for (int rate : { 48000, 44100 })
            for (int block : { 64, 128, 512 })
                for (int inputs : { 1, 2 })
                    b->Args ({ rig, rate, block, inputs });
    }
}
} // namespace

BENCHMARK (processOneSecond)->Apply (rigArguments)->Unit (benchmark::kMillisecond);

// The cabinets when the host's blocks are smaller than the prepared maximum, and while a
// cabinet change crossfades. The rig is the default one, both cabinets running and blended.
namespace
{
enum CabinetMode
{
    cabinetsSteady,
    cabinetsCrossfading,
    cabinetsOff     // the same rig without cabinets, to read their share
};

// Arguments: prepared maximum block, processed block, mode. 48 kHz, mono in.
void cabinetsOneSecond (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const auto preparedBlock = (int) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto mode = (int) state.range (2);

    GravlokAudioProcessor processor;
    gravlok::tools::setLayout (processor, 1);
    gravlok::tools::setPlainValue (processor, "cabBlend", 0.5f);

    if (mode == cabinetsOff)
        gravlok::tools::applySettings (processor, { { "cab1On", 0.0f }, { "cab2On", 0.0f } });

    processor.prepareToPlay (rate, preparedBlock);

    OneSecondFeed feed (rate, blockSize);

    feed.settle (processor);

    // A new cabinet every 50 ms of audio. The block after the switch hands the index to the
    // convolvers; the build that follows is message-thread work (the editor's idle tick), so
    // it runs outside the timing, and the crossfade into the new engine runs inside it.
    const auto switchEvery = juce::jmax (1, (int) std::lround (0.05 * rate / blockSize));
    int blocksSinceSwitch = 0, switches = 0;
    bool alternate = false;
    double buildSeconds = 0.0;

    for (auto _ : state)
    {
        for (int b = 0; b < feed.blocksPerSecond; ++b)
        {
            const auto switching = mode == cabinetsCrossfading && ++blocksSinceSwitch >= switchEvery;

            if (switching)
            {
                state.PauseTiming();
                blocksSinceSwitch = 0;
                alternate = ! alternate;
                gravlok::tools::setPlainValue (processor, "cab1Index", alternate ? 3.0f : 1.0f);
                state.ResumeTiming();
            }

            feed.process (processor, b);

            if (switching)
            {
                state.PauseTiming();
                const auto buildStart = std::chrono::steady_clock::now();
                processor.idleTick();
                buildSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - buildStart).count();
                ++switches;
                state.ResumeTiming();
            }
        }
    }

    if (switches > 0)
        state.counters["idleTickMs"] = 1000.0 * buildSeconds / switches;   // the message thread's build, per switch

    static constexpr const char* modeNames[] { "steady", "crossfading", "no cabinets" };
    state.SetLabel ("cabinets block " + std::to_string (blockSize) + " of " + std::to_string (preparedBlock)
                    + " 48.0k mono-in " + modeNames[mode]);
    processor.releaseResources();
}

void cabinetArguments (benchmark::internal::Benchmark* b)
{
    for (const auto& [prepared, block] : { std::pair { 512, 64 }, std::pair { 2048, 64 }, std::pair { 512, 512 } })
        for (int mode : { cabinetsSteady, cabinetsCrossfading, cabinetsOff })
            b->Args ({ prepared, block, mode });
}
} // namespace

BENCHMARK (cabinetsOneSecond)->Apply (cabinetArguments)->Unit (benchmark::kMillisecond);

// The FLOOD reverb rack alone, driven the way the rack engine drives it: on, settled, fed noise.
namespace
{
// Arguments: decay (percent), shimmer (percent). 48 kHz, block 128.
void reverbRackOneSecond (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;
    const juce::dsp::ProcessSpec processSpec { rate, (juce::uint32) blockSize, 2 };

    AmpCore::EngineSettings settings;
    settings.reverbOn = true;
    settings.reverbDecay = (float) state.range (0) * 0.01f;
    settings.reverbShimmer = (float) state.range (1) * 0.01f;

    AmpCore::ReverbRack rack;
    rack.prepare (processSpec);
    rack.setShimmer (settings.reverbShimmer);
    rack.setParameters (settings);
    rack.setMix (settings.reverbMix);
    rack.switchOn (rate, settings.reverbPredelayMs);
    rack.setOn (true);

    const auto blocksPerSecond = (int) std::ceil (rate / blockSize);
    const auto source = noiseSource (blocksPerSecond * blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    const auto processSecond = [&]
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, source, ch, b * blockSize, blockSize);

            juce::dsp::AudioBlock<float> block (buffer);
            rack.process (juce::dsp::ProcessContextReplacing<float> (block), processSpec);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    };

    processSecond();

    for (auto _ : state)
        processSecond();

    state.SetLabel ("FLOOD reverb alone 48.0k block 128 decay " + std::to_string (state.range (0))
                    + "% shimmer " + std::to_string (state.range (1)) + "%");
}
} // namespace

BENCHMARK (reverbRackOneSecond)->Args ({ 50, 0 })->Args ({ 100, 50 })->Unit (benchmark::kMillisecond);

// The tuner thread's work, apart from the audio path.
namespace
{
/** One second of a guitar-like tone (integer Hz, so it loops without a seam). */
std::vector<float> tunerTone (double rate, int hz)
{
    std::vector<float> tone ((size_t) rate);

    for (size_t i = 0; i < tone.size(); ++i)
        for (int h = 1; h <= 5; ++h)
            tone[i] += (float) (0.25 / h * std::sin (juce::MathConstants<double>::twoPi * hz * h * (double) i / rate));

    return tone;
}

// Arguments: fast mode (1) or normal mode (0), tone in Hz. Times one hop of input plus one pass.
void tunerAnalysisPass (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const auto tone = tunerTone (rate, (int) state.range (1));
    AmpCore::TunerAnalyser analyser;
    analyser.prepare (rate);
    analyser.setFastMode (state.range (0) != 0);
    size_t position = 0;

    auto nextPass = [&]
    {
        while (! analyser.isWindowFull())
        {
            position += (size_t) analyser.pushInput (tone.data() + position, (int) (tone.size() - position));
            position %= tone.size();
        }

        return analyser.analyse();
    };

    for (int i = 0; i < 50; ++i)   // lock first
        nextPass();

    for (auto _ : state)
        benchmark::DoNotOptimize (nextPass());

    state.SetLabel ((state.range (0) != 0 ? "fast " : "normal ") + std::to_string (state.range (1)) + " Hz 48k");
}

double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// Argument: host rate. Feeds a steady 110 Hz tone in real time (10 ms blocks) for one second
// while the thread runs; reports the process CPU time over wall time, in percent of one core.
void tunerThreadCpuShare (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) (rate / 100.0);
    const auto tone = tunerTone (rate, 110);

    TunerFifo fifo ((int) std::lround (rate * 0.45));
    std::mutex mutex;
    TunerReading reading;
    TunerEngine engine (fifo, mutex, reading);
    engine.prepare (rate);
    double share = 0.0;

    for (auto _ : state)
    {
        engine.startThread();
        const auto wallStart = std::chrono::steady_clock::now();
        const auto cpuStart = processCpuSeconds();

        for (int b = 0; b < 100; ++b)
        {
            fifo.push (tone.data() + (size_t) (b * block), block);
            std::this_thread::sleep_until (wallStart + std::chrono::milliseconds (10 * (b + 1)));
        }

        const auto cpu = processCpuSeconds() - cpuStart;
        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        engine.stopThread (TunerEngine::stopTimeoutMs);
        share = 100.0 * cpu / wall;
    }

    const std::lock_guard<std::mutex> lock (mutex);
    state.counters["cpuPercent"] = share;
    state.counters["locked"] = reading.valid && reading.midiNote == 45 ? 1.0 : 0.0;
    state.counters["dropped"] = (double) fifo.getDroppedSamples();
}
} // namespace

BENCHMARK (tunerAnalysisPass)->Args ({ 1, 110 })->Args ({ 1, 247 })->Args ({ 0, 110 })->Unit (benchmark::kMicrosecond);
BENCHMARK (tunerThreadCpuShare)->Arg (48000)->Arg (192000)->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The benchmark library ends the program with exit() on --help or a bad option or output
    // file, which skips main's locals: the framework is shut down at exit instead, before the
    // static holders of its singletons go.
    benchmark::Initialize (&argc, argv);
    juce::initialiseJuce_GUI();
    std::atexit (juce::shutdownJuce_GUI);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
