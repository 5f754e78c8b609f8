#pragma once

#include "BiquadFilter.h"
#include "CabConvolver.h"
#include "EngineSettings.h"
#include "UserIRBank.h"
#include <juce_dsp/juce_dsp.h>

namespace AmpCore
{

/** The end of the amplifier enclosure: two cabinet paths (convolver, short delay, level and
    phase), their blend and mix against the uncabineted signal, three fixed post-cabinet
    filters and a short room. One mono channel. */
class CabinetSection
{
public:
    CabinetSection();

    /** One channel; may allocate: message thread, while no block is processed. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec);
    void reset() noexcept;

    /** Level targets, room mix and room parameters; redesigns the fixed filters on a rate change. */
    void updateFromSettings (const EngineSettings& s, double sampleRate) noexcept;

    /** One mono block in place, at most the prepared block size. Audio thread. */
    void process (float* samples, int numSamples, const EngineSettings& s) noexcept;

    //==============================================================================
    /** Factory cabinet indices, 1-based, clamped to the catalogue. Any thread. */
    void setCabIndices (int cab1Index, int cab2Index) noexcept;

    /** Address of the processor's shared user list; before prepare. */
    void setUserIRList (UserIRBank::ListSlot* slot) noexcept;

    /** cab 2, or cab 1 for any other value: 1-based user index, 0 for the factory response. */
    int getUserIRIndex (int cab) const noexcept;
    void clearUserIR (int cab) noexcept;
    void setUserIR (int cab, int index) noexcept;

    /** Message-thread convolver work: rebuild after a selection change (also frees retired
        engines), initial load after prepare. */
    void rebuildConvolvers();
    void prepareConvolvers (int cab1Index, int cab2Index);

    /** True while a selection change is still unbuilt: rebuildConvolvers() builds it. Message thread. */
    bool needsRebuild() const noexcept;

    /** Frees the engines the audio thread has retired. Message thread. */
    void releaseRetiredEngines() noexcept;

    /** Retired engines or holders that found their ring full and were abandoned. */
    int getRetiredDropCount() const noexcept;

    /** cab 2, or cab 1 for any other value. */
    CabConvolver& getConvolver (int cab) noexcept                { return cab == 2 ? cab2.convolver : cab1.convolver; }

private:
    struct CabPath
    {
        CabConvolver convolver;
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delay;
        juce::SmoothedValue<float> delayMs, phase;
        juce::dsp::Gain<float> level;
        juce::AudioBuffer<float> buffer;
    };

    void designFixedFilters() noexcept;
    void processCab (CabPath& cab, juce::SmoothedValue<float>& on, const float* input, int numSamples) noexcept;
    void mixCabinets (float* samples, int numSamples) noexcept;
    void processRoom (float* samples, int numSamples) noexcept;
    void processFixedFilters (float* samples, int numSamples) noexcept;

    CabPath cab1, cab2;
    juce::SmoothedValue<float> bypassMix, cab1On, cab2On, blend;
    bool switchesSeeded = false;
    // Double-precision state: at a 25 Hz corner a single-precision one adds low-frequency
    // rounding noise only about 70 dB below the signal.
    BiquadFilter<double> lowPeak, highPass, lowPass;
    juce::Reverb room;
    juce::AudioBuffer<float> roomBuffer;
    juce::SmoothedValue<float> roomMix;
    bool settingsSeeded = false, roomRunning = false;
    double sampleRate = 44100.0, designedRate = 0.0;
    int maxBlock = 0, maxDelaySamples = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabinetSection)
};

} // namespace AmpCore
