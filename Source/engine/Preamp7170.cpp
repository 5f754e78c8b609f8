/*
 * Drives one mono block in place through a cascade of tanh stages, with filters, a tone stack and
 * bloom gains between them. The block context supplies an envelope that shifts each stage's bias
 * and a per-sample tight curve that cleans up the low end and moves the drives. A host calls
 * prepare first, then updateFilters for the settings-dependent filters, then process. Two optional
 * stages fade in and out instead of switching, and the mid filter sits at one of three places
 * chosen by the stage card.
 */
#include "Preamp7170.h"
#include "ShapingCurves.h"

namespace AmpCore
{

namespace
{
    constexpr float fadeFloor = 1.0e-4f;
}

Preamp7170::Preamp7170()
{
    for (auto* gain : { &s1Gain, &s2Gain, &s3Gain, &preBloom, &postBloom })
        gain->setRampDurationSeconds (0.023);
}

Preamp7170::Drives Preamp7170::stageDrives (const EngineSettings::Stage& stage, float tight) noexcept
{
    // A straight blend: tight 0 keeps the card's own drive, tight 1 gives the fixed one. A card s1
    // of 2.3 at tight 0.5 becomes 2.3 + 0.5 * (1.3 - 2.3) = 1.8.
    return { stage.s1 + tight * (1.3f - stage.s1),
             stage.s2 + tight * (1.6f - stage.s2),
             stage.s3 + tight * (2.3f - stage.s3) };
}

float Preamp7170::s0Drive (float bloom) noexcept
{
    const auto b = knob (bloom);
    // Flat up to 5, then rising; the two branches meet at 10, so the drive has no jump. A b of 5
    // gives a drive of 2.1 and a b of 10 gives 1 + 0.11 * 23 = 3.53.
    const auto amount = b <= 5.0f ? 10.0f : 10.0f + 2.6f * (b - 5.0f);
    return 1.0f + 0.11f * amount;
}

float Preamp7170::highPassAfterS1Hz (const EngineSettings& s, double sampleRate) noexcept
{
    // The 215 Hz corner replaces the card's value only when both flags are set.
    const auto hz = s.channel7170 && s.ampTight ? 215.0f : s.preampHighPassHz;
    return juce::jlimit (10.0f, (float) cornerCeiling (sampleRate), hz);
}

float Preamp7170::lowPassAfterS1Hz (const EngineSettings& s, double sampleRate) noexcept
{
    return juce::jlimit (10.0f, juce::jmin (18000.0f, (float) cornerCeiling (sampleRate)), s.preampLowPassHz);
}

void Preamp7170::prepare (const juce::dsp::ProcessSpec& monoSpec)
{
    for (auto* f : { &tightPeak, &midBoost, &highPass, &lowPass })
        AmpFilterDesign::prepareFilter (*f);

    for (auto* gain : { &s1Gain, &s2Gain, &s3Gain, &preBloom, &postBloom })
        gain->prepare (monoSpec);

    s0Fade.reset (monoSpec.sampleRate, 0.023);
    s4Fade.reset (monoSpec.sampleRate, 0.023);
    // process copies each block in here without a size check, so no block may exceed
    // maximumBlockSize.
    copy.assign ((size_t) monoSpec.maximumBlockSize, 0.0f);
    // Stores the rate that updateFilters designs with, so it has to run before the first
    // updateFilters.
    designFixed (monoSpec.sampleRate);
    reset();
}

void Preamp7170::reset() noexcept
{
    for (auto* f : { &tightPeak, &midBoost, &highPass, &lowPass })
        f->reset();

    for (auto* gain : { &s1Gain, &s2Gain, &s3Gain, &preBloom, &postBloom })
        restartGain (*gain, 0.0f);

    s0Fade.setCurrentAndTargetValue (0.0f);
    s4Fade.setCurrentAndTargetValue (0.0f);

    // With the keys forgotten, the next updateFilters designs these three filters again even if
    // the settings did not move.
    for (auto* design : { &boostDesign, &highPassDesign, &lowPassDesign })
        design->clear();
}

void Preamp7170::designFixed (double sampleRate) noexcept
{
    rate = sampleRate;
    AmpFilterDesign::assign (tightPeak, AmpFilterDesign::peak (rate, 320.0f, 1.75f, -4.0f));

    for (auto* design : { &boostDesign, &highPassDesign, &lowPassDesign })
        design->clear();
}

void Preamp7170::updateFilters (const EngineSettings& s) noexcept
{
    using namespace AmpFilterDesign;

    if (const auto g = midBoostGainDb (s.ampBright); boostDesign.needsDesign (g))
        assign (midBoost, peak (rate, 1200.0f, 0.2f, g));

    // The key is the clamped corner, so a setting that moves only beyond the limits causes no
    // redesign.
    if (const auto hz = highPassAfterS1Hz (s, rate); highPassDesign.needsDesign (hz))
        assign (highPass, AmpFilterDesign::highPass (rate, hz, inverseQ0707));

    if (const auto hz = lowPassAfterS1Hz (s, rate); lowPassDesign.needsDesign (hz))
        assign (lowPass, AmpFilterDesign::lowPass (rate, hz, inverseQ0707));
}

void Preamp7170::process (float* x, int n, const EngineSettings& s, const AmpBlockContext& block,
                          ToneKnobs& tone, ToneStack7170& stack) noexcept
{
    // tight[n - 1] is read below, so an empty block has to leave here.
    if (n <= 0)
        return;

    const auto stage = clampedStage (s.stage);
    const auto* env = block.envelope;
    const auto* tight = block.tight;

    // bypassAmp only skips this cut; the stages below run either way.
    if (! s.bypassAmp)
        juce::FloatVectorOperations::multiply (x, 0.44668359f, n); // -7 dB

    if (block.tightAsleep)
    {
        // The filter does not run while tight sleeps, so its state is cleared; otherwise it would
        // wake with samples from long before.
        tightPeak.reset();
    }
    else
    {
        // The 320 Hz cut runs at full strength on the copy, and tight then crossfades towards it
        // sample by sample. This way the coefficients never change: tight 0 leaves x alone and
        // tight 1 gives the filtered signal.
        std::copy (x, x + n, copy.data());
        processFilter (tightPeak, copy.data(), n);

        for (int i = 0; i < n; ++i)
            x[i] += (copy[(size_t) i] - x[i]) * tight[i];
    }

    // Drives and stage gains use the value tight reaches at the end of the block, so each tanh
    // loop works with constant drive.
    const auto settledTight = tight[n - 1];
    const auto drives = stageDrives (stage, settledTight);
    const auto gain = stageGain (knob (s.ampGain), settledTight);

    // With ramping knobs, processShelves updates the stack for every sample instead, so a
    // block-wise update here would be overwritten.
    if (! block.toneRamping)
        stack.update (tone.bass.getCurrentValue(), tone.mid.getCurrentValue(), tone.treble.getCurrentValue(), stage.trebleMode);

    // Both bloom gains scale the same bloomDb by their own card multiplier, one ahead of the
    // stages and one behind them.
    preBloom.setGainDecibels (stage.preBloomMult * block.bloomDb);
    processGain (preBloom, x, n);

    processS0 (x, n, s, stage);

    // The ramped gain hides knob steps. A knob of 10 gives 1 + 0.5 * 10 = 6 with tight at 0, and 1
    // + 0.5 * 8.5 = 5.25 with tight at 1.
    s1Gain.setGainLinear (1.0f + 0.5f * gain);
    processGain (s1Gain, x, n);

    for (int i = 0; i < n; ++i)
    {
        // The bias moves from 0.05 at rest to 0.15 as the envelope rises, which makes the clipping
        // lopsided. Subtracting the curve's value at the bias alone keeps a zero input at zero
        // output.
        const auto bias = clampValue (0.1f * env[i], 0.0f, 0.1f) + 0.05f;
        x[i] = fastTanh (drives.s1 * (bias + x[i])) - fastTanh (drives.s1 * bias);
    }

    processChain (std::array { &midBoost, &highPass, &lowPass }, x, n);

    s2Gain.setGainLinear (1.0f + 0.5f * gain);
    processGain (s2Gain, x, n);

    for (int i = 0; i < n; ++i)
    {
        // This bias starts at -0.03 and changes sign at an envelope of 0.375, ending at 0.05, so
        // the asymmetry flips with level.
        const auto bias = clampValue (0.08f * env[i], 0.0f, 0.08f) - 0.03f;
        x[i] = fastTanh (drives.s2 * (x[i] + bias)) - fastTanh (drives.s2 * bias);
    }

    processShelves (x, n, block, stage.midPosition, stage.trebleMode, tone, stack);

    s3Gain.setGainLinear (1.0f + 0.6f * gain);
    processGain (s3Gain, x, n);

    // The power law calls the library, so it runs apart and the tanh loop vectorises.
    for (int i = 0; i < n; ++i)
        x[i] = std::copysign (std::pow (std::abs (x[i]), 1.1f), x[i]);

    for (int i = 0; i < n; ++i)
    {
        const auto bias = clampValue (0.05f * env[i], 0.0f, 0.05f) + 0.09f;
        x[i] = fastTanh (drives.s3 * (x[i] + bias)) - fastTanh (drives.s3 * bias);
    }

    // Once the shelves have taken the ramp, the mid keeps its last coefficients for the
    // rest of the block, so it can run block-wise wherever it sits.
    if (stage.midPosition == ToneStack7170::postS3)
        stack.processMid (x, n);

    processS4 (x, n, stage, tight);

    postBloom.setGainLinear (AmpFilterDesign::decibelsToGain (block.bloomDb * stage.postBloomMult));
    processGain (postBloom, x, n);

    for (int i = 0; i < n; ++i)
        x[i] = shaperTanh110 (x[i]);

    // Last of the three mid positions: preS3 is handled in processShelves, postS3 after the third
    // stage, postBloom here.
    if (stage.midPosition == ToneStack7170::postBloom)
        stack.processMid (x, n);
}

void Preamp7170::processS0 (float* x, int n, const EngineSettings& s, const EngineSettings::Stage& stage) noexcept
{
    // The target is set before the test below: switching on starts the fade, which gets the block
    // past the early exit. Switching off keeps the stage running until the fade is done.
    s0Fade.setTargetValue (s.ampBright ? 1.0f : 0.0f);

    if (! s0Fade.isSmoothing() && s0Fade.getCurrentValue() <= fadeFloor)
    {
        s0Fade.skip (n);
        return;
    }

    const auto drive = s0Drive (s.ampBloom);
    // The boost feeds only the wet path, so the signal is unchanged where the fade is 0.
    const auto boost = 1.0f + 0.23f * stage.s0Gain;

    for (int i = 0; i < n; ++i)
    {
        const auto dry = x[i];
        const auto wet = stage.newTriode ? triodeNew (boost * dry, drive) : triodeOld (boost * dry, drive);
        x[i] = dry + (wet - dry) * s0Fade.getNextValue();
    }
}

void Preamp7170::processS4 (float* x, int n, const EngineSettings::Stage& stage, const float* tight) noexcept
{
    s4Fade.setTargetValue (stage.s4StageOn ? 1.0f : 0.0f);

    if (! s4Fade.isSmoothing() && s4Fade.getCurrentValue() <= fadeFloor)
    {
        s4Fade.skip (n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto dry = x[i];
        const auto wet = fastTanh (stage.s4Sat * (stage.s4Gain * dry));
        // Tight also pulls this stage out: with the fade at 1 and tight at 0.25, three quarters of
        // the wet difference is added, and at tight 1 the output is dry.
        x[i] = s4Fade.getNextValue() * (1.0f - tight[i]) * (wet - dry) + dry;
    }
}

void Preamp7170::processShelves (float* x, int n, const AmpBlockContext& block, int midPosition, int trebleMode,
                                 ToneKnobs& tone, ToneStack7170& stack) noexcept
{
    const auto midHere = midPosition == ToneStack7170::preS3;

    if (! block.toneRamping)
    {
        // The knobs are settled and process has already updated the stack, so whole-block
        // filtering gives the right coefficients.
        stack.processShelves (x, n);

        if (midHere)
            stack.processMid (x, n);

        return;
    }

    for (int i = 0; i < n; ++i)
    {
        // Each smoother has to step once per sample, including mid when its filter runs later, so
        // that processMid finds the coefficients of the ramp's end.
        const auto bass = tone.bass.getNextValue();
        const auto mid = tone.mid.getNextValue();
        const auto treble = tone.treble.getNextValue();
        stack.update (bass, mid, treble, trebleMode);
        auto y = stack.processShelvesSample (x[i]);
        x[i] = midHere ? stack.processMidSample (y) : y;
    }

    stack.snapToZero();
}

} // namespace AmpCore
