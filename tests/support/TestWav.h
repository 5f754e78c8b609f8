#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace testsupport
{
/** Writes a mono 32-bit WAV: first at sample 0, special at the middle, zeros elsewhere.
    True when the writer could be made. */
inline bool writeTestWav (const juce::File& file, int numSamples, double rate = 48000.0,
                          float special = 0.0f, float first = 0.5f)
{
    file.deleteFile();
    juce::AudioBuffer<float> buffer (1, numSamples);
    buffer.clear();
    buffer.setSample (0, 0, first);
    buffer.setSample (0, numSamples / 2, special);

    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}
} // namespace testsupport
