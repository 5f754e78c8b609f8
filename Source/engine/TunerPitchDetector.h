#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace AmpCore
{

/** The tuner's two pitch estimators on one analysis window: a YIN-style time-domain detector
    and a harmonic-sum spectral estimate. Owns their work arrays; sized once in prepare.
*/
class TunerPitchDetector
{
public:
    /** A fundamental in Hz with a confidence of 0..1; (0, 0) when there is no usable pitch. */
    struct Estimate
    {
        float frequencyHz = 0.0f;
        float confidence = 0.0f;
    };

    TunerPitchDetector() = default;

    /** Sizes the work arrays, the FFT and the Hann window for windows of up to windowSize
        samples. Allocates: message thread, with the analysis stopped. */
    void prepare (int windowSize);

    /** Time-domain detector. fastMode picks the looser thresholds and the octave checks
        that suit the guitar's fast tracking; n must not exceed the prepared window size. */
    Estimate detectYin (const float* x, int n, double sampleRate, double maxFrequency, bool fastMode) noexcept;

    /** Spectral estimate: the bin between 70 Hz and maxFundamental whose harmonics (up to
        maxHarmonic) score highest; results above limit count as none. */
    Estimate estimateSpectral (const float* x, int n, double sampleRate,
                               double maxFundamental, double maxHarmonic, double limit) noexcept;

    /** Clears the part of each sample below a level tied to the window's RMS and crest,
        which removes the low-level detail that pulls the difference function off the period. */
    static void centreClip (float* x, int n, bool fastMode) noexcept;

    /** d[tau] = sum over j < n - tau of (x[j] - x[j + tau])^2 for tau = 0..maxLag.
        Written so the compiler vectorises the inner sum. */
    static void computeDifference (const float* x, int n, int maxLag, float* d) noexcept;

private:
    float refineAt (int lag) const noexcept;

    std::vector<float> lagDifference, normalisedDifference;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> fftBuffer, spectralScores, window;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerPitchDetector)
};

} // namespace AmpCore
