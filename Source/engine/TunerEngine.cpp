/*
 * Worker loop that turns queued samples into tuner readings. run() pops only as many samples as
 * the analyser asks for, and analyses once its window is full. Settings cross from other threads
 * as relaxed atomics and are read just before a pass. prepare() and resetTracking() touch the
 * analyser without a lock, so the thread must be stopped.
 */
#include "engine/TunerEngine.h"

#include "engine/TunerFifo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int inputChunk = 4096;
constexpr int idleWaitMs = 2;
} // namespace

TunerEngine::TunerEngine (TunerFifo& inputQueue, std::mutex& readingMutex, TunerReading& publishedReading)
    : juce::Thread ("TunerEngine"),
      fifo (inputQueue),
      mutex (readingMutex),
      reading (publishedReading)
{
}

TunerEngine::~TunerEngine()
{
    // The thread must end here, while the analyser and input buffer it uses still exist.
    stopThread (stopTimeoutMs);
}

void TunerEngine::prepare (double sampleRate)
{
    jassert (! isThreadRunning());
    analyser.prepare (sampleRate);
    input.assign ((size_t) inputChunk, 0.0f);
    fifo.resetDropCounters();
}

void TunerEngine::resetTracking() noexcept
{
    jassert (! isThreadRunning());
    analyser.resetTracking();
}

void TunerEngine::setReferenceA4 (float hz) noexcept
{
    if (std::isfinite (hz))
        referenceA4.store (juce::jlimit (390.0f, 470.0f, hz), std::memory_order_relaxed);
}

void TunerEngine::run()
{
    const juce::ScopedNoDenormals noDenormals;

    while (! threadShouldExit())
    {
        // A need above 4096 samples is met over several rounds.
        const auto wanted = std::min (analyser.getInputNeeded(), (int) input.size());
        const auto received = fifo.pop (input.data(), wanted);

        if (received <= 0)
        {
            wait (idleWaitMs);
            continue;
        }

        analyser.pushInput (input.data(), received);

        if (! analyser.isWindowFull())
            continue;

        analyser.setReferenceA4 (referenceA4.load (std::memory_order_relaxed));
        analyser.setFastMode (fastMode.load (std::memory_order_relaxed));

        auto result = analyser.analyse();
        result.timestamp = juce::Time::getMillisecondCounterHiRes() * 0.001;

        const std::lock_guard<std::mutex> lock (mutex);
        reading = result;
    }
}
