#pragma once

#include "ProcessorTestSupport.h"

#include <BinaryData.h>

#include <functional>

// Offline renders through the whole processor and the figures the sound tests read from them.
namespace soundtest
{
using namespace processortest;

constexpr double testRate = 48000.0;
constexpr int testBlock = 512;

using Signal = std::vector<float>;
using Settings = std::vector<std::pair<const char*, float>>;

struct StereoSignal
{
    Signal left, right;
};

inline Signal sine (double frequency, float gainDb, double seconds)
{
    Signal s ((size_t) (seconds * testRate));
    const auto amplitude = juce::Decibels::decibelsToGain (gainDb);

    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / testRate);

    return s;
}

/** Mono guitar through a prepared processor in blocks of blockSize (the last one shorter), stereo out. */
inline StereoSignal playThrough (GravlokAudioProcessor& processor, const Signal& input, int blockSize)
{
    StereoSignal out { Signal (input.size()), Signal (input.size()) };
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const auto n = (int) std::min ((size_t) blockSize, input.size() - start);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        buffer.copyFrom (0, 0, input.data() + start, n);
        processor.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, out.left.begin() + (std::ptrdiff_t) start);
        std::copy_n (buffer.getReadPointer (1), n, out.right.begin() + (std::ptrdiff_t) start);
    }

    return out;
}

/** Mono guitar into the processor, stereo out; setUp sets the state before prepare. */
inline StereoSignal renderStereo (const std::function<void (GravlokAudioProcessor&)>& setUp, const Signal& input)
{
    GravlokAudioProcessor processor;
    EXPECT_TRUE (setLayout (processor, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    setUp (processor);
    processor.prepareToPlay (testRate, testBlock);

    auto out = playThrough (processor, input, testBlock);
    processor.releaseResources();
    return out;
}

inline void applySettings (GravlokAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        setPlain (processor, id, value);
}

/** Returns the left output. */
inline Signal render (const Settings& settings, const Signal& input)
{
    return renderStereo ([&] (auto& p) { applySettings (p, settings); }, input).left;
}

/** Loads a built-in preset document the way the plug-in does (its parser, then the state restore). */
inline void loadShippedPreset (GravlokAudioProcessor& processor, const juce::String& fileName)
{
    int size = 0;
    const void* data = nullptr;

    for (int i = 0; i < BinaryData::namedResourceListSize && data == nullptr; ++i)
        if (fileName == BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]))
            data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

    ASSERT_NE (data, nullptr) << fileName;
    juce::ValueTree preset;
    ASSERT_TRUE (processor.parsePresetDocument (data, (size_t) size, preset)) << fileName;

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*preset.createXml(), state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

/** Magnitudes of one Blackman-Harris windowed frame of 2^order samples from start. */
inline std::vector<float> magnitudeSpectrum (const Signal& s, size_t start, int order)
{
    const auto size = (size_t) 1 << order;
    std::vector<float> frame (2 * size, 0.0f);
    std::copy (s.begin() + (std::ptrdiff_t) start, s.begin() + (std::ptrdiff_t) (start + size), frame.begin());

    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::blackmanHarris, false);
    window.multiplyWithWindowingTable (frame.data(), size);
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (frame.data(), true);
    frame.resize (size / 2 + 1);
    return frame;
}

/** Harmonics 2..10 against the fundamental, as a ratio of amplitudes, from one 0.68 s frame from start. */
inline double totalHarmonicDistortion (const Signal& s, double fundamental, size_t start)
{
    constexpr int fftOrder = 15;
    const auto spectrum = magnitudeSpectrum (s, start, fftOrder);
    const auto binHz = testRate / (double) ((size_t) 1 << fftOrder);

    // Power within the window's main lobe around one harmonic.
    auto harmonicPower = [&] (int h)
    {
        const auto centre = (int) std::lround (h * fundamental / binHz);
        double power = 0.0;

        for (int b = centre - 4; b <= centre + 4; ++b)
            power += (double) spectrum[(size_t) b] * spectrum[(size_t) b];

        return power;
    };

    double harmonics = 0.0;

    for (int h = 2; h <= 10; ++h)
        harmonics += harmonicPower (h);

    return std::sqrt (harmonics / harmonicPower (1));
}
} // namespace soundtest
