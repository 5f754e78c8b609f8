/*
 * Pushes number ramps through the FIFO and checks what comes out, so that a lost, doubled or
 * swapped sample shows up as a wrong value. The first three tests use one thread for overflow
 * counts, the wrap and sizes; the last runs a writer and a reader at once, which share the FIFO
 * and an atomic flag.
 */
#include "engine/TunerFifo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

namespace
{
std::vector<float> ramp (int count, float start = 0.0f)
{
    std::vector<float> values ((size_t) count);
    std::iota (values.begin(), values.end(), start);
    return values;
}

TEST (TunerFifo, OverfillQueuesCapacityMinusOneAndCountsTheRestInOneEvent)
{
    TunerFifo fifo (100);
    const auto input = ramp (150);

    // A capacity of 100 holds 99, so 150 - 99 = 51 are dropped. The next push meets a full FIFO
    // and loses its 10, which gives 61 in two events.
    EXPECT_EQ (fifo.push (input.data(), 150), 99);
    EXPECT_EQ (fifo.getNumQueued(), 99);
    EXPECT_EQ (fifo.getDroppedSamples(), 51);
    EXPECT_EQ (fifo.getDropEvents(), 1);

    EXPECT_EQ (fifo.push (input.data(), 10), 0);
    EXPECT_EQ (fifo.getDroppedSamples(), 61);
    EXPECT_EQ (fifo.getDropEvents(), 2);

    fifo.resetDropCounters();
    EXPECT_EQ (fifo.getDroppedSamples(), 0);
    EXPECT_EQ (fifo.getDropEvents(), 0);
    EXPECT_EQ (fifo.getNumQueued(), 99);   // the indices stay
}

TEST (TunerFifo, KeepsOrderAcrossTheWrap)
{
    TunerFifo fifo (16);
    std::vector<float> out (16);
    float next = 0.0f, expected = 0.0f;

    // Twenty rounds move 220 samples through 16 slots; round two already crosses the end, since 11
    // + 11 is over 16.
    for (int round = 0; round < 20; ++round)
    {
        const auto input = ramp (11, next);
        ASSERT_EQ (fifo.push (input.data(), 11), 11);
        next += 11.0f;

        ASSERT_EQ (fifo.pop (out.data(), 16), 11);

        for (int i = 0; i < 11; ++i)
            ASSERT_EQ (out[(size_t) i], expected++);
    }

    EXPECT_EQ (fifo.getDroppedSamples(), 0);
}

TEST (TunerFifo, PreparedSizesFollowTheRate)
{
    EXPECT_EQ (TunerFifo ((int) std::lround (44100.0 * 0.45)).getCapacity(), 19845);
    EXPECT_EQ (TunerFifo ((int) std::lround (48000.0 * 0.45)).getCapacity(), 21600);
}

TEST (TunerFifo, ReaderThreadSeesEverySampleInOrder)
{
    TunerFifo fifo (512);
    constexpr int total = 200000;
    std::atomic<bool> orderOk { true };

    std::thread reader ([&]
    {
        std::vector<float> out (97);
        int received = 0;

        while (received < total)
        {
            const auto n = fifo.pop (out.data(), 97);

            // Floats hold whole numbers up to 2^24 exactly, so values below 200000 compare without
            // a tolerance.
            for (int i = 0; i < n; ++i)
                if (out[(size_t) i] != (float) (received + i))
                    orderOk = false;

            received += n;

            if (n == 0)
                std::this_thread::yield();
        }
    });

    std::vector<float> block (64);
    int sent = 0;

    while (sent < total)
    {
        const auto count = std::min (64, total - sent);

        for (int i = 0; i < count; ++i)
            block[(size_t) i] = (float) (sent + i);

        // A full FIFO takes part of the block. Counting what it took makes the next block start at
        // the first refused sample.
        sent += fifo.push (block.data(), count);

        if (fifo.getNumQueued() > 400)
            std::this_thread::yield();
    }

    reader.join();
    EXPECT_TRUE (orderOk.load());
}
} // namespace
