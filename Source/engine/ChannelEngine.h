#pragma once

#include "AmpSection.h"
#include "CabinetSection.h"
#include "EngineSettings.h"
#include "HalfBandStages.h"
#include "InputStage.h"
#include "NoiseGate.h"
#include "Oversampling.h"
#include "RadidOverdrive.h"
#include "UserIRBank.h"
#include "ViraCompressor.h"
#include "ZizBooster.h"

namespace AmpCore
{

/** One mono channel of the whole rig up to the room: input gain and filters, noise gate, the
    three pedals, the selected amplifier channel with its power stage, two cabinets and the room.

    A channel switch fades the output out over 30 ms, changes channel in silence and fades back
    in; "Amps Bypass" crossfades the amplifier, cabinets and room out over 23 ms.

    The drive section (RADID, ZIZ, the amplifier and its power stage) runs at 1, 2, 4 or 8 times
    the host rate, each factor with its own prepared copy; a change of factor fades out and in
    like a channel switch. At factor 1 the chain is the plain host-rate one. */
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

    /** The oversampling the next blocks should run at; taken at the next silent point of a fade,
        or at once before the first block. Audio thread. */
    void setOversampling (OversamplingChoice choice) noexcept;

    /** The factor the drive section runs at now. */
    int getActiveFactor() const noexcept { return 1 << activeDrive; }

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
    void updateChannelSwitch (bool wanted7170, const EngineSettings& s) noexcept;
    void enterDrive (int index, const EngineSettings& s) noexcept;
    void processAmpEnclosure (float* samples, int numSamples, const EngineSettings& s) noexcept;
    void processOversampled (float* samples, int numSamples, const EngineSettings& s) noexcept;
    void mixWithDry (float* samples, const float* dry, int numSamples) noexcept;
    void applyChannelFade (float* samples, int numSamples) noexcept;

    static constexpr int presenceChunk = 64;

    InputStage input;
    NoiseGate gate;
    ViraCompressor compressor;

    /** What runs at the drive factor, with the resamplers that take it there and back; the
        second way down carries the pedals' output past the amplifier while "Amps Bypass" fades. */
    struct DriveSection
    {
        RadidOverdrive overdrive;
        ZizBooster booster;
        AmpSection amp;
        HalfBandStages resampler, dryDown;
    };

    static constexpr int numDrives = 4;
    std::array<DriveSection, numDrives> drives;
    int preparedDrives = 1, activeDrive = 0, pendingDrive = 0, wantedDrive = 0;

    juce::SmoothedValue<float> ampEnable;
    bool ampEnableSeeded = false;
    juce::AudioBuffer<float> preAmpCopy;

    juce::SmoothedValue<float> channelFade;
    bool channelSeeded = false, active7170 = false, switching = false, pending7170 = false;

    CabinetSection cabinet;

    juce::dsp::ProcessSpec processSpec { 44100.0, 0, 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelEngine)
};

} // namespace AmpCore
