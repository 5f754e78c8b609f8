/*
 * Exercises TunerEngine as a real thread between a sample queue and a mutex-guarded reading. The
 * rig plays the audio side: it pushes samples into the TunerFifo, the engine's thread drains and
 * analyses them, and the tests poll the published reading. Covered are the lifecycle with repeated
 * starts and stops, settings changed while running, and a queue that overflows while nobody reads.
 * Time limits are generous because thread scheduling varies between machines.
 */
#include "engine/TunerEngine.h"
#include "engine/TunerFifo.h"
#include "engine/TunerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** The processor's side of the tuner: queue, mutex, reading and the engine. */
struct TunerRig
{
    // Sizes the queue for 0.45 s of audio, 21600 samples at 48 kHz.
    explicit TunerRig (double rate)
        : fifo ((int) std::lround (rate * 0.45)),
          engine (std::make_unique<TunerEngine> (fifo, mutex, reading))
    {
        engine->prepare (rate);
    }

    // Returns a copy made under the lock, since the engine's thread may publish a new reading at
    // the same moment.
    TunerReading read()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return reading;
    }

    /** Pushes like an audio callback would, but waits for room so nothing is dropped. */
    void feed (const std::vector<float>& signal, int block = 480)
    {
        // Advances by what the queue accepted, so the rest of a partly taken block is offered
        // again. The engine must be running for signals longer than the queue, or the loop never
        // ends.
        for (size_t position = 0; position < signal.size();)
        {
            const auto count = (int) std::min<size_t> ((size_t) block, signal.size() - position);
            position += (size_t) fifo.push (signal.data() + position, count);

            if (fifo.getNumQueued() > fifo.getCapacity() / 2)
                juce::Thread::sleep (1);
        }
    }

    /** Polls until the reading satisfies the test or ten seconds pass (a loaded machine). */
    template <typename Predicate>
    TunerReading waitFor (Predicate&& done)
    {
        // On a timeout the last reading is returned all the same, so callers have to check the
        // result again.
        const auto start = Clock::now();
        auto r = read();

        while (! done (r) && millisecondsSince (start) < 10000.0)
        {
            juce::Thread::sleep (2);
            r = read();
        }

        return r;
    }

    // The engine is declared last, so it is built after the queue, mutex and reading it works on
    // and destroyed before them, which ends its thread while they still exist.
    TunerFifo fifo;
    std::mutex mutex;
    TunerReading reading;
    std::unique_ptr<TunerEngine> engine;
};

TEST (TunerEngine, ThreadIsNamedAndStartsStopped)
{
    TunerRig rig (48000.0);
    EXPECT_EQ (rig.engine->getThreadName(), juce::String ("TunerEngine"));
    EXPECT_FALSE (rig.engine->isThreadRunning());
    EXPECT_TRUE (rig.engine->isFastMode());
    EXPECT_EQ (rig.engine->getReferenceA4(), 440.0f);
}

TEST (TunerEngine, PublishesLockedReadingsAndTakesReferenceAndModeWhileRunning)
{
    constexpr double rate = 96000.0;
    TunerRig rig (rate);
    rig.engine->startThread();

    const auto before = juce::Time::getMillisecondCounterHiRes() * 0.001;
    rig.feed (tunertest::sine (rate, 110.0, 1.0));
    // Waiting for an empty queue as well keeps samples of this tone from being mixed into the
    // second half of the test.
    auto r = rig.waitFor ([&] (const TunerReading& x) { return x.valid && rig.fifo.getNumQueued() == 0; });

    EXPECT_TRUE (r.valid);
    EXPECT_EQ (r.midiNote, 45);
    EXPECT_NEAR (r.cents, 0.0f, 1.0f);
    EXPECT_GE (r.timestamp, before);
    EXPECT_LE (r.timestamp, juce::Time::getMillisecondCounterHiRes() * 0.001);

    rig.engine->setReferenceA4 (432.0f);
    rig.engine->setFastMode (false);
    // Fresh samples are needed for the new settings to show in a reading. A2 is 108 Hz when A4 is
    // 432, so 110 Hz now reads about 31.77 cents.
    rig.feed (tunertest::sine (rate, 110.0, 1.5));
    const auto against432 = 1200.0 * std::log2 (110.0 / 108.0);
    // Waits for the cents value and not just for validity, because a valid reading against 440 Hz
    // may still be in place.
    r = rig.waitFor ([&] (const TunerReading& x) { return x.valid && std::abs (x.cents - against432) <= 1.0; });

    EXPECT_TRUE (r.valid);
    EXPECT_EQ (r.midiNote, 45);
    EXPECT_NEAR (r.cents, against432, 1.0);

    EXPECT_TRUE (rig.engine->stopThread (TunerEngine::stopTimeoutMs));
}

TEST (TunerEngine, ReferenceIsClampedToItsRange)
{
    TunerRig rig (44100.0);

    for (const auto& [requested, expected] : { std::pair { 500.0f, 470.0f }, std::pair { 100.0f, 390.0f },
                                               std::pair { 445.0f, 445.0f } })
    {
        rig.engine->setReferenceA4 (requested);
        EXPECT_EQ (rig.engine->getReferenceA4(), expected);
    }

    // NaN is ignored and the last value stays. The expected 445 comes from the final pair of the
    // loop above, so the order of those pairs matters.
    rig.engine->setReferenceA4 (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (rig.engine->getReferenceA4(), 445.0f);
}

TEST (TunerEngine, HundredStartStopCyclesEachStopWellWithinTheTimeout)
{
    TunerRig rig (48000.0);
    const auto tone = tunertest::sine (48000.0, 110.0, 0.05);
    double slowest = 0.0;

    // Each cycle gives the thread 2400 samples of work. Only every third one sleeps before
    // stopping, so the stop meets the thread both right after its start and further into its run.
    for (int cycle = 0; cycle < 100; ++cycle)
    {
        rig.engine->resetTracking();
        ASSERT_TRUE (rig.engine->startThread());
        rig.fifo.push (tone.data(), (int) tone.size());

        if (cycle % 3 == 0)
            juce::Thread::sleep (1);

        // The processor's stop sequence.
        const auto start = Clock::now();
        // Sets the exit flag before waking the thread; woken first, it could find the flag clear
        // and go back to waiting.
        rig.engine->signalThreadShouldExit();
        rig.engine->notify();
        ASSERT_TRUE (rig.engine->stopThread (TunerEngine::stopTimeoutMs));
        slowest = std::max (slowest, millisecondsSince (start));
        ASSERT_FALSE (rig.engine->isThreadRunning());
    }

    EXPECT_LT (slowest, 1000.0);
}

TEST (TunerEngine, DestroyingARunningEngineStopsItsThread)
{
    TunerRig rig (48000.0);
    rig.engine->startThread();
    juce::Thread::sleep (5);

    const auto start = Clock::now();
    // Destroys the engine while the rest of the rig lives on, so its destructor alone has to end
    // the running thread.
    rig.engine.reset();
    EXPECT_LT (millisecondsSince (start), 1000.0);
}

TEST (TunerEngine, FullQueueDropsAndCountsWithoutBlockingThenRecovers)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    TunerRig rig (rate);
    const auto tone = tunertest::sine (rate, 110.0, 2.0);

    // The reader is stopped: the writer fills the queue, then every further block is dropped
    // whole and counted, and no push ever waits for room.
    const auto capacity = rig.fifo.getCapacity();
    std::int64_t expectedDropped = 0, expectedEvents = 0;
    int queued = 0;
    double slowestPush = 0.0;

    for (int b = 0; b < 100; ++b)
    {
        const auto start = Clock::now();
        const auto taken = rig.fifo.push (tone.data() + (size_t) (b * block), block);
        slowestPush = std::max (slowestPush, millisecondsSince (start));

        // One slot of the queue stays free, so it holds capacity - 1 samples. With a capacity of
        // 21600, 42 blocks fit whole, the next takes 95 samples and drops 417, and the remaining
        // 57 are dropped entirely, which makes 58 drop events.
        EXPECT_EQ (taken, std::min (block, capacity - 1 - queued));
        queued += taken;

        if (taken < block)
        {
            expectedDropped += block - taken;
            ++expectedEvents;
        }
    }

    EXPECT_EQ (queued, capacity - 1);
    EXPECT_EQ (rig.fifo.getDroppedSamples(), expectedDropped);
    EXPECT_EQ (rig.fifo.getDropEvents(), expectedEvents);
    EXPECT_GT (expectedEvents, 50);
    EXPECT_LT (slowestPush, 50.0);

    // Starting the reader drains the backlog; the feed then flows without drops and the
    // queued tone is read.
    rig.fifo.resetDropCounters();
    rig.engine->startThread();
    const auto r = rig.waitFor ([&] (const TunerReading& x) { return x.valid && rig.fifo.getNumQueued() < block; });

    EXPECT_LT (rig.fifo.getNumQueued(), block);
    EXPECT_TRUE (r.valid);
    EXPECT_EQ (r.midiNote, 45);

    EXPECT_EQ (rig.fifo.push (tone.data(), block), block);
    EXPECT_EQ (rig.fifo.getDroppedSamples(), 0);
    rig.engine->stopThread (TunerEngine::stopTimeoutMs);
}

TEST (TunerEngine, PrepareClearsTheQueueDropCounters)
{
    TunerRig rig (44100.0);
    const std::vector<float> samples ((size_t) rig.fifo.getCapacity() + 10, 0.1f);
    rig.fifo.push (samples.data(), (int) samples.size());
    // The queue takes capacity - 1 of the capacity + 10 samples, which leaves 11 dropped.
    ASSERT_EQ (rig.fifo.getDroppedSamples(), 11);

    rig.engine->prepare (44100.0);
    EXPECT_EQ (rig.fifo.getDroppedSamples(), 0);
    EXPECT_EQ (rig.fifo.getDropEvents(), 0);
}

} // namespace
