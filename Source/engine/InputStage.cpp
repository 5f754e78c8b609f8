/*
 * Applies the input gain, then sends the block through two high-passes side by side and blends
 * their outputs with a smoothed fade. One channel's pair has fixed corners and the other's follows
 * the settings. Call prepare first, as it sizes the scratch buffer; updateFromSettings then keeps
 * the designs current and process runs the audio.
 */
#include "InputStage.h"

namespace AmpCore
{

namespace
{
    constexpr float main777Hz = 35.0f;
    constexpr float switchedHz = 180.0f;
    constexpr float main7170Hz = 110.0f;
    constexpr double gainRampSeconds = 0.023;
    constexpr double switchRampSeconds = 0.025;
}

float InputStage::mainCorner7170 (const EngineSettings& s) noexcept
{
    // The advanced "Input Hi-pass" setting tunes the 7170 pair only while the 777 channel is
    // selected, so it is heard while a switch away from the 7170 fades out.
    return s.channel7170 ? main7170Hz : juce::jlimit (20.0f, 20000.0f, s.inputHighPassHz);
}

// With the 777 channel selected both 7170 filters get the same corner.
float InputStage::switchedCorner7170 (const EngineSettings& s) noexcept
{
    return s.channel7170 ? switchedHz : mainCorner7170 (s);
}

void InputStage::prepare (const juce::dsp::ProcessSpec& monoSpec)
{
    sampleRate = monoSpec.sampleRate;
    // process copies its block here without a length check, so no block may be longer than
    // maximumBlockSize.
    switchedPath.assign ((size_t) monoSpec.maximumBlockSize, 0.0f);

    prepareGain (inputGain, monoSpec, gainRampSeconds);
    highPassFade.reset (sampleRate, switchRampSeconds);

    designFixedFilters();
    designHighPass (main7170, main7170Hz);
    designHighPass (switched7170, switchedHz);
    // The two designs above use the constant corners; emptying the caches makes the next refresh
    // design both from the settings.
    main7170Cache.clear();
    switched7170Cache.clear();
    reset();
}

void InputStage::reset() noexcept
{
    for (auto* filter : { &main777, &switched777, &main7170, &switched7170 })
        filter->reset();

    restartGain (inputGain, 1.0f);
    highPassFade.setCurrentAndTargetValue (0.0f);
}

void InputStage::updateFromSettings (const EngineSettings& s, double newSampleRate) noexcept
{
    if (isUsableSampleRate (newSampleRate) && newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        designFixedFilters();
        main7170Cache.clear();
        switched7170Cache.clear();
    }

    if (main7170Cache.needsDesign (mainCorner7170 (s)))
        designHighPass (main7170, main7170Cache.value);

    if (switched7170Cache.needsDesign (switchedCorner7170 (s)))
        designHighPass (switched7170, switched7170Cache.value);
}

void InputStage::process (float* samples, int numSamples, const EngineSettings& s, bool active7170) noexcept
{
    inputGain.setGainDecibels (s.inputGainDb);
    processGain (inputGain, samples, numSamples);

    auto* switched = switchedPath.data();
    // Copied after the gain and before filtering, so both filters receive the same signal.
    std::copy (samples, samples + numSamples, switched);
    // The inactive channel's pair is not run, so its filter memory stays as it was.
    processFilter (active7170 ? main7170 : main777, samples, numSamples);
    processFilter (active7170 ? switched7170 : switched777, switched, numSamples);

    highPassFade.setTargetValue (s.ampHighPass ? 1.0f : 0.0f);

    // A fade of 0 gives the main path and 1 the switched path; 0.25 gives 0.75 main plus 0.25
    // switched. Both paths are filtered even when the fade rests, so a switch change meets settled
    // filters.
    for (int i = 0; i < numSamples; ++i)
        samples[i] += (switched[i] - samples[i]) * highPassFade.getNextValue();
}

void InputStage::designFixedFilters() noexcept
{
    designHighPass (main777, main777Hz);
    designHighPass (switched777, switchedHz);
}

void InputStage::designHighPass (juce::dsp::IIR::Filter<float>& filter, float hz) noexcept
{
    *filter.coefficients = makeBilinearHighPass (sampleRate, limitCornerToRate (hz, sampleRate), inverseQ0707);
}

} // namespace AmpCore
