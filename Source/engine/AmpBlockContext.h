#pragma once

#include "EngineSettings.h"
#include <juce_dsp/juce_dsp.h>

namespace AmpCore
{

/** The bass, mid and treble knob smoothers both tone stacks follow. */
struct ToneKnobs
{
    juce::SmoothedValue<float> bass, mid, treble;

    bool isRamping() const noexcept { return bass.isSmoothing() || mid.isSmoothing() || treble.isSmoothing(); }
};

/** What the amplifier's common entry measures once per block for the stages after it. */
struct AmpBlockContext
{
    const float* envelope = nullptr;   // envelope follower output, one value per sample
    const float* tight = nullptr;      // tight fade, one value per sample
    float bloomDb = 0.0f;
    bool toneRamping = false;          // sampled at the start of the block

    // The oversampled copies skip the paths a settled fade weights by 0, and clear them so they
    // start from rest when the fade opens; at the host rate every path runs, as it always has.
    bool idlePathsSleep = false;
    bool tightAsleep = false;          // tight settled off where idle paths sleep
};

/** A 0..10 amplifier knob as read by the stages. */
inline float knob (float value) noexcept { return juce::jlimit (0.0f, 10.0f, value); }

/** The stage-card values limited to the ranges the amplifier accepts. */
inline EngineSettings::Stage clampedStage (EngineSettings::Stage stage) noexcept
{
    using juce::jlimit;
    stage.s1 = jlimit (0.5f, 5.0f, stage.s1);
    stage.s2 = jlimit (0.5f, 5.0f, stage.s2);
    stage.s3 = jlimit (0.5f, 5.0f, stage.s3);
    stage.s4Gain = jlimit (0.5f, 4.0f, stage.s4Gain);
    stage.s4Sat = jlimit (0.1f, 7.0f, stage.s4Sat);
    stage.s0Gain = jlimit (0.0f, 100.0f, stage.s0Gain);
    stage.inverterGain = jlimit (0.25f, 4.0f, stage.inverterGain);
    stage.preBloomMult = jlimit (0.1f, 1.0f, stage.preBloomMult);
    stage.postBloomMult = jlimit (0.1f, 1.0f, stage.postBloomMult);
    stage.midPosition = jlimit (0, 4, stage.midPosition);
    stage.trebleMode = jlimit (0, 1, stage.trebleMode);
    return stage;
}

} // namespace AmpCore
