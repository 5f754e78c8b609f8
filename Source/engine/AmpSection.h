#pragma once

#include "EngineSettings.h"
#include <juce_dsp/juce_dsp.h>

namespace AmpCore
{

/** Both amplifier channels of one channel engine: preamplifier, phase inverter, power stage,
    supply/sag, voicing and amplifier output level, for one mono channel. */
class AmpSection
{
public:
    AmpSection();

    /** One channel; may allocate: message thread. */
    void prepare (const juce::dsp::ProcessSpec& monoSpec);
    void reset() noexcept;
    void updateFromSettings (const EngineSettings& s, double sampleRate) noexcept;
    void process (float* samples, int numSamples, const EngineSettings& s, bool active7170) noexcept;
    bool isPresenceOrDepthRamping() const noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpSection)
};

} // namespace AmpCore
