#pragma once

#include "AmpBlockContext.h"
#include "AmpFilterDesign.h"
#include "ToneStack7170.h"
#include <vector>

namespace AmpCore
{

/** The high-gain 7170 preamplifier: the optional S0 stage, the biased stages S1 to S3 with the
    filters between them, the optional S4 and the bloom stage. The stage card shapes it. */
class Preamp7170
{
public:
    Preamp7170();

    struct Drives { float s1, s2, s3; };

    /** Stage drives for a clamped stage card; tight (0..1) pulls them to 1.3, 1.6 and 2.3. */
    static Drives stageDrives (const EngineSettings::Stage& stage, float tight) noexcept;

    /** The gain knob as the stage gains see it: tight takes 15 % off. */
    static float stageGain (float gainKnob, float tight) noexcept { return gainKnob * (1.0f - 0.15f * tight); }

    /** S0 drive from the bloom knob. */
    static float s0Drive (float bloom) noexcept;

    static float midBoostGainDb (bool bright) noexcept { return bright ? 15.0f : 10.0f; }
    static float highPassAfterS1Hz (const EngineSettings& s, double sampleRate) noexcept;
    static float lowPassAfterS1Hz (const EngineSettings& s, double sampleRate) noexcept;

    /** Sizes filters and scratch; may allocate: message thread. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec);
    void reset() noexcept;

    /** Designs the fixed filters for a rate and forces the parameter filters to redesign. */
    void designFixed (double sampleRate) noexcept;

    /** Redesigns the filters after S1 whose key moved by more than 1e-4. */
    void updateFilters (const EngineSettings& s) noexcept;

    void process (float* samples, int numSamples, const EngineSettings& s, const AmpBlockContext& block,
                  ToneKnobs& tone, ToneStack7170& stack) noexcept;

private:
    void processS0 (float* x, int n, const EngineSettings& s, const EngineSettings::Stage& stage) noexcept;
    void processS4 (float* x, int n, const EngineSettings::Stage& stage, const float* tight) noexcept;
    void processShelves (float* x, int n, const AmpBlockContext& block, int midPosition, int trebleMode,
                         ToneKnobs& tone, ToneStack7170& stack) noexcept;

    double rate = 44100.0;
    AmpFilterDesign::Filter tightPeak, midBoost, highPass, lowPass;
    DesignCache boostDesign, highPassDesign, lowPassDesign;
    juce::SmoothedValue<float> s0Fade, s4Fade;
    juce::dsp::Gain<float> s1Gain, s2Gain, s3Gain, preBloom, postBloom;
    std::vector<float> copy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Preamp7170)
};

} // namespace AmpCore
