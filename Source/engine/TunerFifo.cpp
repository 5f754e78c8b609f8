/*
 * Ring buffer in which each side stores only its own index. push() copies samples in and then
 * releases writeIndex; pop() acquires that index, copies out and releases readIndex, which hands
 * the slots back. Equal indices mean empty, so push() leaves one slot free to keep a full ring
 * distinct.
 */
#include "engine/TunerFifo.h"

#include <algorithm>
#include <cstring>

TunerFifo::TunerFifo (int capacityInSamples)
    : capacity (std::max (2, capacityInSamples)),
      samples ((size_t) capacity, 0.0f)
{
}

int TunerFifo::getNumQueued() const noexcept
{
    const auto r = readIndex.load (std::memory_order_acquire);
    const auto w = writeIndex.load (std::memory_order_acquire);
    return w >= r ? w - r : w + capacity - r;
}

int TunerFifo::push (const float* source, int numSamples) noexcept
{
    if (source == nullptr || numSamples <= 0)
        return 0;

    const auto r = readIndex.load (std::memory_order_acquire);
    const auto w = writeIndex.load (std::memory_order_relaxed);
    // With capacity 8, w = 6 and r = 2, four samples are queued and 2 - 6 + 8 - 1 = 3 fit.
    const auto space = (w >= r ? r - w + capacity : r - w) - 1;
    const auto count = std::min (space, numSamples);

    // Those three split at the end of the ring: two go to slots 6 and 7, one to slot 0, and w
    // becomes 1.
    const auto first = std::min (count, capacity - w);
    std::memcpy (samples.data() + w, source, sizeof (float) * (size_t) first);
    std::memcpy (samples.data(), source + first, sizeof (float) * (size_t) (count - first));
    writeIndex.store ((w + count) % capacity, std::memory_order_release);

    if (count < numSamples)
    {
        droppedSamples.fetch_add (numSamples - count, std::memory_order_relaxed);
        dropEvents.fetch_add (1, std::memory_order_relaxed);
    }

    return count;
}

int TunerFifo::pop (float* destination, int maxSamples) noexcept
{
    if (destination == nullptr || maxSamples <= 0)
        return 0;

    // Acquire makes the samples written before this index visible to the copies below.
    const auto w = writeIndex.load (std::memory_order_acquire);
    const auto r = readIndex.load (std::memory_order_relaxed);
    const auto queued = w >= r ? w - r : w + capacity - r;
    const auto count = std::min (queued, maxSamples);

    const auto first = std::min (count, capacity - r);
    std::memcpy (destination, samples.data() + r, sizeof (float) * (size_t) first);
    std::memcpy (destination + first, samples.data(), sizeof (float) * (size_t) (count - first));
    readIndex.store ((r + count) % capacity, std::memory_order_release);

    return count;
}

void TunerFifo::resetDropCounters() noexcept
{
    droppedSamples.store (0, std::memory_order_relaxed);
    dropEvents.store (0, std::memory_order_relaxed);
}
