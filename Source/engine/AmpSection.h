#pragma once

#include "AmpBlockContext.h"
#include "EngineSettings.h"
#include "PowerStage.h"
#include "Preamp7170.h"
#include "Preamp777.h"
#include "ToneStack7170.h"
#include "ToneStack777.h"
#include <vector>

namespace AmpCore
{

/** Both amplifier channels of one channel engine, for one mono channel: the common entry
    (envelope, tone knobs, tight, bright), the active channel's preamplifier, the power stage
    with its supply or sag and voicing, and the amplifier output level. */
class AmpSection
{
public:
    AmpSection();

    /** One channel; the stages after the power valves run at the given rate over
        voicingDivisor (the host rate when the rest runs oversampled). May allocate: message thread. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec, int voicingDivisor = 1);

    /** Clears state and seeded flags; the next refresh redesigns every parameter filter. */
    void reset() noexcept;

    /** A rate change redesigns the fixed filters; the first refresh after a reset seeds the
        tone knobs; parameter filters are redesigned when their key moved by more than 1e-4. */
    void updateFromSettings (const EngineSettings& s, double sampleRate) noexcept;

    /** The whole amplifier for the active channel, in place; only with a voicing divisor of 1. */
    void process (float* samples, int numSamples, const EngineSettings& s, bool active7170) noexcept;

    /** The amplifier up to and through the power valves, at the prepared rate, no longer than
        the prepared block. */
    void processThroughValves (float* samples, int numSamples, const EngineSettings& s, bool active7170) noexcept;

    /** What follows the power valves, all linear, at the voicing rate: presence and depth, the
        7170's voicing and tone-stack voicing, the output level. */
    void processVoicing (float* samples, int numSamples, const EngineSettings& s, bool active7170) noexcept;

    /** While true the caller cuts blocks into 64-sample chunks: presence and depth are
        redesigned once per block. */
    bool isPresenceOrDepthRamping() const noexcept;

    const ToneStack777& getToneStack777() const noexcept { return stack777; }
    const ToneStack7170& getToneStack7170() const noexcept { return stack7170; }

private:
    void designFixed (double rate) noexcept;
    void processEntry (float* x, int n, const EngineSettings& s, AmpBlockContext& block) noexcept;

    double sampleRate = 44100.0;
    int divisor = 1;

    /** Peak follower, 1 ms attack and 80 ms release: the framework's ballistics filter's
        arithmetic, operation for operation, but inline, so its loop pays no call per sample. */
    struct PeakFollower
    {
        float attack = 0.0f, release = 0.0f, level = 0.0f;

        void prepare (double rate) noexcept;
        void process (const float* x, float* out, int n) noexcept;
    };

    PeakFollower envelopeFollower;
    ToneKnobs tone;
    juce::SmoothedValue<float> presence, depth;
    bool toneSeeded = false;
    float blockPresence = 0.0f, blockDepth = 0.0f;

    juce::SmoothedValue<float> brightFade, tightFade;
    AmpFilterDesign::Filter brightShelf;
    std::vector<float> envelope, tight, brightCopy;

    ToneStack777 stack777;
    ToneStack7170 stack7170;
    Preamp777 preamp777;
    Preamp7170 preamp7170;
    PowerStage power;
    juce::dsp::Gain<float> output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpSection)
};

} // namespace AmpCore
