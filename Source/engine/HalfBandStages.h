#pragma once

#include <juce_dsp/juce_dsp.h>
#include <vector>

namespace AmpCore
{

/** A cascade of 2x polyphase IIR half-band stages that takes a mono signal up to 2, 4 or 8 times
    its rate and back down. Each stage is two chains of first-order allpasses; the stage next to
    the host rate has the steep transition (flat to 19 kHz at 44.1 kHz, -80 dB from where its
    folding would reach 21 kHz at 48 kHz), the faster ones only guard what the slower ones let
    through.
    One object keeps separate memory for its way up and its way down. */
class HalfBandStages
{
public:
    /** Designs the stages for factor (1, 2, 4 or 8) and sizes every buffer for maxHostBlock
        samples at the host rate. May allocate: message thread. */
    void prepare (int factor, int maxHostBlock);

    void reset() noexcept;

    int getFactor() const noexcept { return factor; }

    /** numHostSamples host samples up to numHostSamples * factor; the result lives in this
        object until its next up() or down(). Audio thread. */
    float* up (const float* host, int numHostSamples) noexcept;

    /** numHostSamples * factor inner samples down to numHostSamples host samples. Audio thread. */
    void down (const float* inner, float* host, int numHostSamples) noexcept;

    /** The delay of a trip up and down at low frequencies, in host samples. */
    static double roundTripDelay (int factor);

private:
    struct Stage
    {
        std::vector<float> coefficients;   // the direct chain's, then the delayed chain's
        int directCount = 0;
        std::vector<float> upMemory, downMemory;
        float downDelayed = 0.0f;
        std::vector<float> output;         // this stage's samples at its faster rate

        void up (const float* in, float* out, int numIn) noexcept;
        void down (const float* in, float* out, int numOut) noexcept;
    };

    static Stage design (int index);

    std::vector<Stage> stages;
    int factor = 1;
};

} // namespace AmpCore
