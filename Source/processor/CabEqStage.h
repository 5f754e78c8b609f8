#pragma once

#include "engine/BiquadFilter.h"
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/** The cabinet equaliser after the channel engines: a high-pass, eight peaking bands and a
    low-pass per channel (plus a separate set for the one-channel paths). Every value ramps
    over 23 ms and the filters are redesigned at most once per 64-sample piece. Switching the
    EQ crossfades over 23 ms; while it is off the filters keep running on a copy, so their
    state is current when it comes back.
*/
class CabEqStage
{
public:
    static constexpr int numBands = 8;
    static constexpr int pieceSize = 64;

    /** What the parameters ask for; read by the owner once per block. */
    struct Targets
    {
        float highPassHz = 80.0f;
        float lowPassHz = 9000.0f;
        std::array<float, numBands> bandDb {};
    };

    struct Band
    {
        float centreHz, qFlat, qBoost, qCut;
    };

    static const std::array<Band, numBands> bands;

    /** changeFlag is the owner's cabEq flag: raised means "redesign at the next piece". */
    explicit CabEqStage (std::atomic<bool>& changeFlag);

    /** Resets every filter, jumps every ramp to the targets and sizes the dry copy.
        May allocate: message thread (host prepare) only. */
    void prepare (double sampleRate, int maxBlockSize, const Targets& targets, bool enabled);

    /** Clears every filter's state. */
    void reset() noexcept;

    /** Designs every filter now from the current ramp values. */
    void designNow (const Targets& targets) noexcept;

    /** Sets the on/off crossfade's target (the first call after prepare starts it there). */
    void setEnabled (bool enabled) noexcept;

    /** Runs the stage in place on the first numChannels (1 or 2) channels. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, const Targets& targets) noexcept;

    int getRampLength() const noexcept { return rampLength; }

    /** Second-order Butterworth sections by the bilinear transform with pre-warping. */
    static std::array<float, 6> makeHighPass (double sampleRate, float frequency) noexcept;
    static std::array<float, 6> makeLowPass (double sampleRate, float frequency) noexcept;

    /** The Q a band uses at a gain: from its flat Q towards its +-12 dB Q. */
    static float bandQ (const Band& band, float gainDb) noexcept;

private:
    // Double-precision state: with single precision its low corners leave rounding noise only
    // about 75 dB below the signal.
    using Filter = AmpCore::BiquadFilter<double>;

    struct FilterSet
    {
        Filter highPass, lowPass;
        std::array<Filter, numBands> bands;

        /** The sections in the order they run, for one pass per block. */
        std::array<Filter*, numBands + 2> chain() noexcept;
    };

    void updateFilters (int pieceLength, bool force, const Targets& targets) noexcept;
    void runChain (juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, const Targets& targets) noexcept;
    template <typename Function> void forEachFilter (Function&& function);

    std::atomic<bool>& cabEqChanged;
    std::array<FilterSet, 2> channelSets;
    FilterSet monoSet;

    std::array<juce::SmoothedValue<float>, numBands> bandRamps;
    juce::SmoothedValue<float> highPassRamp, lowPassRamp, enableRamp;
    bool enableStarted = false;
    int rampLength = 0;

    double lastSampleRate = 0.0;
    double sampleRate = 0.0;
    float lastHighPass = -1.0f, lastLowPass = -1.0f;
    std::array<float, numBands> lastBandTargets, lastBandGains;

    juce::AudioBuffer<float> dry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabEqStage)
};
