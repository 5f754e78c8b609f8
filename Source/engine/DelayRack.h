#pragma once

#include <juce_dsp/juce_dsp.h>
#include <array>

namespace AmpCore
{

/** The "TIME" delay: a stereo feedback delay of 20..2000 ms with slow modulation, a stereo
    spread, a saturating feedback path up to 150 %, an echo low-pass, a safety limiter, an
    equal-power dry/wet mix and an output level. Every change is faded or crossfaded. */
class DelayRack
{
public:
    /** Quarter-note beats of each "delayRackDivision" choice (1/1, 1/2D, 1/2, 1/2T ... 1/32). */
    static constexpr std::array<double, 14> DivisionBeats { 4.0, 3.0, 2.0, 1.333333, 1.5, 1.0, 0.666667,
                                                            0.75, 0.5, 0.333333, 0.375, 0.25, 0.166667, 0.125 };

    /** Why a crossfade between two read positions was asked for. */
    enum CrossfadeReason
    {
        division = 0,
        modulationMode = 1,
        stereoMode = 2
    };

    DelayRack() = default;

    /** Sizes the lines and buffers. May allocate: never call on the audio thread. */
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    /** Clears the signal state; the level, mix and on/off smoothers keep theirs. */
    void reset() noexcept;

    /** Clears lines, filters, fades and crossfades, keeping every smoother target. */
    void restart() noexcept;

    void setTargets (float timeMs, float mix, float feedback, float levelGain, float modDepth) noexcept;
    void setSync (bool on) noexcept { sync = on; }

    /** Queues a crossfade to a new read position; a later request replaces an earlier one. */
    void requestCrossfade (float targetSamples, int reason) noexcept;
    float currentTargetSamples() const noexcept { return targetDelay; }

    /** Darkens the echoes for 25 ms around a division change. */
    void startToneWindow (double rate) noexcept;

    void beginTail() noexcept { tail = true; }
    void switchOn() noexcept;
    void noteTransportStart() noexcept;
    void setOn (bool on) noexcept;

    /** True while the delay must still be processed (on, or fading out). */
    bool isActive() const noexcept;

    void process (const juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::ProcessSpec& processSpec, bool vibrato, bool stereo) noexcept;

private:
    struct BlockValues;
    struct SampleState;

    void clearLines() noexcept;
    void clearCrossfadeState() noexcept;
    void resetPhases() noexcept;
    void setAllDelays (float samples) noexcept;
    float timeTargetOrDefault() const noexcept;
    void setEchoCutoff (float hz) noexcept;
    void designFeedbackHighPass (double rate, float cornerHz) noexcept;
    void processSamples (juce::dsp::AudioBlock<float>& block, int numChannels, double rate,
                         const BlockValues& values) noexcept;
    juce::Range<float> modulate (SampleState& state, const BlockValues& values, float t,
                                 float motion, double rate) noexcept;
    void moveReadPosition (SampleState& state, float wanted, juce::Range<float> bounds,
                           int numChannels, double rate) noexcept;
    void applyDucks (SampleState& state, float engaged, float motion, double rate) noexcept;
    static void shapeFeedback (SampleState& state, float feedbackAmount) noexcept;
    float renderChannel (int channel, float input, const SampleState& state) noexcept;
    void finishSample (bool divisionFade) noexcept;

    juce::uint32 maxBlockSize = 0;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> lineL, lineR;
    juce::dsp::IIR::Filter<float> feedbackHighPass[2];
    juce::dsp::DelayLine<float> haasLine;
    juce::dsp::StateVariableTPTFilter<float> echoLowPass[2];
    juce::AudioBuffer<float> dryBuffer;
    float lfoPhase[2] {};
    float driftPhase[2] {};
    juce::SmoothedValue<float> timeMs, outputGain, mix, feedback, level, modDepth, stereoLfo, modRate;
    juce::SmoothedValue<float> feedbackRamp, moveDuck, syncCrossfadeDuck, divisionCrossfadeDuck;
    juce::SmoothedValue<float> divisionFadeIn, timeMotion;
    bool sync = false;
    bool lastStereo = false;
    int lastChannels = 0;
    bool tail = false;
    bool firstEcho = false;
    float currentDelay = 0.0f, heldDelay = 0.0f, targetDelay = 0.0f, crossfadeFrom = 0.0f, crossfadeTo = 0.0f;
    int crossfadeLength = 1;
    int crossfadeCounter = 0;
    int cooldown = 0;
    int minGap = 1;
    bool pending = false;
    float pendingTarget = 0.0f;
    int pendingReason = division;
    int crossfadeReason = division;
    int toneWindow = 0;
    int moveHold = 0;
    bool armed[2] {};
    int armTimeout[2] {};
    float lastWet[2] {};
    double sampleRate = 44100.0;
    juce::SmoothedValue<float> stereoHaas, engage, highPassHz;
    double lastDesignRate = 0.0;
    float lastDesignHz = -1.0f;
    float limiterThreshold = 0.99885f;
    float limiterRelease = 0.0f;
    float limiterEnv[2] { 1.0f, 1.0f };

    int maxLineDelay = 0;
    float echoCutoff = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayRack)
};

} // namespace AmpCore
