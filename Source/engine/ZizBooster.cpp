/*
 * Adds a band-passed, driven and clipped copy of the signal to the dry samples, which stay where
 * they are. updateFromSettings keeps the filter in step with the settings, while process makes the
 * copy and mixes it in by switch times amount. prepare must come first, and a block may not exceed
 * the maximum size given there, because the copy's buffer is sized by it.
 */
#include "ZizBooster.h"
#include "ShapingCurves.h"

namespace AmpCore
{

namespace
{
    constexpr double rampSeconds = 0.023;
    constexpr float restingHz = 1000.0f, restingQ = 0.5f;
}

float ZizBooster::bandQ (float driveDb) noexcept
{
    // Flat at 0.4 up to 12 dB, then 0.05 more per dB: 18 dB gives 0.7, and 24 dB or above gives
    // 1.0.
    return driveDb <= 12.0f ? 0.4f : 0.4f + 0.05f * (juce::jmin (driveDb, 24.0f) - 12.0f);
}

void ZizBooster::prepare (const juce::dsp::ProcessSpec& monoSpec)
{
    sampleRate = monoSpec.sampleRate;
    boosted.assign ((size_t) monoSpec.maximumBlockSize, 0.0f);

    prepareGain (drive, monoSpec, rampSeconds);
    shaper.functionToUse = shaperBoosterClip;
    enable.reset (sampleRate, rampSeconds);
    amount.reset (sampleRate, rampSeconds);

    designBandPass (restingHz, restingQ);
    centreCache.clear();
    qCache.clear();
    reset();
}

void ZizBooster::reset() noexcept
{
    bandPass.reset();
    restartGain (drive, 1.0f);
    enable.setCurrentAndTargetValue (0.0f);
    amount.setCurrentAndTargetValue (0.0f);
}

void ZizBooster::updateFromSettings (const EngineSettings& s, double newSampleRate) noexcept
{
    if (isUsableSampleRate (newSampleRate) && newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;
        centreCache.clear();
        qCache.clear();
    }

    // Both caches are asked before the test below, since || on the calls themselves would skip the
    // Q cache whenever the centre had moved.
    const auto centreMoved = centreCache.needsDesign (centreHz (s.boosterFreqHz));
    const auto qMoved = qCache.needsDesign (bandQ (s.boosterDriveDb));

    if (centreMoved || qMoved)
        designBandPass (centreCache.value, qCache.value);
}

void ZizBooster::process (float* samples, int numSamples, const EngineSettings& s) noexcept
{
    enable.setTargetValue (s.boosterOn ? 1.0f : 0.0f);
    amount.setTargetValue (s.boosterAmount);

    const auto ramping = enable.isSmoothing() || amount.isSmoothing();

    // The negated comparison makes a NaN product count as unheard too, so the dry signal passes
    // untouched.
    if (! ramping && ! (enable.getCurrentValue() * amount.getCurrentValue() > 1.0e-4f))
        return;

    auto* boost = boosted.data();
    std::copy (samples, samples + numSamples, boost);
    processFilter (bandPass, boost, numSamples);
    drive.setGainDecibels (s.boosterDriveDb);
    processGain (drive, boost, numSamples);

    juce::dsp::AudioBlock<float> block (&boost, 1, (size_t) numSamples);
    shaper.process (juce::dsp::ProcessContextReplacing<float> (block));

    if (ramping)
    {
        // Both ramps advance once per sample, so a switch fade and an amount change can overlap in
        // one block.
        for (int i = 0; i < numSamples; ++i)
            samples[i] += enable.getNextValue() * amount.getNextValue() * boost[i];
    }
    else
    {
        juce::FloatVectorOperations::addWithMultiply (samples, boost, enable.getCurrentValue() * amount.getCurrentValue(), numSamples);
    }
}

// Writes into the coefficients object the filter already holds, so its delay state carries on
// through a redesign.
void ZizBooster::designBandPass (float hz, float q) noexcept
{
    *bandPass.coefficients = makeBilinearBandPass (sampleRate, limitCornerToRate (hz, sampleRate), q);
}

} // namespace AmpCore
