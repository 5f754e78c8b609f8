/*
 * Shapes an amplifier's mono signal as two loudspeaker cabinets and a small room would, in place.
 * A block feeds the same input to both cabinet paths, which write into their own buffers; the mix
 * then folds those buffers and the still untouched input into the output, and the fixed filters
 * and the reverb follow. The on switches are smoothers shared by two steps: the paths only look at
 * them to decide whether to run, and the mix advances them. prepare must come first, as it sizes
 * the scratch memory. After a reset, the switches, blend, levels and room mix start at their
 * settings instead of fading to them.
 */
#include "CabinetSection.h"
#include "DspHelpers.h"
#include "FirstTouch.h"
#include <cmath>

namespace AmpCore
{

namespace
{
    constexpr double rampSeconds = 0.023;
    // Fifteen times the longest delay a setting can ask for, which leaves room if the sample rate
    // rises after prepare has sized the lines.
    constexpr double maxDelaySeconds = 0.03;
    constexpr float maxCabDelayMs = 2.0f;
    constexpr float cabLimit = 1.0e6f;
    constexpr float mixLimit = 32.0f;
    // A room mix at or below this, -120 dB, counts as off and lets the reverb be skipped.
    constexpr float roomThreshold = 1.0e-6f;

    // "Cabs Bypass" plays the uncabineted signal 11 dB down, about the level a cabinet takes off.
    const float bypassGain = std::pow (10.0f, -0.55f);

    float onTarget (bool cabBypass, bool cabOn) noexcept
    {
        // Bypass overrides both switches. With both targets at 0 the wet share in MixWeights falls
        // to 0, so only the uncabineted signal is left.
        return ! cabBypass && cabOn ? 1.0f : 0.0f;
    }

    float levelGain (float db) noexcept
    {
        // A level of -100 dB or less is true silence, not a tiny gain; -6 dB gives about 0.5.
        return db <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (db, -1000.0f);
    }

    /** The weights of both cabinets and the wet share for one set of switch values. The blend
        only moves weight from one cabinet to the other as far as the other one is on, so a
        cabinet that fades out hands its share over smoothly and the one left is heard alone
        whatever the blend. */
    struct MixWeights
    {
        float k1, k2, wet, dry, gain;

        MixWeights (float a1, float a2, float w, float bypass) noexcept
        {
            // With both cabinets fully on and w = 0.25 this gives 0.75 and 0.25. With the second
            // one half on and w = 0.5, n1 = 1 - 0.25 = 0.75 and n2 = 0.5 * 0.5 = 0.25. With the
            // second one off, n1 = a1 and n2 = 0 at any w.
            const auto n1 = a1 * (1.0f - w * a2);
            const auto n2 = a2 * (1.0f - (1.0f - w) * a1);
            const auto sum = n1 + n2;

            // Dividing by the sum keeps k1 + k2 at 1, so a partly faded pair does not also drop in
            // level here; that drop belongs to the wet share alone.
            if (sum > 1.0e-6f)
            {
                k1 = n1 / sum;
                k2 = n2 / sum;
            }
            else if (a1 + a2 > 0.0f)
            {
                // Reached only when both on values are close to 0, where the sum above is too
                // small to divide by.
                k1 = a1 / (a1 + a2);
                k2 = a2 / (a1 + a2);
            }
            else
            {
                k1 = k2 = 0.5f;
            }

            // When one cabinet fades out as the other fades in, 0.4 + 0.6 still gives 1, so no dry
            // signal leaks through the change. With both off the dry signal plays alone, at full
            // level unless bypass lowers it.
            wet = juce::jlimit (0.0f, 1.0f, a1 + a2);
            dry = 1.0f - wet;
            gain = 1.0f + bypass * (bypassGain - 1.0f);
        }

        float apply (float x, float c1, float c2) const noexcept
        {
            auto c = k1 * c1 + k2 * c2;

            // The negated comparison is also true for NaN, which a plain "greater than" would let
            // through. Such a sample drops to 0 instead of being clamped to the limit.
            if (! (std::abs (c) <= mixLimit))
                c = 0.0f;

            return (dry * x + wet * c) * gain;
        }
    };
}

//==============================================================================
CabinetSection::CabinetSection()
{
    // A SmoothedValue starts at 0, which as a phase factor would mute the path; +1 is the
    // unflipped state.
    cab1.phase.setCurrentAndTargetValue (1.0f);
    cab2.phase.setCurrentAndTargetValue (1.0f);
}

void CabinetSection::prepare (const juce::dsp::ProcessSpec& monoSpec)
{
    jassert (monoSpec.numChannels == 1);
    sampleRate = monoSpec.sampleRate;
    maxBlock = (int) monoSpec.maximumBlockSize;
    // At least one sample, so the line has a valid length at any rate.
    maxDelaySamples = std::max (1, (int) std::ceil (maxDelaySeconds * sampleRate));

    for (auto* cab : { &cab1, &cab2 })
    {
        cab->convolver.prepare (monoSpec);
        cab->delay.prepare (monoSpec);
        cab->delay.setMaximumDelayInSamples (maxDelaySamples);
        FirstTouch::line (cab->delay, 1);
        cab->delayMs.reset (sampleRate, rampSeconds);
        cab->phase.reset (sampleRate, rampSeconds);
        cab->level.prepare (monoSpec);
        cab->level.setRampDurationSeconds (rampSeconds);
        cab->buffer.setSize (1, maxBlock);
        FirstTouch::buffer (cab->buffer);
    }

    for (auto* smoother : { &bypassMix, &cab1On, &cab2On, &blend, &roomMix })
        smoother->reset (sampleRate, rampSeconds);

    designFixedFilters();

    // From the framework's defaults, as a fresh room starts: the first settings glide in from there.
    room.setParameters ({});
    // setSampleRate also snaps the reverb's own smoothers to their targets, so it has to come
    // after setParameters.
    room.setSampleRate (sampleRate);
    roomBuffer.setSize (1, maxBlock);
    FirstTouch::buffer (roomBuffer);
    reset();
}

void CabinetSection::reset() noexcept
{
    for (auto* cab : { &cab1, &cab2 })
    {
        cab->convolver.reset();
        cab->delay.reset();
        cab->delayMs.setCurrentAndTargetValue (0.0f);
        cab->phase.setCurrentAndTargetValue (1.0f);
        cab->level.reset();
        cab->buffer.clear();
    }

    for (auto* smoother : { &bypassMix, &cab1On, &cab2On, &blend, &roomMix })
        smoother->setCurrentAndTargetValue (0.0f);

    // Clearing both flags makes the next updateFromSettings and the next process call jump to
    // their settings; the zeros written above are never ramped from.
    switchesSeeded = settingsSeeded = false;

    for (auto* filter : { &lowPeak, &highPass, &lowPass })
        filter->reset();

    room.reset();
    roomRunning = false;
    roomBuffer.clear();
}

void CabinetSection::designFixedFilters() noexcept
{
    // Remembers which rate the coefficients belong to, so updateFromSettings redesigns only on a
    // real change. The filter states are not cleared here.
    designedRate = sampleRate;
    *lowPeak.coefficients = inDoublePrecision (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        sampleRate, (float) limitCornerToRate (80.0, sampleRate), 0.7f, juce::Decibels::decibelsToGain (1.5f)));
    *highPass.coefficients = inDoublePrecision (makeBilinearHighPass (sampleRate, limitCornerToRate (25.0, sampleRate), inverseQ0707));
    *lowPass.coefficients = inDoublePrecision (makeBilinearLowPass (sampleRate, limitCornerToRate (17000.0, sampleRate), inverseQ0707));
}

void CabinetSection::updateFromSettings (const EngineSettings& s, double newSampleRate) noexcept
{
    // An unusable rate is ignored and the last good design stays in force.
    if (isUsableSampleRate (newSampleRate) && newSampleRate != designedRate)
    {
        sampleRate = newSampleRate;
        designFixedFilters();
    }

    const auto mix = juce::jlimit (0.0f, 1.0f, s.roomLevel);
    cab1.level.setGainLinear (levelGain (s.cab1LevelDb));
    cab2.level.setGainLinear (levelGain (s.cab2LevelDb));

    // The first refresh after a reset starts from the settings instead of ramping up to them.
    if (! settingsSeeded)
    {
        roomMix.setCurrentAndTargetValue (mix);
        // Gain::reset jumps to the current target, so it must follow the setGainLinear calls
        // above.
        cab1.level.reset();
        cab2.level.reset();
        settingsSeeded = true;
    }

    roomMix.setTargetValue (mix);

    juce::Reverb::Parameters parameters;
    // Uses the ramping value, not the target, so the size moves along with the mix: 0.5 gives
    // 0.325, and a full mix gives 0.5.
    parameters.roomSize = 0.15f + 0.35f * roomMix.getCurrentValue();
    parameters.damping = 0.5f;
    // Wet only: processRoom keeps the direct signal itself and scales the reverb by roomMix. Any
    // dry level here would add the direct signal twice.
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    room.setParameters (parameters);
}

//==============================================================================
void CabinetSection::process (float* samples, int numSamples, const EngineSettings& s) noexcept
{
    // A refused block is left as it came in. A longer one would overrun the cabinet and room
    // buffers, which hold maxBlock samples.
    if (numSamples <= 0 || numSamples > maxBlock)
        return;

    if (! switchesSeeded)
    {
        bypassMix.setCurrentAndTargetValue (s.cabBypass ? 1.0f : 0.0f);
        cab1On.setCurrentAndTargetValue (onTarget (s.cabBypass, s.cab1On));
        cab2On.setCurrentAndTargetValue (onTarget (s.cabBypass, s.cab2On));
        blend.setCurrentAndTargetValue (juce::jlimit (0.0f, 1.0f, s.cabBlend));
        switchesSeeded = true;
    }

    // The switch targets must be set before processCab, which reads them to decide whether a path
    // runs in this block.
    bypassMix.setTargetValue (s.cabBypass ? 1.0f : 0.0f);
    cab1On.setTargetValue (onTarget (s.cabBypass, s.cab1On));
    cab2On.setTargetValue (onTarget (s.cabBypass, s.cab2On));
    // Delay and phase are not seeded above: after a reset they ramp from 0 ms and +1.
    cab1.delayMs.setTargetValue (juce::jlimit (0.0f, maxCabDelayMs, s.cab1Delay));
    cab2.delayMs.setTargetValue (juce::jlimit (0.0f, maxCabDelayMs, s.cab2Delay));
    cab1.phase.setTargetValue (s.cab1PhaseFlip ? -1.0f : 1.0f);
    cab2.phase.setTargetValue (s.cab2PhaseFlip ? -1.0f : 1.0f);

    processCab (cab1, cab1On, samples, numSamples);
    processCab (cab2, cab2On, samples, numSamples);

    blend.setTargetValue (juce::jlimit (0.0f, 1.0f, s.cabBlend));
    mixCabinets (samples, numSamples);
    // The filters and the reverb feed their own output back, so a NaN that reached them would stay
    // in their state; this step therefore comes ahead of both.
    sanitiseBlock (samples, numSamples, mixLimit);

    processFixedFilters (samples, numSamples);

    roomMix.setTargetValue (juce::jlimit (0.0f, 1.0f, s.roomLevel));
    processRoom (samples, numSamples);
}

void CabinetSection::processCab (CabPath& cab, juce::SmoothedValue<float>& on, const float* input, int numSamples) noexcept
{
    // One delay per block: the smoother's next value, then it skips the rest of the block.
    const auto delayMs = cab.delayMs.getNextValue();
    cab.delayMs.skip (numSamples - 1);
    // The linear interpolation of the line allows fractions of a sample: 1 ms at 44.1 kHz is 44.1
    // samples. The upper clamp matters because sampleRate can change after the line was sized.
    cab.delay.setDelay (juce::jlimit (0.0f, (float) maxDelaySamples, (float) (delayMs * sampleRate / 1000.0)));

    auto* buffer = cab.buffer.getWritePointer (0);

    // A path that is fading out still counts as smoothing and keeps running until the fade ends.
    // The on smoother must not be advanced here, since mixCabinets does that once per sample.
    if (! (on.isSmoothing() || on.getTargetValue() > 0.5f))
    {
        // mixCabinets reads both buffers whatever the switches say, so an idle path has to leave
        // silence and not the previous block.
        juce::FloatVectorOperations::clear (buffer, numSamples);
        return;
    }

    juce::FloatVectorOperations::copy (buffer, input, numSamples);
    cab.convolver.process (buffer, numSamples);

    juce::dsp::AudioBlock<float> block (&buffer, 1, (size_t) numSamples);
    cab.delay.process (juce::dsp::ProcessContextReplacing<float> (block));
    processGain (cab.level, buffer, numSamples);
    sanitiseBlock (buffer, numSamples, cabLimit);

    // A flip ramps between +1 and -1 through 0, which avoids a click. Once settled, -1 costs one
    // multiply and +1 nothing; the exact comparison works because a finished ramp lands on its
    // target.
    if (cab.phase.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
            buffer[i] *= cab.phase.getNextValue();
    }
    else if (cab.phase.getCurrentValue() != 1.0f)
    {
        juce::FloatVectorOperations::multiply (buffer, cab.phase.getCurrentValue(), numSamples);
    }
}

void CabinetSection::mixCabinets (float* samples, int numSamples) noexcept
{
    const auto* c1 = cab1.buffer.getReadPointer (0);
    const auto* c2 = cab2.buffer.getReadPointer (0);

    // If just one of the four moves, all are stepped per sample and the settled ones return their
    // target. The weights are rebuilt for each sample because the division in MixWeights makes
    // them nonlinear in the ramps.
    if (blend.isSmoothing() || cab1On.isSmoothing() || cab2On.isSmoothing() || bypassMix.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto a1 = cab1On.getNextValue();
            const auto a2 = cab2On.getNextValue();
            const auto w = blend.getNextValue();
            const MixWeights weights (a1, a2, w, bypassMix.getNextValue());
            samples[i] = weights.apply (samples[i], c1[i], c2[i]);
        }

        return;
    }

    const MixWeights weights (cab1On.getCurrentValue(), cab2On.getCurrentValue(), blend.getCurrentValue(), bypassMix.getCurrentValue());

    for (int i = 0; i < numSamples; ++i)
        samples[i] = weights.apply (samples[i], c1[i], c2[i]);
}

void CabinetSection::processFixedFilters (float* samples, int numSamples) noexcept
{
    processChain (std::array { &lowPeak, &highPass, &lowPass }, samples, numSamples);
}

void CabinetSection::processRoom (float* samples, int numSamples) noexcept
{
    // A fade to zero keeps this branch closed until the ramp has finished, so the tail fades out
    // instead of being cut.
    if (! (roomMix.isSmoothing() || roomMix.getTargetValue() > roomThreshold))
    {
        // Clear the tail once, so a room switched on again never replays old signal.
        if (roomRunning)
        {
            room.reset();
            roomRunning = false;
        }

        return;
    }

    roomRunning = true;
    auto* wet = roomBuffer.getWritePointer (0);
    // processMono overwrites its buffer, so it works on a copy; the direct signal stays at full
    // level and the scaled reverb is added to it.
    juce::FloatVectorOperations::copy (wet, samples, numSamples);
    room.processMono (wet, numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[i] += roomMix.getNextValue() * wet[i];
}

//==============================================================================
void CabinetSection::setCabIndices (int cab1Index, int cab2Index) noexcept
{
    cab1.convolver.setFactoryIndex (cab1Index);
    cab2.convolver.setFactoryIndex (cab2Index);
}

void CabinetSection::setUserIRList (UserIRBank::ListSlot* slot) noexcept
{
    cab1.convolver.setUserIRList (slot);
    cab2.convolver.setUserIRList (slot);
}

int CabinetSection::getUserIRIndex (int cab) const noexcept
{
    // Repeats the choice made in getConvolver, which is not const and so cannot be called from
    // here.
    return (cab == 2 ? cab2 : cab1).convolver.getUserIRIndex();
}

void CabinetSection::clearUserIR (int cab) noexcept
{
    getConvolver (cab).clearUserIR();
}

void CabinetSection::setUserIR (int cab, int index) noexcept
{
    getConvolver (cab).setUserIR (index);
}

void CabinetSection::rebuildConvolvers()
{
    cab1.convolver.rebuild();
    cab2.convolver.rebuild();
}

void CabinetSection::prepareConvolvers (int cab1Index, int cab2Index)
{
    cab1.convolver.loadInitial (cab1Index);
    cab2.convolver.loadInitial (cab2Index);
}

bool CabinetSection::needsRebuild() const noexcept
{
    return cab1.convolver.needsRebuild() || cab2.convolver.needsRebuild();
}

void CabinetSection::releaseRetiredEngines() noexcept
{
    cab1.convolver.releaseRetired();
    cab2.convolver.releaseRetired();
}

int CabinetSection::getRetiredDropCount() const noexcept
{
    // Engines and holders have separate rings in each convolver, hence four counters.
    return cab1.convolver.getEngineRingDrops() + cab1.convolver.getHolderRingDrops()
         + cab2.convolver.getEngineRingDrops() + cab2.convolver.getHolderRingDrops();
}

} // namespace AmpCore
