/*
 * Runs a mono block through a high-pass, a ramped gain, a tanh clipper and three tone-shaping
 * filters, then a level and a trim. prepare has to come first, and updateFromSettings should run
 * before process so the filters match the settings. Each adjustable filter has a cached key, so it
 * is redesigned only when its setting or the sample rate changes.
 */
#include "RadidOverdrive.h"
#include "ShapingCurves.h"

namespace AmpCore
{

namespace
{
    constexpr double midHz = 1200.0, midQ = 0.8, midDb = 1.5;
    constexpr double biteHz = 2300.0, biteQ = 0.7;
    constexpr float trimDb = -10.0f;
    constexpr float restingToneHz = 2000.0f;
}

float RadidOverdrive::clipperDrive (float drive) noexcept
{
    // The slope steepens above 5, and both lines meet at 3.5 there. Drive 0 gives 2 and drive 10
    // gives 6.
    return drive <= 5.0f ? 2.0f + 0.3f * drive
                         : 3.5f + 0.5f * (drive - 5.0f);
}

void RadidOverdrive::prepare (const juce::dsp::ProcessSpec& monoSpec)
{
    sampleRate = monoSpec.sampleRate;

    for (auto* gain : { &preGain, &trim, &level })
        prepareGain (*gain, monoSpec, 0.023);

    // Set before reset() below, which jumps the trim to this target so that it does not ramp in.
    trim.setGainDecibels (trimDb);
    pedalSwitch.prepare (sampleRate, (int) monoSpec.maximumBlockSize);

    designFixedFilters();
    designHighPass (highPassHz (false));
    *toneLowPass.coefficients = makeBilinearLowPass (sampleRate, limitCornerToRate (restingToneHz, sampleRate), inverseQ07);
    designBite (0.0f);
    // The designs above are only resting values; empty caches make the first updateFromSettings
    // replace them with the real settings.
    highPassCache.clear();
    toneCache.clear();
    biteCache.clear();
    reset();
}

void RadidOverdrive::reset() noexcept
{
    for (auto* filter : { &inputHighPass, &midPeak, &toneLowPass, &bitePeak })
        filter->reset();

    restartGain (preGain, 1.0f);
    restartGain (level, 1.0f);
    trim.reset();

    pedalSwitch.reset();
}

void RadidOverdrive::updateFromSettings (const EngineSettings& s, double newSampleRate) noexcept
{
    // An unusable rate is ignored and the old one kept. On a real change the mid peak is
    // redesigned here, and clearing the caches makes the three tests below redesign the rest.
    if (isUsableSampleRate (newSampleRate) && newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        designFixedFilters();
        highPassCache.clear();
        toneCache.clear();
        biteCache.clear();
    }

    // needsDesign leaves the new key in value, which is then what the filter is designed from.
    if (highPassCache.needsDesign (highPassHz (s.overdriveVintage)))
        designHighPass (highPassCache.value);

    if (toneCache.needsDesign (s.overdriveTone))
        designTone (toneCache.value);

    if (biteCache.needsDesign (s.overdriveBite))
        designBite (biteCache.value);
}

void RadidOverdrive::process (float* samples, int numSamples, const EngineSettings& s) noexcept
{
    if (! pedalSwitch.begin (s.overdriveOn, samples, numSamples))
        return;

    // Drive 0 gives 2 dB and drive 10 gives 30 dB. The gain ramps to its target, while the clipper
    // slope k below is fixed for the block.
    preGain.setGainDecibels (preGainDb (s.overdriveDrive));
    level.setGainDecibels (s.overdriveLevelDb);

    processFilter (inputHighPass, samples, numSamples);
    processGain (preGain, samples, numSamples);

    const auto k = clipperDrive (s.overdriveDrive);

    for (int i = 0; i < numSamples; ++i)
        samples[i] = fastTanh (k * samples[i]);

    processChain (std::array { &midPeak, &toneLowPass, &bitePeak }, samples, numSamples);
    processGain (level, samples, numSamples);
    processGain (trim, samples, numSamples);

    pedalSwitch.end (samples, numSamples);
}

void RadidOverdrive::designFixedFilters() noexcept
{
    *midPeak.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        sampleRate, (float) limitCornerToRate (midHz, sampleRate), (float) midQ, juce::Decibels::decibelsToGain ((float) midDb));
}

void RadidOverdrive::designHighPass (float hz) noexcept
{
    *inputHighPass.coefficients = makeBilinearHighPass (sampleRate, limitCornerToRate (hz, sampleRate), inverseQ07);
}

void RadidOverdrive::designTone (float tone) noexcept
{
    // The clamp bounds both results: tone 0 gives 300 Hz and Q 0.7, tone 10 gives 9000 Hz and Q
    // 1.2. Q therefore stays above zero for the division below.
    tone = juce::jlimit (0.0f, 10.0f, tone);
    *toneLowPass.coefficients = makeBilinearLowPass (sampleRate, limitCornerToRate (toneHz (tone), sampleRate),
                                                     1.0 / (double) toneQ (tone));
}

// Bite 0 means 0 dB, a peak filter that passes the signal unchanged; bite 10 lifts the band by 6
// dB.
void RadidOverdrive::designBite (float bite) noexcept
{
    *bitePeak.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        sampleRate, (float) limitCornerToRate (biteHz, sampleRate), (float) biteQ, juce::Decibels::decibelsToGain (biteDb (bite)));
}

} // namespace AmpCore
