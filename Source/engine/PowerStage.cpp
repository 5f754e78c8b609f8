/*
 * Drives, sags and colours the amplifier signal: processInverter() and processPower() run at the
 * main rate, processAfterValves() and processVoicing7170() at the voicing rate. The 777 and the
 * 7170 share the object but take different curves and supply models. The valve blend links the
 * steps: processValves() moves it sample by sample, and the filter designs read its latest value
 * once per block. prepare() must come first, and updateFilters() must run before the 777's
 * inverter, since it alone designs the two filters used there.
 */
#include "PowerStage.h"
#include "ShapingCurves.h"

namespace AmpCore
{

namespace
{
    float levelDb (float peak) noexcept { return 20.0f * std::log10 (peak + 1.0e-12f); }

    float blockPeak (const float* x, int n) noexcept
    {
        auto peak = 0.0f;

        for (int i = 0; i < n; ++i)
            peak = juce::jmax (peak, std::abs (x[i]));

        return peak;
    }
}

PowerStage::PowerStage()
{
    // No ramp here: a new inverter gain takes hold at once, while the other two glide over 23 ms.
    phaseInverter.setRampDurationSeconds (0.0);
    powerDriveGain.setRampDurationSeconds (0.023);
    powerOutput.setRampDurationSeconds (0.023);
}

//==============================================================================
float PowerStage::masterDrive7170 (float master) noexcept
{
    // Gentle up to 5, steep above: 1.1 at 0, 1.3 at 5 from either side, 3.6 at 10.
    return master <= 5.0f ? 1.1f + 0.04f * master : 1.3f + 0.46f * (master - 5.0f);
}

// The blend pulls the boost towards a 6 dB cap. Depth 8 asks for 9.6 dB: EL84 gets all of it, 6L6
// gets 6 dB, and halfway gives 7.8 dB.
PowerStage::PeakDesign PowerStage::depthPeak (float depth, float blend) noexcept
{
    const auto d = 1.2f * depth;
    return { 123.0f - 30.0f * blend, 0.5f + 0.1f * blend, d + blend * (juce::jmin (d, 6.0f) - d) };
}

PowerStage::PeakDesign PowerStage::presencePeak (float presence, float blend, bool is7170) noexcept
{
    return { 5000.0f + 1750.0f * blend, 0.7f - 0.1f * blend, (is7170 ? 1.8f : 1.6f) * presence };
}

PowerStage::PeakDesign PowerStage::presenceNotch (float presence, float blend) noexcept
{
    return { 3800.0f + 1700.0f * blend, 3.0f + 2.0f * blend, -(0.3f + 0.2f * blend) * presence };
}

// Runs from 40 Hz at -40 dB and below to 90 Hz at full scale; a peak of 0.1 is -20 dB and gives 65
// Hz.
float PowerStage::levelHighPassHz (float peak) noexcept
{
    return 40.0f + 50.0f * juce::jlimit (0.0f, 1.0f, (levelDb (peak) + 40.0f) / 40.0f);
}

float PowerStage::supplyFloorDb (float sagAmount) noexcept
{
    return -(1.5f + 2.5f * (juce::jlimit (4.0f, 7.0f, sagAmount) - 4.0f) / 3.0f);
}

// k stays 0 up to an amount of 5, so the gain is 1 there whatever the envelope. At 8, k is 1.2 and
// the floor 0.708: an envelope of 0.1 gives 0.88, while 0.3 works out at 0.64 and stops at the
// floor.
float PowerStage::sag7170Gain (float sagAmount, float envelope) noexcept
{
    const auto floor = std::pow (10.0f, sag7170FloorDb (sagAmount) / 20.0f);
    const auto k = juce::jmax (0.0f, 4.0f * (juce::jlimit (0.0f, 1.0f, sagAmount / 10.0f) - 0.5f));
    return juce::jlimit (floor, 1.0f, 1.0f - k * envelope);
}

//==============================================================================
void PowerStage::prepare (const juce::dsp::ProcessSpec& monoSpec, double voicingSampleRate)
{
    for (auto* f : { &voicingShelf777, &voicingPeak777, &levelHighPass, &presenceLift6L6, &depthPeak6L6, &cut280,
                     &cut4440, &depthFilter, &presenceFilter, &presenceNotchFilter, &upperPresence })
        AmpFilterDesign::prepareFilter (*f);

    for (auto& f : voicing7170)
        AmpFilterDesign::prepareFilter (f);

    phaseInverter.prepare (monoSpec);
    powerDriveGain.prepare (monoSpec);
    powerOutput.prepare ({ voicingSampleRate, monoSpec.maximumBlockSize, 1 });

    valveBlend.reset (monoSpec.sampleRate, 0.025);
    sagFade.reset (monoSpec.sampleRate, 0.025);
    makeup.reset (monoSpec.sampleRate, 0.08);

    const auto maxBlock = (size_t) monoSpec.maximumBlockSize;
    // The processing methods index these by sample, so no block may be longer than the prepared
    // maximum.
    sag.assign (maxBlock, 0.0f);
    valveCopy.assign (maxBlock, 0.0f);
    highPassCopy.assign (maxBlock, 0.0f);

    designFixed (monoSpec.sampleRate, voicingSampleRate);
    reset();
}

void PowerStage::reset() noexcept
{
    for (auto* f : { &voicingShelf777, &voicingPeak777, &levelHighPass, &presenceLift6L6, &depthPeak6L6, &cut280,
                     &cut4440, &depthFilter, &presenceFilter, &presenceNotchFilter, &upperPresence })
        f->reset();

    for (auto& f : voicing7170)
        f.reset();

    restartGain (phaseInverter, 1.6f);
    restartGain (powerDriveGain, std::pow (10.0f, 0.15f));
    restartGain (powerOutput, 0.0f);

    valveBlend.setCurrentAndTargetValue (0.0f);
    sagFade.setCurrentAndTargetValue (0.0f);
    makeup.setCurrentAndTargetValue (1.0f);
    supplyGain = 1.0f;
    supplyEnvelope = 0.0f;
    levelAverageDb = 0.0f;

    for (auto* design : { &voicingBlendDesign, &depth6L6Design, &upperPresenceDesign })
        design->clear();
}

void PowerStage::designFixed (double sampleRate, double voicingSampleRate) noexcept
{
    using namespace AmpFilterDesign;
    rate = sampleRate;
    voicingRate = voicingSampleRate;
    const auto v = voicingRate;

    assign (presenceLift6L6, peak (rate, 4000.0f, 0.4f, 3.4f));
    assign (cut280, peak (v, 280.0f, 1.0f, -1.5f));
    assign (cut4440, peak (v, 4440.0f, 4.0f, -2.0f));

    // The order and count must match voicing7170: the loop below reads one entry for each of its
    // nine filters.
    const Biquad voicing[] = { peak (v, 105.0f, 2.0f, 6.0f),
                               peak (v, 95.0f, 5.0f, 3.6f),
                               peak (v, 144.0f, 5.0f, -1.0f),
                               peak (v, 1500.0f, 0.707f, 4.0f),
                               peak (v, 955.0f, 1.5f, -1.0f),
                               peak (v, 655.0f, 1.0f, -1.0f),
                               peak (v, 3150.0f, 3.5f, -2.0f),
                               peak (v, 6820.0f, 3.5f, -2.0f),
                               highShelf (v, 12000.0f, 0.6f, 9.0f) };

    for (size_t i = 0; i < voicing7170.size(); ++i)
        assign (voicing7170[i], voicing[i]);

    // Share of the distance kept after one sample: 5 ms at 48 kHz is 240 samples, so exp (-1 /
    // 240), about 0.9958.
    const auto perSample = [this] (double seconds) { return (float) std::exp (-1.0 / (seconds * rate)); };
    recoveryCoeff = perSample (0.005);
    sagCoeff = perSample (0.3);
    averageCoeff = perSample (1.8);
    envelopeCoeff = perSample (0.05);

    for (auto* design : { &voicingBlendDesign, &depth6L6Design, &upperPresenceDesign })
        design->clear();
}

void PowerStage::updateFilters() noexcept
{
    using namespace AmpFilterDesign;
    const auto p = getValveBlend();

    if (! voicingBlendDesign.needsDesign (p))
        return;

    assign (voicingShelf777, lowShelf (rate, 140.0f + 10.0f * p, 0.7f, 0.8f + 0.7f * p));
    assign (voicingPeak777, peak (rate, 900.0f + 600.0f * p, 0.8f - 0.3f * p, 2.0f));
}

//==============================================================================
void PowerStage::processInverter (float* x, int n, const EngineSettings& s, bool is7170) noexcept
{
    const auto stage = clampedStage (s.stage);
    phaseInverter.setGainLinear (is7170 ? stage.inverterGain : 1.6f);
    processGain (phaseInverter, x, n);

    if (is7170)
    {
        const auto drive = masterDrive7170 (knob (s.ampMaster));
        for (int i = 0; i < n; ++i)
            x[i] = stage.newTriode ? triodeNew (x[i], drive) : triodeOld (x[i], drive);

        // The 7170 leaves here; its own voicing runs later, in processVoicing7170().
        return;
    }

    for (int i = 0; i < n; ++i)
        x[i] = shaperTriode100 (x[i]);

    processChain (std::array { &voicingShelf777, &voicingPeak777 }, x, n);
}

void PowerStage::processPower (float* x, int n, const EngineSettings& s, bool is7170,
                               const AmpBlockContext& block, float depth) noexcept
{
    if (n <= 0)
        return;

    // The amount is faded into a per-sample array first, so both sag models follow the same ramp,
    // and the 7170's keeps running until a fade to 0 has dropped to 0.01.
    sagFade.setTargetValue (juce::jlimit (0.0f, 10.0f, s.sagAmount));
    auto sags = false;

    for (int i = 0; i < n; ++i)
    {
        sag[(size_t) i] = sagFade.getNextValue();
        sags = sags || sag[(size_t) i] > 0.01f;
    }

    // Measured before the supply changes the block. The 7170 set to 6L6 goes without it: the 0
    // then holds the high-pass at its 40 Hz corner.
    const auto peak = ! is7170 || ! s.powerAmp6L6 ? blockPeak (x, n) : 0.0f;

    if (! is7170)
        processSupply777 (x, n, block.envelope, peak);
    else if (sags)
        processSag7170 (x, n, block.envelope);
    else
        makeup.setTargetValue (1.0f);

    if (block.tightAsleep)
        levelHighPass.reset();
    else
        processLevelHighPass (x, n, block.tight, peak);

    processValves (x, n, knob (s.ampMaster), depth, is7170, block.idlePathsSleep);
}

void PowerStage::processAfterValves (float* x, int n, bool is7170, float presence, float depth) noexcept
{
    if (is7170)
        processChain (std::array { &cut280, &cut4440 }, x, n);

    processPresenceDepth (x, n, presence, depth, is7170);

    powerOutput.setGainDecibels ((is7170 ? -8.0f : -7.0f) - 0.7f * getValveBlend());
    processGain (powerOutput, x, n);
}

void PowerStage::processSupply777 (float* x, int n, const float* env, float peak) noexcept
{
    const auto quiet = levelDb (peak) < -50.0f;

    // The average moves once per block with the per-sample coefficient.
    levelAverageDb = 20.0f * std::log10 (juce::jmax (supplyGain, 1.0e-6f)) * (1.0f - averageCoeff) + averageCoeff * levelAverageDb;
    // Makeup undoes the averaged gain, by 5 percent at most: an average of -0.3 dB gives 1.035,
    // while -1 dB asks for 1.122 and gets 1.05.
    makeup.setTargetValue (juce::jlimit (0.95f, 1.05f, std::pow (10.0f, -levelAverageDb / 20.0f)));

    // -1 can't occur as an amount, so the first sample computes floor and depth; after that the
    // powers of ten are taken only when the fade moves.
    auto lastSag = -1.0f, floor = 1.0f, sagDepth = 0.0f;
    auto g = supplyGain, v = supplyEnvelope;

    for (int i = 0; i < n; ++i)
    {
        v = (1.0f - envelopeCoeff) * env[i] + envelopeCoeff * v;

        if (const auto amount = sag[(size_t) i]; amount != lastSag)
        {
            lastSag = amount;
            floor = std::pow (10.0f, supplyFloorDb (amount) / 20.0f);
            sagDepth = supplyDepth (amount);
        }

        // v must not be negative, or the power isn't a number. At an amount of 5 the depth is 0.5
        // and the floor 0.764: v = 0.1 gives 0.84, while v = 0.3 works out at 0.62 and is raised
        // to the floor.
        const auto target = juce::jlimit (floor, 1.0f, 1.0f - 2.0f * sagDepth * std::pow (v, 0.8f));
        // The gain sinks with the 0.3 s coefficient and recovers with the 5 ms one.
        const auto c = target <= g ? sagCoeff : recoveryCoeff;
        // The outer limit matters when the sag amount is turned down: the floor rises, and a gain
        // below it is lifted at once.
        g = juce::jmax (target + c * (g - target), floor);

        // The constant is 1 - 0.9995f, so in single precision the gain settles at exactly 1.
        if (quiet)
            g = 0.9995f * g + 0.00050002337f;

        x[i] *= makeup.getNextValue() * g;
    }

    supplyGain = g;
    supplyEnvelope = v;
}

void PowerStage::processSag7170 (float* x, int n, const float* env) noexcept
{
    auto sumGain = 0.0f, sumFloor = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const auto amount = sag[(size_t) i];
        const auto h = sag7170Gain (amount, env[i]);
        x[i] *= h;
        sumGain += h;
        sumFloor += std::pow (10.0f, sag7170FloorDb (amount) / 20.0f);
    }

    const auto count = (float) juce::jmax (1, n);
    // The makeup restores the block's average level but leaves the dips within it: an average of
    // 0.8 gives 1.25. It needs the sums of the whole block, hence the second pass.
    const auto average = juce::jlimit (sumFloor / count, 1.0f, sumGain / count);
    makeup.setTargetValue (juce::jlimit (0.5f, 2.0f, 1.0f / average));

    for (int i = 0; i < n; ++i)
        x[i] *= makeup.getNextValue();
}

void PowerStage::processLevelHighPass (float* x, int n, const float* tight, float peak) noexcept
{
    AmpFilterDesign::assign (levelHighPass, AmpFilterDesign::highPass (rate, levelHighPassHz (peak), inverseQ0707));
    std::copy (x, x + n, highPassCopy.data());
    processFilter (levelHighPass, highPassCopy.data(), n);

    // EL84 lets tight blend in the high-pass; settled 6L6 leaves the block as it is.
    const auto p = getValveBlend();

    // With tight at 1, a blend of 0 takes the high-pass fully and a blend of 0.5 takes a quarter
    // of it, as both steps pull back towards dry.
    for (int i = 0; i < n; ++i)
    {
        const auto dry = x[i];
        const auto once = dry + (highPassCopy[(size_t) i] - dry) * tight[i] * (1.0f - p);
        x[i] = once + (dry - once) * p * tight[i];
    }
}

void PowerStage::processValves (float* x, int n, float master, float depth, bool is7170, bool idlePathsSleep) noexcept
{
    using namespace AmpFilterDesign;
    const auto drive = powerDrive (master, is7170);

    if (const auto g = sixL6DepthGainDb (depth); depth6L6Design.needsDesign (g))
        assign (depthPeak6L6, peak (rate, 50.0f, 0.6f, g));

    // While the blend moves both valve types must sound, so the short path waits until it has
    // settled.
    if (idlePathsSleep && ! valveBlend.isSmoothing())
    {
        processSettledValves (x, n, drive);
        return;
    }

    auto* path6L6 = valveCopy.data();

    for (int i = 0; i < n; ++i)
    {
        // The 6L6 copy has to be taken first, because the next line overwrites the input.
        path6L6[i] = powerCurve6L6 (drive * x[i]);
        x[i] = powerCurveEL84 (drive * x[i]);
    }

    processGain (powerDriveGain, x, n);
    processChain (std::array { &presenceLift6L6, &depthPeak6L6 }, path6L6, n);

    for (int i = 0; i < n; ++i)
        x[i] += (path6L6[i] - x[i]) * valveBlend.getNextValue();
}

void PowerStage::processSettledValves (float* x, int n, float drive) noexcept
{
    // A settled blend is exactly 0 or 1, since setValveTarget() and reset() give it no other
    // target.
    if (valveBlend.getCurrentValue() >= 1.0f)
    {
        for (int i = 0; i < n; ++i)
            x[i] = powerCurve6L6 (drive * x[i]);

        processChain (std::array { &presenceLift6L6, &depthPeak6L6 }, x, n);
        return;
    }

    presenceLift6L6.reset();
    depthPeak6L6.reset();

    for (int i = 0; i < n; ++i)
        x[i] = powerCurveEL84 (drive * x[i]);

    processGain (powerDriveGain, x, n);
}

void PowerStage::processPresenceDepth (float* x, int n, float presence, float depth, bool is7170) noexcept
{
    using namespace AmpFilterDesign;
    const auto p = getValveBlend();

    const auto design = [this] (Filter& f, PeakDesign d) { assign (f, peak (voicingRate, d.hz, d.q, d.gainDb)); };
    // These three depend on the blend as well as the knobs and are designed anew each block; the
    // upper presence follows one knob only, so its cache can skip the work.
    design (depthFilter, depthPeak (depth, p));
    design (presenceFilter, presencePeak (presence, p, is7170));
    design (presenceNotchFilter, presenceNotch (presence, p));

    if (const auto g = upperPresenceGainDb (presence); upperPresenceDesign.needsDesign (g))
        assign (upperPresence, peak (voicingRate, 2500.0f, 0.5f, g));

    processChain (std::array { &depthFilter, &presenceFilter, &presenceNotchFilter, &upperPresence }, x, n);
}

void PowerStage::processVoicing7170 (float* x, int n) noexcept
{
    processChain (chainOf (voicing7170), x, n);
}

} // namespace AmpCore
