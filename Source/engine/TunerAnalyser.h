#pragma once

#include "engine/TunerPitchDetector.h"
#include "engine/TunerReading.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace AmpCore
{

/** The tuner's analysis without a thread: takes the guitar input at the host rate, conditions
    it into a sliding window and, once per hop, estimates the pitch, locks onto a note with
    voting and hysteresis, smooths the cents and returns the reading to publish.

    Input at 88.2 kHz and above is low-passed and decimated to 44.1/48 kHz first, so the
    window sees the same stretch of time and the same lowest string at every rate.
*/
class TunerAnalyser
{
public:
    static constexpr int windowSize = 2560;
    static constexpr int hopSize = 384;

    TunerAnalyser() = default;

    /** Sizes every buffer and filter for the host rate and clears all state.
        Allocates: message thread, with the analysis stopped. */
    void prepare (double hostSampleRate);

    /** Forgets the note and every vote, countdown and smoother; the window keeps its samples. */
    void resetTracking() noexcept;

    void setReferenceA4 (float hz) noexcept { referenceA4 = hz; }
    void setFastMode (bool shouldBeFast) noexcept { fastMode = shouldBeFast; }

    /** Host-rate samples still missing before the window is full. */
    int getInputNeeded() const noexcept;

    /** Conditions up to getInputNeeded() host-rate samples into the window; returns how many
        it took. */
    int pushInput (const float* samples, int numSamples) noexcept;

    bool isWindowFull() const noexcept { return fill >= windowSize; }

    /** One analysis pass on a full window, then the window moves on by one hop.
        The reading's timestamp is left for the publisher to set. */
    TunerReading analyse() noexcept;

    double getAnalysisRate() const noexcept { return rate; }
    int getDecimationFactor() const noexcept { return decimation; }

    /** The locked note, -1 when none. */
    int getLockedNote() const noexcept { return currentNote; }

    /** True when the last pass had a confident detection. */
    bool wasLastPassConfident() const noexcept { return lastPassConfident; }

    /** Deviation in cents of a frequency from an equal-tempered note at the given A4. */
    static double centsFrom (double frequencyHz, int midiNote, double a4) noexcept;

private:
    struct ModeConstants
    {
        float thresholdWithoutNote, thresholdWithNote, hysteresisCents;
        double lockTime, switchTime, outOfTuneTime, stableTime;
        float driftCents;
        double driftHoldTime, switchHoldTime, publishHoldTime;
        double lockSettleTime, switchSettleTime, driftSettleTime;
    };

    /** A short history of cents values; the median looks at the newest three at most. */
    template <int size>
    struct Ring
    {
        std::array<float, (size_t) size> values {};
        int position = 0, count = 0;

        void clear() noexcept { position = count = 0; }
        void push (float v) noexcept;
        float medianOfNewest (int n) const noexcept;
    };

    void conditionSample (float x) noexcept;
    ModeConstants constantsFor (float frequencyHz) const noexcept;
    TunerPitchDetector::Estimate detect() noexcept;
    TunerReading passWithConfidentFrame (float f, float confidence, float level, const ModeConstants& mode) noexcept;
    TunerReading passWithoutConfidentFrame (float confidence, float level) noexcept;
    float trackCents (float f, float confidence, float threshold, bool restarted) noexcept;
    void clearSwitchCandidate() noexcept;
    void releaseNote() noexcept;
    void shiftWindow() noexcept;
    int samplesFor (double seconds) const noexcept;

    double hostRate = 44100.0, rate = 44100.0;
    int decimation = 1, decimationPhase = 0;

    std::array<juce::dsp::IIR::Filter<float>, 4> antiAlias;
    juce::dsp::IIR::Filter<float> highPass, lowPassNormal, lowPassFast;
    float dcPreviousInput = 0.0f, dcPreviousOutput = 0.0f;

    // The raw window (for the level) and its conditioned copies, filtered once per sample
    // as it arrives so every window is one continuous stretch of filter output.
    std::vector<float> raw, conditioned, normalBand, fastBand, work;
    int fill = 0;

    TunerPitchDetector detector;

    float referenceA4 = 440.0f;
    bool fastMode = true;
    float fastA = 0.0f, fastB = 0.0f, normalA = 0.0f, normalB = 0.0f;

    int silentSamples = 0, lostSamples = 0, holdSamples = 0, holdLength = 0;
    TunerReading cachedReading;

    int currentNote = -1;
    int candidateNote = -1, candidateVotes = 0, candidateTime = 0;
    int switchNote = -1, switchVotes = 0, switchTime = 0;
    int settleSamples = 0, outOfTuneSamples = 0, driftHoldSamples = 0, stableSamples = 0, switchHoldSamples = 0;

    bool smootherInitialised = false;
    float smootherState = 0.0f, previousSmoothedCents = 0.0f;
    Ring<5> centsRing;
    Ring<3> highStringRing;
    bool lastPassConfident = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerAnalyser)
};

} // namespace AmpCore
