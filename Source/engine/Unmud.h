#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace AmpCore
{

/** The dynamic low-mid cut behind "UNMUD": a band-pass detector around 120 Hz drives a
    peaking cut at the same frequency, up to 6 dB with a soft knee and a 4:1 slope.
    The owner writes `params`; `process` smooths them and applies the cut in place.
*/
class Unmud
{
public:
    /** The owner's requested values, written directly before each block. */
    struct Params
    {
        float frequencyHz = 120.0f;
        float q = 0.5f;
        float thresholdDb = -6.0f;
        float rangeDb = 6.0f;
        float amount = 1.0f;
        float link = 1.0f;     // > 0.5 means the channels share the loudest envelope
        float kneeDb = 4.0f;
    };

    Unmud();

    /** Sizes the per-channel state for one channel and restores every default.
        May allocate: message thread (or the host's prepare) only. */
    void prepare (double newSampleRate);

    /** Clears the filter states, envelopes and cuts; keeps the settings. */
    void reset() noexcept;

    /** True while the unit still changes the sound (ramping, or a cut in progress). */
    bool isActive() const noexcept;

    /** Applies the cut in place to the first prepared channels of the buffer. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The cut in dB the gain computer asks for at a detected level: 4:1 above the
        threshold, a quadratic knee of kneeDb width around it, limited to 0..maxCutDb. */
    static float computeCutDb (float levelDb, float thresholdDb, float kneeDb, float maxCutDb) noexcept;

    Params params;

    /** The block's deepest cut as a negative dB value, -1000 when there was none. */
    float gainChangeDb = -1000.0f;

    static constexpr float noCutDb = -1000.0f;
    static constexpr float maximumCutDb = 6.0f;

private:
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

        float processSample (float x) noexcept
        {
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }

        void clearState() noexcept { s1 = s2 = 0.0f; }
        void flushTinyState() noexcept;
    };

    struct ChannelFilters
    {
        Biquad detector, cut;
    };

    void designFilters() noexcept;
    void designCut (Biquad& filter, float cutDb) const noexcept;
    void runGainComputer() noexcept;
    void updateMaxCut() noexcept;

    bool prepared = false;
    float sampleRate = 44100.0f;
    size_t channels = 1;
    float frequencyHz = 120.0f, q = 0.5f;
    float thresholdDb = -6.0f, rangeDb = 6.0f, amount = 1.0f;
    bool link = true;
    float kneeDb = 4.0f;
    float levelFloor = 0.0f;
    float attackCoeff = 0.0f, releaseCoeff = 0.0f;
    float linkedLevel = 0.0f;
    float maxCutDb = 6.0f;
    float cosW0 = 1.0f, alpha = 0.0f;
    std::vector<ChannelFilters> filters;
    std::vector<float> envelope, reportedCut, currentCut, targetCut, cutStep;
    int rampRemaining = 0, controlCounter = 0, controlPeriod = 8;
    juce::SmoothedValue<float> linkSmoother, thresholdSmoother, rangeSmoother, amountSmoother, kneeSmoother;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Unmud)
};

} // namespace AmpCore
