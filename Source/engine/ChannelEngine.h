#pragma once

#include "AmpSection.h"
#include "CabinetSection.h"
#include "EngineSettings.h"
#include "InputStage.h"
#include "NoiseGate.h"
#include "RadidOverdrive.h"
#include "UserIRBank.h"
#include "ViraCompressor.h"
#include "ZizBooster.h"

namespace AmpCore
{

/** One mono channel of the whole rig up to the room: input gain and filters, noise gate, the
    three pedals, the selected amplifier channel with its power stage, two cabinets and the room.

    A channel switch fades the output out over 30 ms, changes channel in silence and fades back
    in; "Amps Bypass" crossfades the amplifier, cabinets and room out over 23 ms. */
class ChannelEngine
{
public:
    ChannelEngine();

    //==============================================================================
    /** One channel: sizes every buffer and designs every filter. May allocate: message thread,
        while no block is processed. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec);

    /** Clears all signal memory; the next refresh and block jump the seeded ramps to the settings. */
    void reset() noexcept;

    /** Takes a settings refresh: filter designs, gate timing, gains and, after a reset, the
        seeded ramps. Audio thread. */
    void updateFromSettings (const EngineSettings& s, double sampleRate) noexcept;

    /** One mono block in place, no longer than the prepared maximum. Audio thread. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context, const EngineSettings& s) noexcept;

    //==============================================================================
    /** Factory cabinets, 1-based. Any thread. */
    void setCabIndices (int cab1Index, int cab2Index) noexcept;

    /** Address of the processor's shared user impulse-response list; before prepare. */
    void setUserIRList (UserIRBank::ListSlot* slot) noexcept;

    /** cab 2, or cab 1 for any other value: 1-based user index, 0 for the factory response. */
    int getUserIRIndex (int cab) const noexcept;
    void clearUserIR (int cab) noexcept;
    void setUserIR (int cab, int index) noexcept;

    /** Builds the convolution engines a selection change needs. Message thread. */
    void rebuildConvolvers();

    /** Loads both cabinets directly, without a crossfade. Message thread, after prepare. */
    void prepareConvolvers (int cab1Index, int cab2Index);

private:
    void resetFrame() noexcept;
    void processBlock (float* samples, int numSamples, const EngineSettings& s) noexcept;
    void updateChannelSwitch (bool wanted7170) noexcept;
    void processAmpEnclosure (float* samples, int numSamples, const EngineSettings& s) noexcept;
    void applyChannelFade (float* samples, int numSamples) noexcept;

    static constexpr int presenceChunk = 64;

    InputStage input;
    NoiseGate gate;
    ViraCompressor compressor;
    RadidOverdrive overdrive;
    ZizBooster booster;

    juce::SmoothedValue<float> ampEnable;
    bool ampEnableSeeded = false;
    juce::AudioBuffer<float> preAmpCopy;

    juce::SmoothedValue<float> channelFade;
    bool channelSeeded = false, active7170 = false, switching = false, pending7170 = false;

    AmpSection amp;
    CabinetSection cabinet;

    juce::dsp::ProcessSpec processSpec { 44100.0, 0, 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelEngine)
};

} // namespace AmpCore
