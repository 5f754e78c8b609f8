/*
 * Measures how much of a signal's energy sits off the harmonics of a known tone. The exported
 * function takes a windowed, zero-padded frame of the output, transforms it in place and sorts the
 * bins up to half the rate into harmonic power, in-between power or neither. It returns the ratio
 * of the two sums in dB, so the transform's scaling and the window's gain cancel out.
 */
#include "AliasingFigure.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <limits>
#include <vector>

namespace testsupport
{
namespace
{
constexpr double startSeconds = 0.5;
constexpr double harmonicHalfWidthHz = 8.0;
constexpr double lowestBetweenHz = 20.0;
constexpr double highestBetweenHz = 20000.0;

/** The second from 0.5 s on, channels averaged, under a Blackman window. Double precision until
    the transform, whose single-precision floor lies far below any figure worth reading. */
std::vector<float> windowedSecond (const juce::AudioBuffer<float>& output, double sampleRate, size_t fftSize)
{
    const auto start = (int) std::lround (startSeconds * sampleRate);
    const auto length = (int) std::lround (sampleRate);
    jassert (output.getNumChannels() > 0 && output.getNumSamples() >= start + length);

    // Twice the transform size, since JUCE's real-only transform works in place and needs the
    // extra room for interleaved real and imaginary parts.
    std::vector<float> frame (2 * fftSize, 0.0f);
    const auto channels = output.getNumChannels();
    const auto available = juce::jlimit (0, length, output.getNumSamples() - start);

    for (int i = 0; i < available; ++i)
    {
        double sum = 0.0;

        for (int c = 0; c < channels; ++c)
            sum += (double) output.getSample (c, start + i);

        const auto phase = juce::MathConstants<double>::twoPi * (double) i / (double) (length - 1);
        const auto blackman = 0.42 - 0.5 * std::cos (phase) + 0.08 * std::cos (2.0 * phase);
        frame[(size_t) i] = (float) (blackman * sum / (double) channels);
    }

    return frame;
}

bool isHarmonic (double binHz, double toneHz)
{
    // At least 1, so low bins are measured against the tone and not against multiple 0: with a
    // 1000 Hz tone, 10 Hz is 990 Hz away and not harmonic.
    const auto nearest = std::max (1.0, std::round (binHz / toneHz));
    return std::abs (binHz - nearest * toneHz) <= harmonicHalfWidthHz;
}
} // namespace

double aliasingFigureDb (const juce::AudioBuffer<float>& output, double sampleRate, double toneHz)
{
    jassert (sampleRate > 0.0 && toneHz > 0.0);
    // 48000 gives order 16: 65536 points, with bins about 0.73 Hz apart.
    const auto order = juce::jmax (1, (int) std::ceil (std::log2 (std::round (sampleRate))));
    const auto fftSize = (size_t) 1 << order;
    auto frame = windowedSecond (output, sampleRate, fftSize);
    juce::dsp::FFT (order).performRealOnlyForwardTransform (frame.data(), true);

    const auto binWidth = sampleRate / (double) fftSize;
    const auto nyquist = sampleRate / 2.0;
    double harmonic = 0.0, between = 0.0;

    for (size_t bin = 0; bin <= fftSize / 2; ++bin)
    {
        const auto hz = (double) bin * binWidth;
        const auto re = (double) frame[2 * bin], im = (double) frame[2 * bin + 1];
        const auto power = re * re + im * im;

        if (isHarmonic (hz, toneHz) && std::round (hz / toneHz) * toneHz < nyquist)
            harmonic += power;
        else if (hz >= lowestBetweenHz && hz <= highestBetweenHz)
            between += power;
    }

    // Without harmonic power, as for silence, infinity keeps the result from passing an upper
    // limit.
    if (harmonic <= 0.0)
        return std::numeric_limits<double>::infinity();

    // The smallest positive double keeps the logarithm finite when nothing lies between the
    // harmonics.
    return 10.0 * std::log10 (juce::jmax (between, std::numeric_limits<double>::min()) / harmonic);
}
} // namespace testsupport
