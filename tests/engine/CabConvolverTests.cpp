/*
 * Tests the cabinet convolver as a hand-over between the side that selects and builds and the side
 * that plays. A new selection or a newly published user list only marks a rebuild as needed;
 * rebuild or loadInitial builds an engine, and process adopts it at a later block and crossfades.
 * Many tests use single impulses as responses, so the output is the input times a known gain and a
 * swap shows as a change of sign. The rest cover the retire ring, a run on two threads, and levels
 * across cabinets and sample rates.
 */
#include "CabTestSupport.h"
#include "engine/CabConvolver.h"
#include "engine/FactoryCabs.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace
{
using AmpCore::CabConvolver;
using cabtest::impulse;
using cabtest::normalisedGain;

constexpr double testRate = 48000.0;
constexpr int blockSize = 64;
constexpr int fadeInSamples = 2400;   // 50 ms at 48 kHz

juce::dsp::ProcessSpec monoSpec (double rate = testRate, int block = blockSize)
{
    return { rate, (juce::uint32) block, 1 };
}

/** A prepared convolver on a user list of the given responses. */
struct CabConvolverFixture : public ::testing::Test
{
    // Publishes the list, prepares and selects before loadInitial builds the first engine, so
    // nothing is left to rebuild. A userIndex of 0 leaves the user list unused and plays factory
    // cabinet 1.
    void start (const std::vector<std::vector<float>>& responses, int userIndex, int block = blockSize)
    {
        cabtest::publish (slot, responses, testRate);
        convolver.setUserIRList (&slot);
        convolver.prepare (monoSpec (testRate, block));
        convolver.setUserIR (userIndex);
        convolver.loadInitial (1);
    }

    /** Processes `total` samples of a constant in blocks, returns the output. */
    std::vector<float> run (int total, float value = 1.0f, int block = blockSize)
    {
        std::vector<float> out;
        std::vector<float> buffer ((size_t) block);

        for (int done = 0; done < total; done += block)
        {
            const auto n = std::min (block, total - done);
            // process works in place, so the buffer holds the previous output and needs filling
            // again for every block.
            std::fill (buffer.begin(), buffer.end(), value);
            convolver.process (buffer.data(), n);
            out.insert (out.end(), buffer.begin(), buffer.begin() + n);
        }

        return out;
    }

    // Declared before the convolver, so it is destroyed after it; the convolver keeps a pointer to
    // the slot.
    AmpCore::UserIRBank::ListSlot slot;
    CabConvolver convolver;
};

//==============================================================================
struct CrossfadeCase { double rate; int expectedLength; };

class CabConvolverCrossfadeLength : public ::testing::TestWithParam<CrossfadeCase> {};

TEST_P (CabConvolverCrossfadeLength, IsFiveMillisecondsClampedToThreeToTen)
{
    CabConvolver convolver;
    convolver.prepare (monoSpec (GetParam().rate));
    EXPECT_EQ (convolver.getCrossfadeLength(), GetParam().expectedLength);
}

// At 44.1 kHz 5 ms is 220.5 samples, so the expected 221 also fixes the rounding.
INSTANTIATE_TEST_SUITE_P (Rates, CabConvolverCrossfadeLength, ::testing::Values (
    CrossfadeCase { 8000.0, 40 },
    CrossfadeCase { 44100.0, 221 },
    CrossfadeCase { 48000.0, 240 },
    CrossfadeCase { 192000.0, 960 }));

TEST_F (CabConvolverFixture, SwapFollowsTheRaisedCosineOverTheCrossfadeLength)
{
    start ({ impulse (1.0f), impulse (-1.0f) }, 1);
    // Runs 3040 samples, past the 2400 of the initial fade-in, so that only the crossfade shapes
    // what is measured.
    run (fadeInSamples + 10 * blockSize);

    convolver.setUserIR (2);
    convolver.rebuild();
    const auto out = run (400);   // adopted at the first block
    const auto length = convolver.getCrossfadeLength();

    for (int k = 0; k < 400; ++k)
    {
        // w is the new engine's share. The gains are +g and -g, so the mix is g(1 - 2w): +g at k =
        // 0, zero at 120 and -g from 240 on.
        const auto w = k < length ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * k / length) : 1.0;
        ASSERT_NEAR (out[(size_t) k], normalisedGain * (1.0 - 2.0 * w), 1.0e-5) << "sample " << k;
    }
}

TEST_F (CabConvolverFixture, InitialLoadFadesInOverFiftyMilliseconds)
{
    start ({ impulse() }, 1);
    const auto out = run (fadeInSamples + 200);

    for (int i = 0; i < fadeInSamples; i += 100)
        EXPECT_NEAR (out[(size_t) i], normalisedGain * (float) i / fadeInSamples, 1.0e-5) << "sample " << i;

    // Fixes the end of the ramp to the sample: number 2399 is still below full level and number
    // 2400 has reached it.
    EXPECT_LT (out[fadeInSamples - 1], normalisedGain);
    EXPECT_NEAR (out[fadeInSamples], normalisedGain, 1.0e-6);
    EXPECT_NEAR (out.back(), normalisedGain, 1.0e-6);
}

TEST_F (CabConvolverFixture, SwapDuringTheFadeInKeepsFading)
{
    start ({ impulse (1.0f), impulse (1.0f) }, 1);
    // The swap comes 640 samples into the 2400 of the fade-in. Both responses are equal, so any
    // step in the output comes from the gain.
    run (10 * blockSize);
    convolver.setUserIR (2);
    convolver.rebuild();
    const auto out = run (fadeInSamples);

    // Allows at most twice the fade's own step per sample, enough for rounding but not for a jump
    // to full level.
    for (size_t i = 1; i < out.size(); ++i)
        ASSERT_LE (out[i] - out[i - 1], 2.0f * normalisedGain / fadeInSamples) << "sample " << i;
}

// An engine that picked its response up late would play the framework's unit impulse at
// full level first.
TEST_F (CabConvolverFixture, NewEnginesPlayTheirResponseFromTheFirstBlock)
{
    start ({ impulse (1.0f), impulse (1.0f) }, 1);
    auto peak = 0.0f;

    for (int round = 0; round < 6; ++round)
    {
        for (auto y : run (fadeInSamples))
            peak = std::max (peak, std::abs (y));

        // Round 0 selects the response already playing and builds nothing new; the later rounds
        // alternate between 2 and 1.
        convolver.setUserIR (round % 2 + 1);
        convolver.rebuild();
    }

    EXPECT_LE (peak, normalisedGain + 1.0e-6f);
    EXPECT_GT (peak, 0.99f * normalisedGain);
}

TEST_F (CabConvolverFixture, ProcessDoesNotAllocateThroughSwaps)
{
    start ({ impulse (1.0f), std::vector<float> (3000, 0.01f) }, 1, 512);
    std::vector<float> buffer (512, 0.5f);

    for (int round = 0; round < 8; ++round)
    {
        convolver.setUserIR (round % 2 + 1);
        convolver.rebuild();
        // In round 0 the pending engine is the one loadInitial left, since no block has run yet;
        // later rounds get theirs from rebuild.
        ASSERT_TRUE (convolver.hasPendingEngine());

        const testsupport::ScopedAllocationCount count;

        // 20 blocks of 512 are 10240 samples, so adoption, the fade and the end of the old engine
        // all fall inside the count.
        for (int i = 0; i < 20; ++i)
            convolver.process (buffer.data(), (int) buffer.size());

        EXPECT_EQ (count.allocations(), 0);
        EXPECT_FALSE (convolver.hasPendingEngine());
    }
}

//==============================================================================
TEST_F (CabConvolverFixture, QuickSelectionChangesBuildOnlyTheLast)
{
    start ({ impulse (1.0f), impulse (1.0f), impulse (-1.0f) }, 1);
    run (fadeInSamples);
    const auto built = convolver.getEnginesBuilt();

    // Selecting only records the choice, so response 2 is overwritten before anything is built for
    // it and the count rises by one.
    convolver.setUserIR (2);
    convolver.setUserIR (3);
    EXPECT_TRUE (convolver.needsRebuild());
    convolver.rebuild();
    EXPECT_EQ (convolver.getEnginesBuilt(), built + 1);
    EXPECT_FALSE (convolver.needsRebuild());
    EXPECT_NEAR (run (1000).back(), -normalisedGain, 1.0e-6);
}

TEST_F (CabConvolverFixture, APendingEngineReplacedBeforeAdoptionEndsOnTheNewestSelection)
{
    start ({ impulse (1.0f), impulse (1.0f), impulse (-1.0f) }, 1);
    run (fadeInSamples);
    const auto built = convolver.getEnginesBuilt();

    convolver.setUserIR (2);
    convolver.rebuild();
    convolver.setUserIR (3);
    convolver.rebuild();   // the first engine has not been adopted yet
    // Both engines were built although the first never played; replacing it must leave the newest
    // selection pending.
    EXPECT_EQ (convolver.getEnginesBuilt(), built + 2);
    EXPECT_FALSE (convolver.needsRebuild());

    convolver.rebuild();   // nothing new to build
    EXPECT_EQ (convolver.getEnginesBuilt(), built + 2);
    EXPECT_NEAR (run (2000).back(), -normalisedGain, 1.0e-6);
    EXPECT_FALSE (convolver.hasPendingEngine());
}

TEST_F (CabConvolverFixture, ASelectionBackToThePlayingOneBeforeAdoptionDropsThePendingEngine)
{
    start ({ impulse() }, 0);
    ASSERT_GE (getFactoryCabs().size(), 2u);
    run (fadeInSamples);
    const auto built = convolver.getEnginesBuilt();

    convolver.setFactoryIndex (2);
    convolver.rebuild();
    convolver.setFactoryIndex (1);
    convolver.rebuild();
    // Only cabinet 2 was built. Cabinet 1 was still playing, so going back to it drops the pending
    // engine and builds nothing.
    EXPECT_EQ (convolver.getEnginesBuilt(), built + 1);
    EXPECT_FALSE (convolver.hasPendingEngine());
    EXPECT_FALSE (convolver.needsRebuild());

    // Adopted in between: the one playing before is built again.
    convolver.setFactoryIndex (2);
    convolver.rebuild();
    // One block is enough for cabinet 2 to be adopted. Cabinet 1 is then no longer the current
    // engine, so choosing it again costs a build: one, plus one for 2 and one for 1 makes three.
    run (blockSize);
    convolver.setFactoryIndex (1);
    convolver.rebuild();
    EXPECT_EQ (convolver.getEnginesBuilt(), built + 3);
    EXPECT_TRUE (convolver.hasPendingEngine());
    EXPECT_FALSE (convolver.needsRebuild());
}

TEST_F (CabConvolverFixture, FactoryIndexChangesAreRebuiltAndRepeatsAreNot)
{
    start ({ impulse() }, 0);
    ASSERT_GE (getFactoryCabs().size(), 2u);
    EXPECT_FALSE (convolver.needsRebuild());

    convolver.setFactoryIndex (2);
    EXPECT_TRUE (convolver.needsRebuild());
    convolver.rebuild();
    EXPECT_FALSE (convolver.needsRebuild());

    const auto built = convolver.getEnginesBuilt();
    convolver.setFactoryIndex (2);
    convolver.rebuild();
    // No rebuild follows this call, so the count below stays the same even where the clamped index
    // differs from 2.
    convolver.setFactoryIndex (1000);   // clamped to the catalogue
    EXPECT_EQ (convolver.getFactoryIndex(), (int) getFactoryCabs().size());
    EXPECT_EQ (convolver.getEnginesBuilt(), built);
}

TEST_F (CabConvolverFixture, UserIndexBeyondTheListKeepsTheResponseUntilANewListHasIt)
{
    start ({ impulse (1.0f) }, 1);
    run (fadeInSamples);
    // The index is remembered although the list has only one entry. Until a list contains it there
    // is nothing to build, and the old response plays on.
    convolver.setUserIR (2);
    EXPECT_FALSE (convolver.needsRebuild());
    convolver.rebuild();
    EXPECT_FALSE (convolver.hasPendingEngine());
    EXPECT_NEAR (run (blockSize).back(), normalisedGain, 1.0e-6);

    // The longer list makes the remembered index valid without another setUserIR call.
    cabtest::publish (slot, { impulse (1.0f), impulse (-1.0f) }, testRate);
    EXPECT_TRUE (convolver.needsRebuild());
    convolver.rebuild();
    EXPECT_NEAR (run (1000).back(), -normalisedGain, 1.0e-6);
}

TEST_F (CabConvolverFixture, ANewListRebuildsTheSameIndex)
{
    start ({ impulse (1.0f) }, 1);
    run (fadeInSamples);
    // The index stays 1 but the data behind it changes, so the convolver must compare the list as
    // well as the number.
    cabtest::publish (slot, { impulse (-1.0f) }, testRate);
    EXPECT_TRUE (convolver.needsRebuild());
    convolver.rebuild();
    EXPECT_NEAR (run (1000).back(), -normalisedGain, 1.0e-6);
}

TEST_F (CabConvolverFixture, ClearingTheUserResponseReturnsToTheFactoryCabinet)
{
    start ({ impulse (1.0f) }, 1);
    run (fadeInSamples);
    convolver.clearUserIR();
    EXPECT_TRUE (convolver.needsRebuild());
    convolver.rebuild();
    EXPECT_FALSE (convolver.needsRebuild());
    run (1000);
    EXPECT_EQ (convolver.getUserIRIndex(), 0);
}

TEST_F (CabConvolverFixture, ResetSilencesUntilTheNextLoadWhichFadesInAgain)
{
    start ({ impulse() }, 1);
    run (fadeInSamples);
    convolver.reset();
    EXPECT_FALSE (convolver.isPlaying());

    // Exact zeros, not merely quiet output: after a reset nothing is playing until loadInitial is
    // called again.
    for (auto y : run (1000))
        ASSERT_EQ (y, 0.0f);

    convolver.loadInitial (1);
    const auto out = run (fadeInSamples + 100);
    // Half way through the linear fade the level is half, which shows that the second load starts
    // its fade from zero.
    EXPECT_NEAR (out[fadeInSamples / 2], 0.5f * normalisedGain, 1.0e-5);
    EXPECT_NEAR (out.back(), normalisedGain, 1.0e-6);
}

// The output must not depend on how the host cuts its blocks or on the engine chosen for them:
// a long response at a small maximum runs on a two-stage engine, a large maximum is fed to
// the engines in partitions, and blocks need not fill either.
TEST (CabConvolver, LongResponsesSoundTheSameWhateverTheBlocks)
{
    std::minstd_rand random (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> response (30000), input (16384);

    for (size_t i = 0; i < response.size(); ++i)
        response[i] = dist (random) * std::exp (-(float) i / 6000.0f);

    for (auto& x : input)
        x = dist (random);

    AmpCore::UserIRBank::ListSlot slot;
    cabtest::publish (slot, { response }, testRate);

    struct Blocks { int prepared, block; };
    std::vector<float> reference;

    // The first entry becomes the reference for the others. Blocks of 1000 and of 37 do not divide
    // 16384, so their last calls are shorter still.
    for (const auto& blocks : { Blocks { 4096, 4096 }, Blocks { 64, 64 }, Blocks { 4096, 64 }, Blocks { 4096, 1000 },
                                Blocks { 300, 300 }, Blocks { 2048, 37 } })
    {
        SCOPED_TRACE ("block " + juce::String (blocks.block) + " of " + juce::String (blocks.prepared));
        CabConvolver convolver;
        convolver.setUserIRList (&slot);
        convolver.prepare (monoSpec (testRate, blocks.prepared));
        convolver.setUserIR (1);
        convolver.loadInitial (1);

        // Each run starts with a new convolver and so has the same fade-in, which allows the
        // comparison to begin at sample 0.
        auto out = input;

        for (size_t done = 0; done < out.size(); done += (size_t) blocks.block)
            convolver.process (out.data() + done, (int) std::min ((size_t) blocks.block, out.size() - done));

        if (reference.empty())
        {
            reference = out;
            continue;
        }

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (out[i], reference[i], 1.0e-4f) << "sample " << i;
    }
}

TEST (CabConvolver, AnUnusableSpecStaysSilentAndBuildsNothing)
{
    // Each spec breaks one condition: a zero rate, a zero block size, an infinite rate and a
    // second channel.
    for (const auto& processSpec : { juce::dsp::ProcessSpec { 0.0, 64, 1 }, juce::dsp::ProcessSpec { 48000.0, 0, 1 },
                              juce::dsp::ProcessSpec { std::numeric_limits<double>::infinity(), 64, 1 },
                              juce::dsp::ProcessSpec { 48000.0, 64, 2 } })
    {
        SCOPED_TRACE (juce::String (processSpec.sampleRate) + " Hz, block " + juce::String (processSpec.maximumBlockSize) + ", "
                      + juce::String (processSpec.numChannels) + " channels");
        CabConvolver convolver;
        convolver.prepare (processSpec);
        EXPECT_FALSE (convolver.isReady());
        // Both calls must do nothing without a usable spec; the count of engines built shows it.
        convolver.loadInitial (1);
        convolver.rebuild();
        EXPECT_EQ (convolver.getEnginesBuilt(), 0);

        std::vector<float> buffer (64, 1.0f);
        convolver.process (buffer.data(), 64);
        // The input was 1, so a zero here means that the block was cleared and not just passed
        // over.
        EXPECT_EQ (buffer[10], 0.0f);
    }
}

TEST_F (CabConvolverFixture, AStereoContextIsSilenced)
{
    start ({ impulse() }, 1);
    juce::AudioBuffer<float> stereo (2, blockSize);
    // A new AudioBuffer does not initialise its samples, so it is zeroed before each channel gets
    // its impulse.
    stereo.applyGain (0.0f);
    stereo.setSample (0, 3, 1.0f);
    stereo.setSample (1, 3, 1.0f);
    juce::dsp::AudioBlock<float> block (stereo);
    convolver.process (juce::dsp::ProcessContextReplacing<float> (block));
    EXPECT_EQ (stereo.getMagnitude (0, blockSize), 0.0f);
}

//==============================================================================
struct CountedItem
{
    explicit CountedItem (int& liveCount) : live (liveCount) { ++live; }
    ~CountedItem() { --live; }
    int& live;
};

TEST (CabConvolverRetireRing, AFullRingCountsDropsAndNeverFreesThem)
{
    int live = 0;
    std::vector<std::unique_ptr<CountedItem>> abandoned;

    {
        CabConvolver::RetireRing<CountedItem> ring;

        for (int i = 0; i < 300; ++i)
        {
            auto* item = new CountedItem (live);
            abandoned.emplace_back (item);   // owned here too, so what the ring drops is freed below
            ring.retire (item);
        }

        // One slot stays free, so the ring stores size - 1 items and counts the rest as drops. All
        // 300 are still alive, so a drop is not a deletion.
        EXPECT_EQ (ring.getDrops(), 300 - (CabConvolver::RetireRing<CountedItem>::size - 1));
        EXPECT_EQ (live, 300);

        // The ring frees only what it stored: release those from the test's ownership first.
        for (int i = 0; i < CabConvolver::RetireRing<CountedItem>::size - 1; ++i)
            abandoned[(size_t) i].release();

        // After the release above, the ring is the only owner of what it stored, so draining frees
        // each item once. The 45 dropped ones remain with abandoned.
        ring.drain();
        EXPECT_EQ (live, 300 - (CabConvolver::RetireRing<CountedItem>::size - 1));

        // This item belongs to the ring alone. The final count of zero therefore also needs the
        // ring's destructor to free what it still holds.
        ring.retire (new CountedItem (live));   // room again after the drain
        EXPECT_EQ (ring.getDrops(), 45);
    }

    abandoned.clear();
    EXPECT_EQ (live, 0);
}

//==============================================================================
// Different cabinets must sound different: compare their third-octave band levels.
std::vector<double> bandLevelsDb (const std::vector<float>& response)
{
    constexpr int order = 13;
    juce::dsp::FFT fft (order);
    // The framework's transform needs twice the FFT size as working space. Responses beyond 8192
    // samples are cut off and shorter ones are followed by zeros.
    std::vector<float> data ((size_t) 2 << order, 0.0f);
    std::copy_n (response.begin(), std::min (response.size(), (size_t) 1 << order), data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data());

    std::vector<double> levels;

    for (double low = 80.0; low < 12000.0; low *= std::pow (2.0, 1.0 / 3.0))
    {
        // A tiny start value keeps the logarithm finite for a band without energy, which then
        // reads -200 dB.
        double energy = 1.0e-20;

        // Bins are about 5.9 Hz apart. The first band, 80 to 100.8 Hz, covers bins 13 to 16.
        for (int bin = (int) (low * (1 << order) / testRate); bin < (int) (low * 1.26 * (1 << order) / testRate); ++bin)
            energy += (double) data[(size_t) bin] * data[(size_t) bin];

        levels.push_back (10.0 * std::log10 (energy));
    }

    return levels;
}

TEST (CabConvolverFactory, EveryCabinetHasItsOwnMagnitudeResponse)
{
    const auto numCabs = (int) getFactoryCabs().size();
    ASSERT_GE (numCabs, 2);
    std::vector<std::vector<double>> levels;

    for (int index = 1; index <= numCabs; ++index)
    {
        CabConvolver convolver;
        convolver.prepare (monoSpec (testRate, 1024));
        convolver.loadInitial (index);

        std::vector<float> response;
        std::vector<float> buffer (1024);

        for (int block = 0; block < 12; ++block)
        {
            std::fill (buffer.begin(), buffer.end(), 0.0f);
            // Block 3 starts at sample 3072, after the 2400 of the fade-in, so the impulse plays
            // at full level and the nine blocks from here on hold the response.
            buffer[0] = block == 3 ? 1.0f : 0.0f;   // after the fade-in
            convolver.process (buffer.data(), 1024);

            if (block >= 3)
                response.insert (response.end(), buffer.begin(), buffer.end());
        }

        levels.push_back (bandLevelsDb (response));
    }

    for (int a = 0; a < numCabs; ++a)
    {
        for (int b = a + 1; b < numCabs; ++b)
        {
            auto largest = 0.0;

            // One band that differs by more than 1 dB is enough to tell two cabinets apart.
            for (size_t band = 0; band < levels[(size_t) a].size(); ++band)
                largest = std::max (largest, std::abs (levels[(size_t) a][band] - levels[(size_t) b][band]));

            EXPECT_GT (largest, 1.0) << "cabinets " << a + 1 << " and " << b + 1;
        }
    }
}

//==============================================================================
// The audio thread processes while the message thread keeps selecting cabinets and publishing
// new user lists. The audio thread must never allocate, the output must stay clean, and nothing
// may be dropped from the retire rings.
TEST (CabConvolverStress, SwapsUnderLoadAreCleanAndAllocationFree)
{
    AmpCore::UserIRBank::ListSlot slot;
    cabtest::publish (slot, { impulse (1.0f), impulse (-1.0f) }, testRate);

    CabConvolver convolver;
    convolver.setUserIRList (&slot);
    convolver.prepare (monoSpec (testRate, 32));
    convolver.loadInitial (1);

    std::atomic<bool> stop { false };
    std::atomic<std::int64_t> audioAllocations { 0 };
    std::atomic<int> badSamples { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        std::vector<float> buffer (32);
        std::minstd_rand random (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        // Created on the audio thread and after its buffer, so that it counts the processing loop;
        // the other thread allocates all the time while it builds.
        const testsupport::ScopedAllocationCount count;

        while (! stop.load())
        {
            for (auto& x : buffer)
                x = noise (random);

            convolver.process (buffer.data(), 32);

            for (auto y : buffer)
                if (! std::isfinite (y) || std::abs (y) > 20.0f)
                    badSamples.fetch_add (1);

            blocks.fetch_add (1);
        }

        audioAllocations = count.allocations();
    });

    const auto numCabs = (int) getFactoryCabs().size();
    std::minstd_rand random (11);
    int swaps = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    // Factory builds cost a few milliseconds each, user builds a fraction of one.
    while (swaps < 3000 && juce::Time::getMillisecondCounterHiRes() - start < 2000.0)
    {
        // Of 16 draws on average one picks a factory cabinet, three publish a new list and twelve
        // select a user response. The factory case also clears the user index, which would
        // otherwise stay in charge.
        switch (random() % 16)
        {
            case 0:  convolver.setFactoryIndex (1 + (int) (random() % (unsigned) numCabs)); convolver.clearUserIR(); break;
            case 1:  cabtest::publish (slot, { impulse (-1.0f), std::vector<float> (200, 0.01f) }, 44100.0); break;
            case 2:
            case 3:  cabtest::publish (slot, { impulse (1.0f), std::vector<float> (300, -0.01f) }, testRate); break;
            default: convolver.setUserIR (1 + (int) (random() % 2)); break;
        }

        const auto before = convolver.getEnginesBuilt();
        convolver.rebuild();
        // Adds engines really built, since a selection that is already current makes rebuild do
        // nothing.
        swaps += convolver.getEnginesBuilt() - before;
    }

    stop = true;
    // Joining first means that no block is running when the retired objects are released and that
    // the audio thread's count has been stored.
    audio.join();
    convolver.releaseRetired();

    EXPECT_GT (swaps, 100);   // 3000 in about 1.3 s in a Release build; far fewer under a sanitizer
    EXPECT_GT (blocks.load(), 1000);
    EXPECT_EQ (audioAllocations.load(), 0);
    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_EQ (convolver.getEngineRingDrops() + convolver.getHolderRingDrops(), 0);
}

} // namespace

//==============================================================================
// A response keeps its level at every processing rate (within the resampler's own colour), and
// at its own rate plays as the framework's own normalisation would.
namespace
{
struct DecodedCab
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
};

DecodedCab decodeFactoryCab (int index)
{
    // The index counts from 1 as in the convolver's own interface, hence the subtraction.
    const auto& cab = getFactoryCabs()[(size_t) index - 1];
    // The stream reads the cabinet's bytes in place without copying them. The reader owns the
    // stream, and passing true also deletes it should no reader be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (cab.data, cab.size, false), true));
    DecodedCab decoded;
    decoded.samples.setSize (1, (int) reader->lengthInSamples);
    reader->read (&decoded.samples, 0, decoded.samples.getNumSamples(), 0, true, false);
    decoded.rate = reader->sampleRate;
    return decoded;
}

/** Tones from 100 Hz to 4 kHz: the same spectrum at every rate. */
std::vector<float> bandLimitedInput (double rate)
{
    // Half a second at any rate. The highest tone, 4 kHz, lies far below half of even the lowest
    // rate used, so no rate loses part of the signal.
    std::vector<float> input ((size_t) std::lround (rate * 0.5));

    for (size_t i = 0; i < input.size(); ++i)
        for (double hz : { 100.0, 220.0, 470.0, 1000.0, 2150.0, 4000.0 })
            input[i] += (float) (0.1 * std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate + hz));

    return input;
}

/** RMS in dB of the second half of the convolver's output, after the fade-in and the response. */
double outputLevelDb (CabConvolver& convolver, std::vector<float> signal, int block)
{
    for (size_t done = 0; done < signal.size(); done += (size_t) block)
        convolver.process (signal.data() + done, (int) std::min ((size_t) block, signal.size() - done));

    double energy = 0.0;

    for (size_t i = signal.size() / 2; i < signal.size(); ++i)
        energy += (double) signal[i] * signal[i];

    return 10.0 * std::log10 (energy / (double) (signal.size() - signal.size() / 2));
}

/** The factory cabinets recorded at 44.1 kHz and at 48 kHz, and one of each as a user response. */
std::vector<int> cabsOfEachRate()
{
    std::vector<int> found;
    std::vector<double> rates;

    for (int index = 1; index <= (int) getFactoryCabs().size(); ++index)
    {
        const auto rate = decodeFactoryCab (index).rate;

        // Keeps only the first cabinet found at each distinct rate; the returned indices count
        // from 1.
        if (std::find (rates.begin(), rates.end(), rate) == rates.end())
        {
            rates.push_back (rate);
            found.push_back (index);
        }
    }

    return found;
}
} // namespace

TEST (CabConvolverLevel, EveryResponseKeepsItsLevelAtEveryRate)
{
    const auto indices = cabsOfEachRate();
    // With a single source rate there would be no check of conversion in both directions, so at
    // least two are required.
    ASSERT_GE (indices.size(), 2u);

    for (const auto index : indices)
    {
        const auto cab = decodeFactoryCab (index);
        AmpCore::UserIRBank::ListSlot slot;
        // Publishes the same samples at their own rate, so the factory and the user path are
        // measured on identical data.
        cabtest::publish (slot, { std::vector<float> (cab.samples.getReadPointer (0), cab.samples.getReadPointer (0) + cab.samples.getNumSamples()) },
                          cab.rate);

        for (const auto user : { false, true })
        {
            SCOPED_TRACE ("cabinet " + juce::String (index) + (user ? " as a user response" : ""));
            std::vector<double> levels;

            for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
            {
                CabConvolver convolver;
                convolver.setUserIRList (&slot);
                convolver.prepare (monoSpec (rate, 128));
                // Index 0 turns the user list off, and loadInitial then plays the factory cabinet.
                convolver.setUserIR (user ? 1 : 0);
                convolver.loadInitial (index);
                levels.push_back (outputLevelDb (convolver, bandLimitedInput (rate), 128));
            }

            const auto [low, high] = std::minmax_element (levels.begin(), levels.end());
            // Limits the spread over the five rates to 0.2 dB; the failure message shows both
            // ends.
            EXPECT_LT (*high - *low, 0.2) << "from " << *low << " to " << *high << " dB";
        }
    }
}

TEST (CabConvolverLevel, AtItsOwnRateAResponsePlaysAsTheFrameworkNormalisesIt)
{
    for (const auto index : cabsOfEachRate())
    {
        const auto cab = decodeFactoryCab (index);
        SCOPED_TRACE ("cabinet " + juce::String (index) + " at " + juce::String (cab.rate));
        const auto input = bandLimitedInput (cab.rate);

        CabConvolver convolver;
        convolver.prepare (monoSpec (cab.rate, 128));
        convolver.loadInitial (index);
        auto ours = input;

        for (size_t done = 0; done < ours.size(); done += 128)
            convolver.process (ours.data() + done, (int) std::min ((size_t) 128, ours.size() - done));

        juce::dsp::Convolution framework;
        // The framework takes the response by rvalue, so a copy is passed. Loading before prepare
        // makes sure that the response is in place for the first block.
        framework.loadImpulseResponse (juce::AudioBuffer<float> (cab.samples), cab.rate, juce::dsp::Convolution::Stereo::no,
                                       juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::yes);
        framework.prepare (monoSpec (cab.rate, 128));
        auto theirs = input;

        for (size_t done = 0; done < theirs.size(); done += 128)
        {
            // AudioBlock expects an array of channel pointers, so the address of this single
            // pointer stands for one channel.
            auto* chunk = theirs.data() + done;
            juce::dsp::AudioBlock<float> block (&chunk, 1, std::min ((size_t) 128, theirs.size() - done));
            framework.process (juce::dsp::ProcessContextReplacing<float> (block));
        }

        // After the fade-in: the same samples but for rounding in the transforms.
        for (size_t i = (size_t) cab.rate / 10; i < input.size(); ++i)
            ASSERT_NEAR (ours[i], theirs[i], 1.0e-5f) << "sample " << i;
    }
}
