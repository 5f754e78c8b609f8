#pragma once

#include "AmpFilterDesign.h"

namespace AmpCore
{

/** The 7170 channel's tone stack. Its filters sit at several places in the chain: the two bass
    shelves after S2, the positioned mid wherever the stage card puts it, and the treble peak,
    the bass peak and the second treble filter in the voicing chain after the power stage. */
class ToneStack7170
{
public:
    enum Band { lowShelf200, lowShelf120, bassPeak70, positionedMid, treblePeak6200, secondTreble, numBands };

    /** Mid positions of the stage card. */
    enum MidPosition { preS3, postS3, postBloom, postPhaseInverter, postPowerAmp };

    /** Second-treble modes of the stage card. */
    enum TrebleMode { bell, shelf };

    ToneStack7170() = default;

    static float shelf200GainDb (float bass) noexcept   { return bass < 5.0f ? 3.6f * bass - 18.0f : 0.0f; }
    static float shelf120GainDb (float bass) noexcept   { return bass < 5.0f ? 0.0f : 1.6f * (bass - 5.0f); }
    static float bassPeakGainDb (float bass) noexcept   { return bass < 5.0f ? 1.2f * bass - 6.0f : 0.8f * (bass - 5.0f); }
    static float midFrequencyHz (float mid) noexcept    { return mid < 5.0f ? 400.0f : 700.0f; }
    static float midGainDb (float mid) noexcept         { return mid < 5.0f ? 0.96f * mid - 4.8f : 0.8f * (mid - 5.0f); }
    static float treblePeakGainDb (float treble) noexcept { return 0.855f * treble - 4.5f; }
    static float secondTrebleGainDb (float treble) noexcept { return treble <= 5.0f ? 0.4f * treble - 2.0f : 0.576f * (treble - 5.0f); }

    /** Sizes the filters; may allocate: message thread. */
    void prepare (double sampleRate);
    void reset() noexcept;

    /** Forces the next update to redesign every band, at a new rate if it changed. */
    void invalidate (double sampleRate) noexcept { invalidate (sampleRate, sampleRate); }

    /** As above, with the bands after the power valves (the voicing chain's, and the mid when
        it sits after the power amplifier) designed for the rate they run at there. */
    void invalidate (double sampleRate, double voicingSampleRate) noexcept;

    /** Where the mid runs; a move across the power valves redesigns it for the rate there. */
    void placeMid (int midPosition) noexcept;

    /** Redesigns each band whose key moved by more than 1e-4; knobs 0..10, mode 0..1. */
    void update (float bass, float mid, float treble, int trebleMode) noexcept;

    float processShelvesSample (float x) noexcept;
    void processShelves (float* samples, int numSamples) noexcept;
    float processMidSample (float x) noexcept;
    void processMid (float* samples, int numSamples) noexcept;

    /** The treble peak, the bass peak and the second treble filter of the voicing chain. */
    void processVoicing (float* samples, int numSamples) noexcept;
    void snapToZero() noexcept;

    const juce::dsp::IIR::Coefficients<float>& getCoefficients (Band band) const noexcept { return *filters[(size_t) band].coefficients; }

private:
    double midRate() const noexcept { return midAfterValves ? voicingRate : rate; }

    double rate = 44100.0, voicingRate = 44100.0;
    bool midAfterValves = true;
    std::array<AmpFilterDesign::Filter, numBands> filters;
    std::array<DesignCache, numBands> designs;
    DesignCache midHzDesign;
    int designedTrebleMode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneStack7170)
};

} // namespace AmpCore
