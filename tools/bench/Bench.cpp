#include "engine/ReverbRack.h"
#include "engine/TunerAnalyser.h"
#include "engine/TunerEngine.h"
#include "engine/TunerFifo.h"
#include "processor/ShippedPresets.h"
#include "ProcessorSetup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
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

// Arguments: rig index, sample rate, block size, input channels, oversampling choice.
void processOneSecond (benchmark::State& state)
{
    const auto& rig = rigs[state.range (0)];
    const auto rate = (double) state.range (1);
    const auto blockSize = (int) state.range (2);
    const auto inputs = (int) state.range (3);
    const auto oversampling = AmpCore::oversamplingChoices[(size_t) state.range (4)];

    GravlokAudioProcessor processor;
    gravlok::tools::setLayout (processor, inputs);
    gravlok::tools::applySettings (processor, *rig.settings);
    processor.setOversampling (oversampling);
    processor.prepareToPlay (rate, blockSize);

    OneSecondFeed feed (rate, blockSize);

    feed.settle (processor);

    for (auto _ : state)
    {
        for (int b = 0; b < feed.blocksPerSecond; ++b)
            feed.process (processor, b);
    }

    const auto label = juce::String (rig.name) + " " + juce::String (rate / 1000.0, 1) + "k block " + juce::String (blockSize)
                     + (inputs == 1 ? " mono-in" : " stereo-in") + " oversampling " + AmpCore::oversamplingName (oversampling);
    state.SetLabel (label.toStdString());
    processor.releaseResources();
}

// The rigs run with the drive section at the host rate ("Off"); the default rig and everything
// on run once more at the default choice and at 8x, block 128, mono in.
void rigArguments (benchmark::internal::Benchmark* b)
{
    constexpr int off = 0;

    for (int rig = 0; rig < (int) std::size (rigs); ++rig)
    {
        if (! rigs[rig].everyRateAndBlock)
        {
            for (int inputs : { 1, 2 })
                b->Args ({ rig, 48000, 128, inputs, off });

            continue;
        }

        for (int rate : { 48000, 44100 })
            for (int block : { 64, 128, 512 })
                for (int inputs : { 1, 2 })
                    b->Args ({ rig, rate, block, inputs, off });
    }

    for (int rig : { 0, 1 })
        for (auto choice : { AmpCore::defaultOversampling, AmpCore::OversamplingChoice::x8 })
            b->Args ({ rig, 48000, 128, 1, (int) choice });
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

// Real time while presets change: an audio thread paced like a device (one block per block
// period) while this thread, the message thread, restores every shipped preset in turn every
// 150 ms and runs the processor's message work in between. Reports the blocks' wall-clock times
// against the period (a block longer than the period is a dropout), their CPU time (the same
// without the time the system gave to others) and the page faults the blocks took.

namespace
{
int realtimeSeconds = 4;    // --realtime_seconds=N

/** The state of every shipped preset, as a host would hand it back: the preset's own XML. */
std::vector<juce::MemoryBlock> shippedPresetStates (const GravlokAudioProcessor& processor)
{
    std::vector<juce::MemoryBlock> states;
    const auto resources = findEmbeddedResources (".orv");

    for (const auto& entry : orvane::presets::listShippedPresets ("GravlokParameters"))
    {
        for (const auto& resource : resources)
        {
            juce::ValueTree preset;

            if (resource.fileName != entry.sourceName
                || ! processor.parsePresetDocument (resource.data, (size_t) resource.size, preset))
                continue;

            if (const auto xml = preset.createXml())
                juce::AudioProcessor::copyXmlToBinary (*xml, states.emplace_back());
        }
    }

    return states;
}

/** Stereo, prepared on "Default" as the plug-in starts; the states of every shipped preset, or
    none when there are none. */
std::vector<juce::MemoryBlock> startOnShippedPresets (GravlokAudioProcessor& processor, double rate, int blockSize)
{
    gravlok::tools::setLayout (processor, 2);
    auto states = shippedPresetStates (processor);

    if (! states.empty())
    {
        processor.setStateInformation (states.front().getData(), (int) states.front().getSize());
        processor.prepareToPlay (rate, blockSize);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    return states;
}

/** Asks for round-robin real-time scheduling, as audio devices give their callback threads;
    false when the system refuses (the run still counts, at normal priority). */
bool makeThisThreadRealtime()
{
    sched_param parameters {};
    parameters.sched_priority = sched_get_priority_min (SCHED_RR) + 10;
    return pthread_setschedparam (pthread_self(), SCHED_RR, &parameters) == 0;
}

/** CPU time of the calling thread: what a block cost, without the time other programs took. */
double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return 1.0e3 * (double) now.tv_sec + 1.0e-6 * (double) now.tv_nsec;
}

/** Page faults the calling thread took so far: memory it touched for the first time. */
long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** Times the system took the calling thread off its core so far, to wait or for another. A
    slow block without one lost its time to work, or to the host of a virtual machine, which
    the system cannot see (nor tell from work in the thread's CPU time). */
long contextSwitchesOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

double percentileOf (std::vector<double> values, double fraction)
{
    std::sort (values.begin(), values.end());
    const auto index = (size_t) std::lround (fraction * (double) (values.size() - 1));
    return values[std::min (index, values.size() - 1)];
}

// Blocks this long after a restore run the restored preset settled: no settings refresh, channel
// or cabinet crossfade left.
constexpr double settledAfterMs = 40.0;

// Arguments: block size, presets switching (1), the oversampling choice stepping through all four
// (2) or steady playback of the default preset (0). 48 kHz, stereo in and out.
void presetsWhilePlaying (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr auto switchEvery = std::chrono::milliseconds (150);
    const auto blockSize = (int) state.range (0);
    const auto switching = state.range (1) == 1;
    const auto choosing = state.range (1) == 2;
    const auto period = std::chrono::duration<double> (blockSize / rate);

    GravlokAudioProcessor processor;
    const auto states = startOnShippedPresets (processor, rate, blockSize);

    if (states.empty())
    {
        state.SkipWithError ("no shipped presets");
        return;
    }

    const auto blockCount = (int) std::ceil (realtimeSeconds * rate / blockSize);
    const auto source = noiseSource (blockSize * 64);
    std::vector<double> blockMs ((size_t) blockCount, 0.0), blockCpuMs ((size_t) blockCount, 0.0);
    std::vector<double> msSinceRestore ((size_t) blockCount, 1.0e9);
    std::vector<long> blockSwitches ((size_t) blockCount, 0);
    long faults = 0;
    std::atomic<bool> finished { false };
    std::atomic<std::chrono::steady_clock::rep> lastRestore { 0 };
    bool realtime = false;

    for (auto _ : state)
    {
        std::thread audio ([&]
        {
            realtime = makeThisThreadRealtime();
            juce::ScopedNoDenormals noDenormals;
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            auto due = std::chrono::steady_clock::now();

            for (int b = 0; b < blockCount; ++b)
            {
                due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                std::this_thread::sleep_until (due);

                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, source, ch, (b % 64) * blockSize, blockSize);

                const auto faultsBefore = minorFaultsOfThisThread();
                const auto switchesBefore = contextSwitchesOfThisThread();
                const auto start = std::chrono::steady_clock::now();
                const auto cpuStart = threadCpuMs();
                processor.processBlock (buffer, midi);
                blockCpuMs[(size_t) b] = threadCpuMs() - cpuStart;
                blockMs[(size_t) b] = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
                blockSwitches[(size_t) b] = contextSwitchesOfThisThread() - switchesBefore;
                faults += minorFaultsOfThisThread() - faultsBefore;

                if (const auto restored = lastRestore.load(); restored != 0)
                    msSinceRestore[(size_t) b] = std::chrono::duration<double, std::milli> (
                        start - std::chrono::steady_clock::time_point (std::chrono::steady_clock::duration (restored))).count();
            }

            finished = true;
        });

        auto nextSwitch = std::chrono::steady_clock::now() + switchEvery;
        size_t next = 1;

        while (! finished)
        {
            if (switching && std::chrono::steady_clock::now() >= nextSwitch)
            {
                const auto& preset = states[next++ % states.size()];
                lastRestore = std::chrono::steady_clock::now().time_since_epoch().count();
                processor.setStateInformation (preset.getData(), (int) preset.getSize());
                nextSwitch += switchEvery;
            }
            else if (choosing && std::chrono::steady_clock::now() >= nextSwitch)
            {
                processor.setOversampling (AmpCore::oversamplingChoices[next++ % AmpCore::oversamplingChoices.size()]);
                nextSwitch += switchEvery;
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }

        audio.join();
    }

    const auto periodMs = 1000.0 * period.count();
    const auto worst = *std::max_element (blockMs.begin(), blockMs.end());
    state.counters["periodMs"] = periodMs;
    state.counters["medianMs"] = percentileOf (blockMs, 0.5);
    state.counters["p999Ms"] = percentileOf (blockMs, 0.999);
    state.counters["worstMs"] = worst;
    state.counters["worstOfPeriod"] = worst / periodMs;

    // The slow blocks and whether the system switched the thread out in them; the blocks of
    // settled presets, to tell the cost of a restore from that of the presets themselves.
    std::vector<double> settledCpuMs;
    int overHalf = 0, overHalfSwitched = 0;

    for (size_t b = 0; b < blockMs.size(); ++b)
    {
        if (blockMs[b] > 0.5 * periodMs)
        {
            ++overHalf;
            overHalfSwitched += blockSwitches[b] > 0 ? 1 : 0;
        }

        if (msSinceRestore[b] >= settledAfterMs)
            settledCpuMs.push_back (blockCpuMs[b]);
    }

    state.counters["overHalfPeriod"] = overHalf;
    state.counters["overHalfSwitchedOut"] = overHalfSwitched;
    state.counters["p999SettledCpuMs"] = settledCpuMs.empty() ? 0.0 : percentileOf (settledCpuMs, 0.999);
    state.counters["p999CpuMs"] = percentileOf (blockCpuMs, 0.999);
    state.counters["worstCpuMs"] = *std::max_element (blockCpuMs.begin(), blockCpuMs.end());
    state.counters["pageFaults"] = (double) faults;
    state.counters["realtimePriority"] = realtime ? 1.0 : 0.0;
    state.SetLabel (std::string (switching ? "presets every 150 ms" : choosing ? "oversampling choice every 150 ms" : "steady, default preset") + " block "
                    + std::to_string (blockSize) + " 48.0k stereo, " + std::to_string (realtimeSeconds) + " s");
    processor.releaseResources();
}
} // namespace

BENCHMARK (presetsWhilePlaying)->ArgsProduct ({ { 64, 128, 256 }, { 0, 1, 2 } })
    ->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);

// The work a restore leaves to the audio thread, free of the machine's noise: the preset cycle
// of presetsWhilePlaying played offline, each preset for 150 ms from its restore, the cycle 7
// times; each block after each restore is taken at its median CPU time over the cycles. Reports
// the slowest of those against the period, and the slowest of the settled blocks.
namespace
{
// Argument: block size. 48 kHz, stereo in and out.
void presetRestoreCost (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int cycles = 7;
    const auto blockSize = (int) state.range (0);
    const auto blocksPerPreset = (int) std::lround (0.15 * rate / blockSize);
    const auto settledFrom = (int) std::ceil (settledAfterMs * 0.001 * rate / blockSize);

    GravlokAudioProcessor processor;
    const auto states = startOnShippedPresets (processor, rate, blockSize);

    if (states.empty())
    {
        state.SkipWithError ("no shipped presets");
        return;
    }

    const auto source = noiseSource (blockSize * 64);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<std::vector<double>> cpuMs (states.size() * (size_t) blocksPerPreset);

    for (auto _ : state)
    {
        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            for (size_t i = 0; i < states.size(); ++i)
            {
                const auto preset = (i + 1) % states.size();
                processor.setStateInformation (states[preset].getData(), (int) states[preset].getSize());

                for (int k = 0; k < blocksPerPreset; ++k)
                {
                    // The message work the processor leaves after a restore, between blocks.
                    if (k % 4 == 0)
                        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

                    for (int ch = 0; ch < 2; ++ch)
                        buffer.copyFrom (ch, 0, source, ch, (k % 64) * blockSize, blockSize);

                    const auto start = threadCpuMs();
                    processor.processBlock (buffer, midi);
                    cpuMs[preset * (size_t) blocksPerPreset + (size_t) k].push_back (threadCpuMs() - start);
                }
            }
        }
    }

    double worst = 0.0, settledWorst = 0.0;
    size_t worstAt = 0;

    for (size_t i = 0; i < cpuMs.size(); ++i)
    {
        const auto median = percentileOf (cpuMs[i], 0.5);

        if ((int) (i % (size_t) blocksPerPreset) >= settledFrom)
            settledWorst = std::max (settledWorst, median);
        else if (median > worst)
        {
            worst = median;
            worstAt = i;
        }
    }

    const auto periodMs = 1000.0 * blockSize / rate;
    state.counters["periodMs"] = periodMs;
    state.counters["restoreWorstMs"] = worst;
    state.counters["restoreWorstOfPeriod"] = worst / periodMs;
    state.counters["settledWorstMs"] = settledWorst;
    state.SetLabel ("slowest: preset " + std::to_string (worstAt / (size_t) blocksPerPreset) + " of "
                    + std::to_string (states.size()) + ", block " + std::to_string (worstAt % (size_t) blocksPerPreset)
                    + " after its restore, 48.0k stereo");
    processor.releaseResources();
}
} // namespace

BENCHMARK (presetRestoreCost)->Arg (64)->Arg (128)->Arg (256)
    ->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);

// The first time each unit is turned on after prepare, at 48 kHz block 128 stereo: the slowest
// block of the 3 s after the switch against the slowest of the second before it, in CPU time of
// the playing thread (page faults included, time lost to other programs not), and the page
// faults after the switch.
namespace
{
struct FirstSwitch
{
    const char* name;
    Settings before, on;
};

const FirstSwitch firstSwitches[] {
    { "TIME delay", {}, { { "delayRackOn", 1.0f } } },
    { "FLOOD reverb", {}, { { "reverbRackOn", 1.0f } } },
    { "CIRCLE chorus", {}, { { "chorusRackOn", 1.0f } } },
    { "VIRA", {}, { { "dynaCompMode", 1.0f } } },
    { "RADID", {}, { { "tsDriveMode", 1.0f } } },
    { "ZIZ", {}, { { "graOn", 1.0f } } },
    { "777 channel", {}, { { "channelSwitch", 0.0f } } },
    { "cabinet 1", { { "cab1On", 0.0f } }, { { "cab1On", 1.0f }, { "cab1Delay", 2.0f } } },
    { "cabinet 2", { { "cab2On", 0.0f } }, { { "cab2On", 1.0f }, { "cab2Delay", 2.0f } } },
    { "room", {}, { { "shortRoomMix", 0.5f } } },
    { "UNMUD", {}, { { "unmudOn", 1.0f } } },
    { "cabinet EQ", {}, { { "cabEqBypass", 0.0f } } },
    { "limiter", {}, { { "safeMode", 1.0f } } },
};

// Argument: index into firstSwitches.
void firstSwitchOn (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;
    const auto& unit = firstSwitches[state.range (0)];
    double steadyWorst = 0.0, switchWorst = 0.0;
    long faults = 0;

    for (auto _ : state)
    {
        GravlokAudioProcessor processor;
        gravlok::tools::setLayout (processor, 2);
        gravlok::tools::applySettings (processor, { { "cabBlend", 0.5f } });
        gravlok::tools::applySettings (processor, unit.before);
        processor.prepareToPlay (rate, blockSize);

        OneSecondFeed feed (rate, blockSize);
        feed.settle (processor);

        const auto worstOf = [&] (int seconds)
        {
            double worst = 0.0;

            for (int b = 0; b < seconds * feed.blocksPerSecond; ++b)
            {
                const auto start = threadCpuMs();
                feed.process (processor, b % feed.blocksPerSecond);
                worst = std::max (worst, threadCpuMs() - start);
            }

            return worst;
        };

        steadyWorst = worstOf (1);
        gravlok::tools::applySettings (processor, unit.on);
        const auto faultsBefore = minorFaultsOfThisThread();
        switchWorst = worstOf (3);
        faults = minorFaultsOfThisThread() - faultsBefore;
    }

    state.counters["periodMs"] = 1000.0 * blockSize / rate;
    state.counters["steadyWorstMs"] = steadyWorst;
    state.counters["switchWorstMs"] = switchWorst;
    state.counters["pageFaults"] = (double) faults;
    state.SetLabel (std::string (unit.name) + " on, 48.0k block 128 stereo");
}
} // namespace

BENCHMARK (firstSwitchOn)->DenseRange (0, (int) std::size (firstSwitches) - 1)
    ->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);

namespace
{
void shutDownFramework()
{
    static bool done = false;

    if (! std::exchange (done, true))
        juce::shutdownJuce_GUI();
}
} // namespace

int main (int argc, char** argv)
{
    // Our own option, taken out before the library reads the rest.
    for (int i = 1; i < argc; ++i)
    {
        if (const juce::String arg (argv[i]); arg.startsWith ("--realtime_seconds="))
        {
            realtimeSeconds = juce::jmax (1, arg.fromFirstOccurrenceOf ("=", false, false).getIntValue());
            std::copy (argv + i + 1, argv + argc, argv + i);
            --argc;
            --i;
        }
    }

    // The benchmark library ends the program with exit() on --help or a bad option or output
    // file, which skips main's locals: the framework is shut down at exit then. A normal run
    // shuts it down before main returns: statics first made by the cases (holders of the
    // framework's singletons among them) are destroyed before that exit handler would run.
    benchmark::Initialize (&argc, argv);
    juce::initialiseJuce_GUI();
    std::atexit (shutDownFramework);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shutDownFramework();
    return 0;
}
