#pragma once

#include "EngineSettings.h"
#include <juce_dsp/juce_dsp.h>

namespace AmpCore
{

/** The "FLOOD" reverb of the racks tab: input gain as on/off crossfade, a click-free predelay,
    the algorithmic reverb core, a bloom path, tone filters, a predelay gate after switching on,
    an equal-power dry/wet mix and a guard that restarts the reverb after a non-finite sample. */
class ReverbRack
{
public:
    ReverbRack() = default;

    /** Sizes every buffer and the core. May allocate: message thread / prepare only. */
    void prepare (const juce::dsp::ProcessSpec& spec);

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

    /** Called when the reverb is switched on; restarts it cleanly when it was silent. */
    void switchOn (double sampleRate, float predelayMs) noexcept;

    /** Host transport start: a short gate and a new wet fade-in. */
    void noteTransportStart (double sampleRate) noexcept;

    /** True while the rack must still be processed. */
    bool isActive() const noexcept;

    void process (const juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::ProcessSpec& spec) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbRack)
};

} // namespace AmpCore
