#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>

namespace AmpCore
{

/** Every processing setting for one block, filled from the parameters by the processor and
    read by every engine by const reference. Plain data: written only on the audio thread
    and in prepare, so it needs no lock. */
struct EngineSettings
{
    /** The 7170 stage-card values an engine reads (the two filter corners travel through
        preampHighPassHz / preampLowPassHz instead). */
    struct Stage
    {
        float s1 = 2.3f, s2 = 1.3f, s3 = 2.0f;
        bool s4StageOn = true;
        float s4Gain = 0.9f, s4Sat = 2.3f, s0Gain = 0.0f;
        float inverterGain = 1.1f, stageGainC = 1.25f;
        float stageFreqA = 350.0f, stageFreqB = 2300.0f;
        float preBloomMult = 0.3f, postBloomMult = 0.3f;
        bool newTriode = true;
        bool hideCabEqText = false;
        int midPosition = 4;
        int trebleMode = 0;
    };

    static constexpr int numBindings = 85;

    float inputGainDb = 0.0f;
    float ampGain = 0.0f, ampBloom = 0.0f, ampBass = 0.0f, ampMid = 0.0f, ampTreble = 0.0f, ampMaster = 0.0f;
    float sagAmount = 0.0f;
    float ampPresence = 0.0f, ampDepth = 0.0f;
    float outputGainDb = 0.0f;
    float gateThresholdDb = 0.0f;
    bool ampBright = false;
    bool channel7170 = false;
    bool ampHighPass = true;
    bool overdriveOn = false, overdriveVintage = false, compressorOn = false;
    bool powerAmp6L6 = true;
    bool ampTight = false;
    float inputHighPassHz = 140.0f;
    float preampLowPassHz = 7500.0f, preampHighPassHz = 150.0f;
    float kleanOutputDb = 0.0f, amp7170OutputDb = 0.0f;
    Stage stage;
    float overdriveLevelDb = 0.0f, overdriveDrive = 5.0f, overdriveTone = 5.0f, overdriveBite = 5.0f;
    float compressorAmount = 5.0f, compressorLevelDb = 0.0f;
    float boosterDriveDb = 0.0f, boosterAmount = 0.0f, boosterFreqHz = 1000.0f;
    bool boosterOn = false;
    bool limiterOn = false;
    int cab1Index = 1, cab2Index = 2;
    bool cab1On = true, cab2On = true;
    float cab1LevelDb = 0.0f, cab2LevelDb = 0.0f;
    bool cab1PhaseFlip = false, cab2PhaseFlip = false;
    float cab1Delay = 0.0f, cab2Delay = 0.0f;
    float cabBlend = 0.0f;
    bool cabBypass = false;
    float roomLevel = 0.0f;
    bool delayOn = false, reverbOn = false, chorusOn = false;
    float delayTimeMs = 250.0f, delayFeedback = 0.3f, delayLevelDb = 0.0f, delayMix = 0.25f, delayModDepth = 0.5f;
    bool delayModVibrato = false;
    bool delayStereo = true;
    float reverbPredelayMs = 22.0f, reverbDecay = 0.5f, reverbMix = 0.25f;
    float reverbHighPassHz = 100.0f, reverbLowPassHz = 6000.0f, reverbShimmer = 0.0f;
    float chorusRateHz = 0.15f, chorusDepth = 0.25f, chorusMix = 0.5f;
    bool chorusPost = true;
    bool delaySync = false;
    int delayDivision = 5;
    float tempoBpm = 120.0f;
    bool hostPlaying = false, playbackStarted = false;
    bool stereoMode = false;
    bool bypassPedals = false, bypassCab = false, bypassRacks = false, bypassAmp = false;
    bool parametersBound = false;
    std::array<std::atomic<float>*, numBindings> bindings {};

    /** Looks the bindings up once; later calls return at once. Message thread or prepare. */
    void bindParameters (juce::AudioProcessorValueTreeState& parameters);

    /** Resets the record and fills it from the bindings; never looks an id up once bound. */
    void updateFromParameters (juce::AudioProcessorValueTreeState& parameters);
};

} // namespace AmpCore
