#pragma once

#include "EngineSettings.h"
#include "ReverbCore.h"
#include <juce_dsp/juce_dsp.h>

namespace AmpCore
{

/** The "FLOOD" reverb of the racks tab: input gain as on/off crossfade, a click-free predelay,
    the algorithmic reverb core, a bloom path through a second reverb, tone filters, a predelay
    gate after switching on, an equal-power dry/wet mix and a guard that restarts the reverb
    after a non-finite sample. */
class ReverbRack
{
public:
    ReverbRack() = default;

    /** Sizes every buffer and the core. May allocate: message thread / prepare only. */
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    /** Clears all signal state and leaves the rack silent and inactive. */
    void reset() noexcept;

    /** Takes predelay, tone corners and decay from one settings snapshot. */
    void setParameters (const EngineSettings& settings) noexcept;

    void setShimmer (float amount) noexcept;
    void clearShimmer() noexcept;
    void setMix (float mix) noexcept;
    void setOn (bool shouldBeOn) noexcept;

    /** Starts the short fade-out after the reverb was switched off. */
    void beginTail() noexcept;

    /** Called when the reverb is switched on. When it was silent it is cleared and its output
        held at the dry signal for the predelay (10..210 ms) while the core fills. */
    void switchOn (double sampleRate, float predelayMs) noexcept;

    /** Host transport start: a gate of at least 10 ms and a new wet fade-in. */
    void noteTransportStart (double sampleRate) noexcept;

    /** True while the rack must still be processed. */
    bool isActive() const noexcept;

    void process (const juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::ProcessSpec& processSpec) noexcept;

private:
    /** The predelay's two lines are fed the same signal, so they share one buffer and differ only
        in where they read. Reads interpolate with third-order Lagrange, as juce::dsp::DelayLine does. */
    struct PredelayBuffer
    {
        struct Tap
        {
            int whole = 0;
            float fraction = 0.0f;
            std::array<float, 4> weights {};   // the Lagrange weights, worked out once per tap
        };

        void allocate (int numChannels, int capacity);
        void clear() noexcept;
        Tap tapAt (float delaySamples) const noexcept;
        void write (int channel, float x) noexcept  { buffer.setSample (channel, position, x); }
        float read (int channel, Tap tap) const noexcept;
        void advance() noexcept                     { position = position == 0 ? size - 1 : position - 1; }

        /** Writes a block as write() and advance() would, without advancing. */
        void writeBlock (int channel, const float* x, int numSamples) noexcept;
        void advance (int numSamples) noexcept;
        /** True when a block written first reads at tap exactly as sample by sample, in one run. */
        bool canReadBlock (Tap tap, int numSamples) const noexcept;
        /** Replaces a written block by its reads at tap, keeping non-finite reads' inputs: true if any. */
        bool readBlock (int channel, Tap tap, float* x, int numSamples) const noexcept;

        juce::AudioBuffer<float> buffer;
        int size = 4, position = 0;
    };

    bool inputWasSilent() const noexcept;
    void clearPredelay() noexcept;
    void clearFilters() noexcept;
    void clearBloom() noexcept;
    void startRecovery() noexcept;
    bool applyPredelay (int numSamples, float wantedSamples) noexcept;
    bool applyBloomAndTone (int numSamples, float bloomFadeStart, float bloomFadeEnd, float bloomSend) noexcept;
    /** The tone filters over finite sums: false (state untouched) when one of them overflows. */
    bool applyTone (int numSamples) noexcept;
    bool applyToneCarefully (int numSamples) noexcept;

    int maxBlockSize = 0;
    int numChannels = 0;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> workBuffer, dryBuffer, wetBuffer;
    PredelayBuffer predelay;
    int predelayCapacity = 8;

    ReverbCore core;
    ReverbCore::Params voicing;
    juce::Reverb bloomReverb;
    bool bloomSilent = true;        // cleared and fed nothing since

    juce::SmoothedValue<float> shimmer, inputGain, mix, gate, highPassHz, lowPassHz, predelayMs, decayCurve;
    juce::SmoothedValue<float> fade, bloomFade;

    // Predelay: two lines crossfaded when the time moves, so a change never clicks.
    float wantedPredelay = 0.0f, delayA = 0.0f, delayB = 0.0f, crossfadeTarget = 0.0f;
    int crossfadeLength = 1, crossfadeCounter = 0;
    bool lineBActive = false, crossfading = false;

    // Tone: one-pole high-pass then low-pass on the reverberated signal.
    float cachedHighPass = -1.0f, cachedLowPass = -1.0f;
    float highPassCoefficient = 0.0f, lowPassCoefficient = 1.0f;
    std::array<float, 2> highPassX {}, highPassY {}, lowPassZ {};

    std::array<float, 2> lastGoodSample {};
    int recoveryLength = 1, recoveryCounter = 0;
    int gateSamples = 0;
    bool tail = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbRack)
};

} // namespace AmpCore
