/*
 * Runs a mono block in place through a gain and a triode curve, the tone stack, then a second gain
 * and curve and a fixed make-up gain. prepare has to run before process, since it sets the make-up
 * gain. The tone knobs are smoothed outside and read here per sample while they ramp, or once per
 * block when settled.
 */
#include "Preamp777.h"
#include "ShapingCurves.h"

namespace AmpCore
{

namespace
{
    void shape (float (*curve) (float) noexcept, float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = curve (samples[i]);
    }
}

Preamp777::Preamp777()
{
    vol1.setRampDurationSeconds (0.023);
    vol2.setRampDurationSeconds (0.023);
    fixedGain.setRampDurationSeconds (0.0);
}

void Preamp777::prepare (const juce::dsp::ProcessSpec& monoSpec)
{
    vol1.prepare (monoSpec);
    vol2.prepare (monoSpec);
    fixedGain.prepare (monoSpec);
    fixedGain.setGainDecibels (3.75f);
}

void Preamp777::reset() noexcept
{
    restartGain (vol1, 0.0f);
    restartGain (vol2, 0.0f);
    // juce's Gain::reset jumps to the current target, so the 3.75 dB from prepare survives.
    fixedGain.reset();
}

void Preamp777::process (float* samples, int numSamples, const EngineSettings& s, const AmpBlockContext& block,
                         ToneKnobs& tone, ToneStack777& stack) noexcept
{
    // The knob is linear in dB: 0 gives -6 dB, 5 gives 3 dB and 10 gives 12 dB.
    vol1.setGainLinear (AmpFilterDesign::decibelsToGain (vol1GainDb (knob (s.ampGain))));
    processGain (vol1, samples, numSamples);
    shape (shaperTriode080, samples, numSamples);

    if (block.toneRamping)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // One step per sample keeps the knob ramps in time with the audio; the coefficients
            // are updated before the sample they apply to.
            const auto treble = tone.treble.getNextValue();
            const auto mid = tone.mid.getNextValue();
            const auto bass = tone.bass.getNextValue();
            stack.update (bass, mid, treble);
            samples[i] = stack.processSample (samples[i]);
        }

        stack.snapToZero();
    }
    else
    {
        stack.update (tone.bass.getCurrentValue(), tone.mid.getCurrentValue(), tone.treble.getCurrentValue());
        stack.process (samples, numSamples);
    }

    // Vol2 follows the bloom knob at 1.25 times the 7170's bloom scale.
    vol2.setGainDecibels (1.25f * block.bloomDb);
    processGain (vol2, samples, numSamples);
    shape (shaperTriode150, samples, numSamples);
    processGain (fixedGain, samples, numSamples);
}

} // namespace AmpCore
