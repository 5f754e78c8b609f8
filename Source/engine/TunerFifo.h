#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

/** Lock-free single-producer, single-consumer queue of float samples from the block
    function (writer) to the tuner thread (reader). One slot always stays empty, so at most
    capacity - 1 samples are queued; what does not fit is dropped and counted, never waited for.
*/
class TunerFifo
{
public:
    /** Makes a zeroed ring of at least two slots. Allocates: never on the audio thread. */
    explicit TunerFifo (int capacityInSamples);

    /** Writer side (audio thread): queues as many of the n samples as fit. Never waits.
        Returns the number queued. */
    int push (const float* samples, int numSamples) noexcept;

    /** Reader side (tuner thread): moves up to maxSamples queued samples into destination.
        Returns the number moved. */
    int pop (float* destination, int maxSamples) noexcept;

    /** Samples queued now, as seen from either side. */
    int getNumQueued() const noexcept;

    int getCapacity() const noexcept { return capacity; }

    std::int64_t getDroppedSamples() const noexcept { return droppedSamples.load (std::memory_order_relaxed); }
    std::int64_t getDropEvents() const noexcept { return dropEvents.load (std::memory_order_relaxed); }

    /** Zeroes both drop counters; the indices stay as they are. */
    void resetDropCounters() noexcept;

private:
    const int capacity;
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::vector<float> samples;
    std::atomic<std::int64_t> droppedSamples { 0 };
    std::atomic<std::int64_t> dropEvents { 0 };

    TunerFifo (const TunerFifo&) = delete;
    TunerFifo& operator= (const TunerFifo&) = delete;
};
