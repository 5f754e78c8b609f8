#pragma once

#include "ChorusRack.h"
#include "DelayRack.h"
#include "EngineSettings.h"
#include "ReverbRack.h"
#include <juce_dsp/juce_dsp.h>

namespace AmpCore
{

/** The racks tab: TIME delay, CIRCLE chorus and FLOOD reverb on the two-channel signal after the
    channel engines, in the order delay -> chorus (pre) -> reverb -> chorus (post). Turns each
    settings snapshot into rack targets and switch transitions, keeps racks running while they
    fade out, and crossfades the whole rack output against its input when the tab is bypassed. */
class RackEngine
{
public:
    RackEngine() = default;

    /** Sizes the buffers and prepares every rack. May allocate: never call on the audio thread. */
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    /** Clears all rack state; the bypass crossfade settles at "racks heard". */
    void reset() noexcept;

    /** Applies one settings snapshot: targets, on/off transitions and tempo-synced delay time. */
    void updateParameters (const EngineSettings& settings, const juce::dsp::ProcessSpec& processSpec) noexcept;

    /** Runs the racks in place on one block of at most the prepared size. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::ProcessSpec& processSpec,
                  const EngineSettings& settings) noexcept;

    /** True while any rack is on or still sounding, or the bypass crossfade has not settled. */
    bool needsProcessing (const EngineSettings& settings) const noexcept;

    /** The delay time in ms the settings ask for (free, or synced to the tempo), clamped to
        20..2000 ms. An unusable tempo falls back to lastUsableBpm, then to 120, and a usable
        one is stored there. */
    static double delayTimeMs (const EngineSettings& settings, double& lastUsableBpm) noexcept;

private:
    void crossfadeBypass (const juce::dsp::AudioBlock<float>& block) noexcept;

    double sampleRate = 0.0;
    juce::uint32 maxBlockSize = 0;
    juce::SmoothedValue<float> bypassGain;
    juce::AudioBuffer<float> dryBuffer;
    bool prevDelayOn = false, prevReverbOn = false, prevChorusOn = false;
    bool prevVibrato = false, prevStereo = false;
    int prevDivision = 0;
    bool prevSync = false;
    double lastBpm = 120.0;
    DelayRack delay;
    ReverbRack reverb;
    ChorusRack chorus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackEngine)
};

} // namespace AmpCore
