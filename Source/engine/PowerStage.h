#pragma once

#include "AmpBlockContext.h"
#include "AmpFilterDesign.h"
#include <vector>

namespace AmpCore
{

/** The amplifier after the preamplifier: phase inverter, supply sag, the 6L6/EL84 power valves
    with presence and depth, and the 7170's fixed voicing. */
class PowerStage
{
public:
    PowerStage();

    struct PeakDesign { float hz, q, gainDb; };

    /** Drive of the 7170 phase-inverter triode for the master knob. */
    static float masterDrive7170 (float master) noexcept;

    /** Drive into the power valves for the master knob. */
    static float powerDrive (float master, bool is7170) noexcept { return 1.0f + (is7170 ? 5.0f : 3.0f) * master / 10.0f; }

    /** Presence and depth filters for knobs 0..10 and the 6L6 blend 0..1. */
    static PeakDesign depthPeak (float depth, float blend) noexcept;
    static PeakDesign presencePeak (float presence, float blend, bool is7170) noexcept;
    static PeakDesign presenceNotch (float presence, float blend) noexcept;
    static float upperPresenceGainDb (float presence) noexcept { return presence > 5.0f ? 0.4f * (presence - 5.0f) : 0.0f; }
    static float sixL6DepthGainDb (float depth) noexcept { return 1.1f * depth; }

    /** Corner of the level-dependent high-pass for a block peak (linear). */
    static float levelHighPassHz (float blockPeak) noexcept;

    /** 777 supply: lowest gain (dB) and sag depth for a sag amount. */
    static float supplyFloorDb (float sag) noexcept;
    static float supplyDepth (float sag) noexcept { return juce::jlimit (0.0f, 1.0f, sag / 10.0f); }

    /** 7170 sag: gain for a sag amount and an envelope value, and its floor in dB. */
    static float sag7170Gain (float sag, float envelope) noexcept;
    static float sag7170FloorDb (float sag) noexcept { return -0.5f * juce::jlimit (0.0f, 6.0f, sag); }

    /** Sizes filters and scratch; what follows the valves runs at voicingSampleRate. May
        allocate: message thread. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec, double voicingSampleRate);
    void reset() noexcept;

    /** Designs the fixed filters and supply coefficients for the rates; forces the parameter filters to redesign. */
    void designFixed (double sampleRate, double voicingSampleRate) noexcept;

    /** Redesigns the 777 voicing for the current valve blend when it moved by more than 1e-4. */
    void updateFilters() noexcept;

    void setValveTarget (bool sixL6) noexcept { valveBlend.setTargetValue (sixL6 ? 1.0f : 0.0f); }
    float getValveBlend() const noexcept { return juce::jlimit (0.0f, 1.0f, valveBlend.getCurrentValue()); }

    /** Phase inverter and the channel's post-inverter stage. */
    void processInverter (float* samples, int numSamples, const EngineSettings& s, bool is7170) noexcept;

    /** Supply or sag, level tightening, power valves. */
    void processPower (float* samples, int numSamples, const EngineSettings& s, bool is7170,
                       const AmpBlockContext& block, float depth) noexcept;

    /** After the valves, at the voicing rate: the 7170's fixed cuts, presence and depth (this
        block's knob values), power output level. */
    void processAfterValves (float* samples, int numSamples, bool is7170, float presence, float depth) noexcept;

    /** The 7170's fixed voicing after the power stage, at the voicing rate. */
    void processVoicing7170 (float* samples, int numSamples) noexcept;

    float getSupplyGain() const noexcept { return supplyGain; }
    float getMakeupTarget() const noexcept { return makeup.getTargetValue(); }

private:
    void processSupply777 (float* x, int n, const float* env, float blockPeak) noexcept;
    void processSag7170 (float* x, int n, const float* env) noexcept;
    void processLevelHighPass (float* x, int n, const float* tight, float blockPeak) noexcept;
    void processValves (float* x, int n, float master, float depth, bool is7170, bool idlePathsSleep) noexcept;

    /** One valve type alone, the valve blend settled on it; the other type's filters start from rest. */
    void processSettledValves (float* x, int n, float drive) noexcept;
    void processPresenceDepth (float* x, int n, float presence, float depth, bool is7170) noexcept;

    using Filter = AmpFilterDesign::Filter;

    double rate = 44100.0, voicingRate = 44100.0;
    juce::dsp::Gain<float> phaseInverter, powerDriveGain, powerOutput;
    Filter voicingShelf777, voicingPeak777, levelHighPass;
    Filter presenceLift6L6, depthPeak6L6, cut280, cut4440;
    Filter depthFilter, presenceFilter, presenceNotchFilter, upperPresence;
    std::array<Filter, 9> voicing7170;
    DesignCache voicingBlendDesign, depth6L6Design, upperPresenceDesign;

    juce::SmoothedValue<float> valveBlend, sagFade, makeup;
    std::vector<float> sag, valveCopy, highPassCopy;

    float supplyGain = 1.0f, supplyEnvelope = 0.0f, levelAverageDb = 0.0f;
    float recoveryCoeff = 0.0f, sagCoeff = 0.0f, averageCoeff = 0.0f, envelopeCoeff = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerStage)
};

} // namespace AmpCore
