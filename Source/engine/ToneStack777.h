#pragma once

#include "AmpFilterDesign.h"

namespace AmpCore
{

/** The 777 channel's three-band tone stack: bass shelf, mid peak and treble shelf. */
class ToneStack777
{
public:
    enum Band { bassBand, midBand, trebleBand, numBands };

    ToneStack777() = default;

    static float bassGainDb (float bass) noexcept     { return 2.8f * bass - 16.0f; }
    static float midGainDb (float mid) noexcept       { return 3.0f * mid - 20.0f; }
    static float trebleGainDb (float treble) noexcept { return 2.4f * treble - 12.0f; }

    /** Sizes the filters; may allocate: message thread. */
    void prepare (double sampleRate);
    void reset() noexcept;

    /** Forces the next update to redesign every band, at a new rate if it changed. */
    void invalidate (double sampleRate) noexcept;

    /** Redesigns each band whose gain moved by more than 1e-4; knobs 0..10. */
    void update (float bass, float mid, float treble) noexcept;

    void process (float* samples, int numSamples) noexcept;
    float processSample (float x) noexcept;
    void snapToZero() noexcept;

    const juce::dsp::IIR::Coefficients<float>& getCoefficients (Band band) const noexcept { return *filters[(size_t) band].coefficients; }

private:
    double rate = 44100.0;
    std::array<AmpFilterDesign::Filter, numBands> filters;
    std::array<DesignCache, numBands> designs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneStack777)
};

} // namespace AmpCore
