#pragma once

#include "processor/HostedPluginSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Rendering through the loaded plug-ins and through the offline render tool, and comparing the two.
namespace testsupport
{
/** Silence, then plucked, decaying notes (half a second each), a little different on the second channel. */
inline juce::AudioBuffer<float> pluckedNotes (int numChannels, double silentSeconds, double playedSeconds)
{
    const auto second = (int) hostRate;
    const auto silent = (int) (silentSeconds * hostRate);
    const auto played = (int) (playedSeconds * hostRate);
    juce::AudioBuffer<float> input (numChannels, silent + played);
    input.clear();
    constexpr float notes[] = { 82.4f, 110.0f, 146.8f, 196.0f };

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < played; ++i)
        {
            const auto note = (i / (second / 2)) % (int) std::size (notes);
            const auto t = (float) (i % (second / 2)) / (float) hostRate;
            const auto phase = juce::MathConstants<float>::twoPi * notes[note] * (1.0f + 0.002f * (float) ch) * t;
            input.setSample (ch, silent + i, 0.3f * std::exp (-4.0f * t) * (std::sin (phase) + 0.3f * std::sin (3.0f * phase)));
        }

    return input;
}

/** Runs input (its channels on the first inputs) and then silence, totalSamples in all, through a
    prepared plug-in, block by block; the two outputs come back. */
inline juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int totalSamples)
{
    juce::AudioBuffer<float> result (2, totalSamples);
    juce::AudioBuffer<float> block (2, hostBlockSize);
    juce::MidiBuffer midi;
    const auto inputChannels = juce::jmin (2, input.getNumChannels());

    for (int start = 0; start < totalSamples; start += hostBlockSize)
    {
        const auto n = juce::jmin (hostBlockSize, totalSamples - start);
        block.setSize (2, n, false, false, true);
        block.clear();

        for (int ch = 0; ch < inputChannels; ++ch)
            if (start < input.getNumSamples())
                block.copyFrom (ch, 0, input, ch, start, juce::jmin (n, input.getNumSamples() - start));

        plugin.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, start, block, ch, 0, n);
    }

    return result;
}

/** Pumps the message loop until the condition holds or a generous deadline passes. */
inline bool waitFor (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    return true;
}

/** Releases a plug-in prepared at hostRate with the default oversampling. A VST3 reports its
    latency through a restart request the host takes up later on its message thread: it must
    arrive while the instance is still there, or the host's restart reaches a deleted instance. */
inline void release (juce::AudioPluginInstance& plugin)
{
    plugin.releaseResources();
    EXPECT_TRUE (waitFor ([&] { return plugin.getLatencySamples() == defaultLatency; })) << "the host is told the latency";
}

/** The largest difference of two renders from sample `from` on, in dB below the first one's peak there. */
inline double differenceDb (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other, int from = 0)
{
    if (reference.getNumSamples() != other.getNumSamples() || reference.getNumChannels() != other.getNumChannels())
        return 0.0;

    float peak = 0.0f, difference = 0.0f;

    for (int ch = 0; ch < reference.getNumChannels(); ++ch)
        for (int i = from; i < reference.getNumSamples(); ++i)
        {
            peak = juce::jmax (peak, std::abs (reference.getSample (ch, i)));
            difference = juce::jmax (difference, std::abs (reference.getSample (ch, i) - other.getSample (ch, i)));
        }

    if (difference == 0.0f)
        return -400.0;

    return peak > 0.0f ? 20.0 * std::log10 (difference / peak) : 0.0;
}

/** The input through the offline render tool (the processor itself) in a folder of the caller's,
    cut to totalSamples (its tail included unless cut); empty when the tool failed. */
inline juce::AudioBuffer<float> renderWithTool (const juce::File& folder, const juce::AudioBuffer<float>& input,
                                                const juce::StringArray& options, int totalSamples = 0)
{
    const auto in = folder.getChildFile ("in.wav");
    const auto out = folder.getChildFile ("out.wav");

    {
        juce::WavAudioFormat wav;
        in.deleteFile();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (in.createOutputStream().release(), hostRate,
                                                                              (unsigned int) input.getNumChannels(), 32, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples()))
            return {};
    }

    juce::StringArray command { GRAVLOK_RENDER_PATH, in.getFullPathName(), out.getFullPathName(),
                                "--block", juce::String (hostBlockSize), "--float" };
    command.addArray (options);
    juce::ChildProcess tool;

    if (! tool.start (command) || ! tool.waitForProcessToFinish (120000) || tool.getExitCode() != 0)
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
    const auto wanted = totalSamples > 0 ? (juce::int64) totalSamples : (reader != nullptr ? reader->lengthInSamples : 0);

    if (reader == nullptr || reader->lengthInSamples < juce::jmax ((juce::int64) input.getNumSamples(), wanted))
        return {};

    juce::AudioBuffer<float> result (2, (int) wanted);
    reader->read (&result, 0, result.getNumSamples(), 0, true, true);
    return result;
}
} // namespace testsupport
