#pragma once

#include <juce_dsp/juce_dsp.h>

namespace AmpCore
{

/** The "CIRCLE" chorus: two slightly detuned chorus units (one per channel), a gentle high shelf,
    a short-delay widener on the right wet channel and an equal-power dry/wet mix. Switching on
    warms the units up before the wet signal is heard, and a pre/post move of the chorus around
    the reverb is taken only while its output is faded to silence. */
class ChorusRack
{
public:
    ChorusRack() = default;

    /** Sizes the buffers and units. May allocate: never call on the audio thread. */
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    /** Clears all signal state; the chorus is silent and off afterwards. */
    void reset() noexcept;

    void setParameters (float newRate, float newDepth, float newMix) noexcept;
    void setOn (bool shouldBeOn) noexcept;

    /** Asks for a placement (true = after the reverb); while running it is taken after a fade-out. */
    void setPost (bool shouldBePost) noexcept;

    /** Swaps the placement once a waiting change has faded to silence; call at each block start. */
    void applyPendingPlacement() noexcept;

    /** Mutes the wet share and lets the units fill before it fades in. */
    void start() noexcept;

    /** Called when the chorus is switched on; clears the state first when it was silent. */
    void switchOn() noexcept;

    void beginRinging() noexcept { ringing = true; }
    void noteTransportStart() noexcept;

    bool isPost() const noexcept { return post; }

    /** True while the chorus must still be processed. */
    bool isActive() const noexcept;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    void clearSignalState() noexcept;
    void adoptPlacement (bool shouldBePost) noexcept;
    void updateWidenTarget (int numSamples) noexcept;
    void configureUnits (float rateHz, float depthAmount) noexcept;

    int maxBlockSize = 0;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> dryBuffer, wetBuffer;
    juce::dsp::IIR::Filter<float> shelfFilters[2];
    juce::dsp::Chorus<float> chorusA, chorusB;
    juce::dsp::DelayLine<float> widenLine;
    juce::SmoothedValue<float> rate, depth, mix, outputGain, placementGain;
    bool parametersSeeded = false;
    int ringSamples = 0;
    bool ringAfterSwap = false;
    juce::SmoothedValue<float> widen;
    float centreDelayMs = 25.0f;
    float feedback = 0.25f;
    bool post = false;
    bool swapPending = false;
    bool pendingPost = false;
    bool placementKnown = false;
    bool ringing = false;
    bool on = false;
    bool starting = false;
    int warmupSamples = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusRack)
};

} // namespace AmpCore
