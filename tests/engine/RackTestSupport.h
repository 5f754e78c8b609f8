#pragma once

#include "engine/EngineSettings.h"
#include "engine/RackEngine.h"
#include <functional>

namespace racktest
{

inline juce::dsp::ProcessSpec stereoSpec (double rate, int blockSize)
{
    return { rate, (juce::uint32) blockSize, 2 };
}

/** Rack settings with every rack off and the modulation of the delay turned off. */
inline AmpCore::EngineSettings quietSettings()
{
    AmpCore::EngineSettings settings;
    settings.delayOn = settings.reverbOn = settings.chorusOn = false;
    settings.delayModDepth = 0.0f;
    settings.delayStereo = false;
    settings.delayFeedback = 0.0f;
    return settings;
}

/** Drives a rack engine the way the processor does while the racks sound: one settings push and
    one process call per block, the block skipped while the engine needs no processing. */
struct RackHarness
{
    explicit RackHarness (double rate = 48000.0, int blockSize = 64)
        : processSpec (stereoSpec (rate, blockSize))
    {
        engine.prepare (processSpec);
        engine.updateParameters (settings, processSpec);
    }

    /** Renders the buffer in place; beforeBlock may change the settings at a sample position. */
    void render (juce::AudioBuffer<float>& buffer,
                 const std::function<void (int startSample, AmpCore::EngineSettings&)>& beforeBlock = {})
    {
        for (int start = 0; start < buffer.getNumSamples(); start += (int) processSpec.maximumBlockSize)
        {
            const auto n = juce::jmin ((int) processSpec.maximumBlockSize, buffer.getNumSamples() - start);

            if (beforeBlock)
                beforeBlock (start, settings);

            engine.updateParameters (settings, processSpec);
            settings.playbackStarted = false;

            if (! engine.needsProcessing (settings))
                continue;

            juce::dsp::AudioBlock<float> block (buffer);
            auto sub = block.getSubBlock ((size_t) start, (size_t) n);
            engine.process (juce::dsp::ProcessContextReplacing<float> (sub), processSpec, settings);
        }
    }

    juce::dsp::ProcessSpec processSpec;
    AmpCore::EngineSettings settings = quietSettings();
    AmpCore::RackEngine engine;
};

inline juce::AudioBuffer<float> makeBuffer (int numSamples, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    buffer.clear();
    return buffer;
}

inline void fillSine (juce::AudioBuffer<float>& buffer, double rate, double hz, float amplitude)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int k = 0; k < buffer.getNumSamples(); ++k)
            buffer.setSample (c, k, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * k / rate));
}

inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int k = 0; k < buffer.getNumSamples(); ++k)
            buffer.setSample (c, k, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

/** A buffer of seeded noise at +-0.5. */
inline juce::AudioBuffer<float> makeNoise (int numSamples, juce::int64 seed, int channels = 2)
{
    auto buffer = makeBuffer (numSamples, channels);
    juce::Random random (seed);
    fillNoise (buffer, random, 0.5f);
    return buffer;
}

/** Largest sample-to-sample step of a channel over [start, end). */
inline float largestStep (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    auto largest = 0.0f;

    for (int k = juce::jmax (1, start); k < end; ++k)
        largest = juce::jmax (largest, std::abs (buffer.getSample (channel, k) - buffer.getSample (channel, k - 1)));

    return largest;
}

inline float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    auto largest = 0.0f;

    for (int k = start; k < end; ++k)
        largest = juce::jmax (largest, std::abs (buffer.getSample (channel, k)));

    return largest;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int k = 0; k < buffer.getNumSamples(); ++k)
            if (! std::isfinite (buffer.getSample (c, k)))
                return false;

    return true;
}

/** Index of the first sample in [start, end) where the two buffers differ, or end. */
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end)
{
    for (int k = start; k < end; ++k)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (a.getSample (c, k) != b.getSample (c, k))
                return k;

    return end;
}

} // namespace racktest
