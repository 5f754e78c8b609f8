#pragma once

#include "engine/TunerAnalyser.h"
#include "engine/TunerReading.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

class TunerFifo;

/** The tuner's analysis thread "TunerEngine": drains the input queue into the analyser and
    publishes each pass's reading under the owner's tuner mutex (held for one copy).
    The owner starts it with startThread() and stops it with stopThread (1000).
*/
class TunerEngine : public juce::Thread
{
public:
    /** Does not start the thread. The queue, mutex and reading must outlive the engine. */
    TunerEngine (TunerFifo& inputQueue, std::mutex& readingMutex, TunerReading& publishedReading);

    /** Stops the thread, waiting up to 1000 ms. */
    ~TunerEngine() override;

    /** Sizes the analysis for the host rate and clears the queue's drop counters.
        Allocates: message thread, with the thread stopped. */
    void prepare (double sampleRate);

    /** Forgets the locked note and all tracking state; call with the thread stopped. */
    void resetTracking() noexcept;

    /** A4 in Hz, clamped to 390..470; taken by the next pass. Any thread. */
    void setReferenceA4 (float hz) noexcept;
    float getReferenceA4() const noexcept { return referenceA4.load (std::memory_order_relaxed); }

    /** Fast mode (the default) or the slower, steadier normal mode; taken by the next pass. */
    void setFastMode (bool shouldBeFast) noexcept { fastMode.store (shouldBeFast, std::memory_order_relaxed); }
    bool isFastMode() const noexcept { return fastMode.load (std::memory_order_relaxed); }

    void run() override;

    static constexpr int stopTimeoutMs = 1000;

private:
    TunerFifo& fifo;
    std::mutex& mutex;
    TunerReading& reading;

    AmpCore::TunerAnalyser analyser;
    std::vector<float> input;
    std::atomic<float> referenceA4 { 440.0f };
    std::atomic<bool> fastMode { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerEngine)
};
