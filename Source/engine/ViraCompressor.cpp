/*
 * Turns each sample's excess over the threshold down as a peak detector reports it, then applies
 * makeup, level and a tanh stage to the whole block in place. prepare must run before process. The
 * switch's begin and end calls bracket the work, so once begin has returned true no path may leave
 * without reaching end.
 */
#include "ViraCompressor.h"
#include "ShapingCurves.h"

namespace AmpCore
{

namespace
{
    // The share of the excess that is removed, 1 - 1/6. At amount 5 the threshold is -25 dB, so a
    // -13 dB peak is 12 dB over, loses 10 dB and comes out 2 dB over.
    constexpr float reductionPerDb = 0.8333333f;     // 6:1 above the threshold
    constexpr float outputDrive = 1.8f;
    constexpr float outputTrim = 0.63095737f;        // -4 dB after the tanh stage
}

ViraCompressor::ViraCompressor()
{
    detector.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
    detector.setAttackTime (1.0f);
    detector.setReleaseTime (100.0f);
}

void ViraCompressor::prepare (const juce::dsp::ProcessSpec& monoSpec)
{
    detector.prepare (monoSpec);

    for (auto* gain : { &makeup, &level })
        prepareGain (*gain, monoSpec, 0.023);

    pedalSwitch.prepare (monoSpec.sampleRate, (int) monoSpec.maximumBlockSize);
    reset();
}

void ViraCompressor::reset() noexcept
{
    detector.reset();
    restartGain (makeup, 1.0f);
    restartGain (level, 1.0f);
    pedalSwitch.reset();
}

void ViraCompressor::process (float* samples, int numSamples, const EngineSettings& s) noexcept
{
    if (! pedalSwitch.begin (s.compressorOn, samples, numSamples))
        return;

    const auto threshold = thresholdDb (s.compressorAmount);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto envelope = detector.processSample (0, samples[i]) + 1.0e-9f;
        // The -100 dB floor lies below the threshold of -40 dB at amount 10, so silence gets no
        // reduction. A NaN envelope fails the comparison and takes the floor too.
        const auto levelDb = envelope > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (envelope)) : -100.0f;

        if (levelDb > threshold)
            samples[i] *= juce::Decibels::decibelsToGain (-reductionPerDb * (levelDb - threshold));
    }

    detector.snapToZero();

    makeup.setGainDecibels (makeupDb (s.compressorAmount));
    processGain (makeup, samples, numSamples);
    level.setGainDecibels (s.compressorLevelDb);
    processGain (level, samples, numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[i] = fastTanh (outputDrive * samples[i]) * outputTrim;

    pedalSwitch.end (samples, numSamples);
}

} // namespace AmpCore
