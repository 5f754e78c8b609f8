/*
 * Checks that the amplifier section keeps its output finite and bounded, allocates nothing while
 * running and leaves the floating-point mode as it found it. The section is prepared for blocks of
 * up to 128 samples, then takes updateFromSettings with a rate, followed by process calls with the
 * same settings. The parameterised test feeds seeded random settings and plucked notes at five
 * rates. The fixture tests send tones, silence or bad samples through processPeak and judge the
 * peak or the allocation count.
 */
#include "AmpTestSupport.h"
#include "engine/AmpSection.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#if JUCE_INTEL
 #include <xmmintrin.h>
#else
 #include <cfenv>
#endif

namespace
{

/** The floating-point control mode (rounding, flush-to-zero, denormals-are-zero, exception
    masks) without the sticky status flags that ordinary arithmetic sets. */
unsigned floatingPointMode()
{
   #if JUCE_INTEL
    // Bits 0 to 5 are the status flags. A single rounded result sets the inexact flag, which would
    // otherwise count as a change of mode.
    return _mm_getcsr() & ~0x3fu;
   #else
    return (unsigned) std::fegetround();
   #endif
}

constexpr int maxBlock = 128;

// Every value comes from rng in a fixed order, so a seed replays the same settings; adding or
// moving a draw changes all that follow it.
AmpCore::EngineSettings randomSettings (std::mt19937& rng)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto range = [&] (float low, float high) { return low + (high - low) * unit (rng); };
    const auto coin = [&] { return unit (rng) < 0.5f; };

    AmpCore::EngineSettings s;
    s.channel7170 = coin();
    s.ampGain = range (0.0f, 10.0f);
    s.ampBloom = range (0.0f, 10.0f);
    s.ampBass = range (0.0f, 10.0f);
    s.ampMid = range (0.0f, 10.0f);
    s.ampTreble = range (0.0f, 10.0f);
    s.ampMaster = range (0.0f, 10.0f);
    s.ampPresence = range (0.0f, 10.0f);
    s.ampDepth = range (0.0f, 10.0f);
    s.ampBright = coin();
    s.ampTight = coin();
    s.powerAmp6L6 = coin();
    // The channel was drawn first because it decides which two sag values are possible, 6 or 0
    // against 7 or 4, and below it the ranges of the preamp filters.
    s.sagAmount = s.channel7170 ? (coin() ? 6.0f : 0.0f) : (coin() ? 7.0f : 4.0f);
    s.bypassAmp = unit (rng) < 0.1f;
    s.preampLowPassHz = s.channel7170 ? range (2000.0f, 12000.0f) : range (1000.0f, 20000.0f);
    s.preampHighPassHz = s.channel7170 ? range (40.0f, 400.0f) : range (10.0f, 1000.0f);
    s.kleanOutputDb = range (-30.0f, 30.0f);
    s.amp7170OutputDb = range (-30.0f, 30.0f);

    auto& st = s.stage;
    st.s1 = range (0.5f, 4.0f);
    st.s2 = range (0.5f, 4.0f);
    st.s3 = range (0.5f, 4.0f);
    st.s4StageOn = coin();
    st.s4Gain = range (0.5f, 4.0f);
    st.s4Sat = range (0.1f, 7.0f);
    st.s0Gain = range (0.0f, 100.0f);
    st.inverterGain = range (0.25f, 4.0f);
    st.preBloomMult = range (0.1f, 1.0f);
    st.postBloomMult = range (0.1f, 1.0f);
    st.newTriode = coin();
    // Truncation gives 0 to 4: a draw of 0.5 becomes 2.4995 and then 2. The factor stays just
    // under 5 so that a draw rounded up to 1.0 still gives 4.
    st.midPosition = (int) (unit (rng) * 4.999f);
    st.trebleMode = coin() ? 1 : 0;
    return s;
}

struct RandomRun
{
    double rate;
    int numSettings;
};

class AmpSectionRandomSettings : public ::testing::TestWithParam<RandomRun> {};

// Every setting runs a few short blocks straight after the previous one, so knob ramps,
// switch fades, channel changes and redesigns all overlap; every tenth is held long enough
// for the fades and the supply to settle.
TEST_P (AmpSectionRandomSettings, OutputFiniteBoundedWithoutAllocation)
{
    const auto& run = GetParam();
    AmpCore::AmpSection amp;
    amp.prepare (amptest::monoSpec (run.rate, maxBlock));

    // Seeding from the rate gives each rate its own sequence, which is the same on every run.
    std::mt19937 rng ((unsigned) run.rate);
    std::uniform_int_distribution<int> blockLength (1, maxBlock);
    amptest::GuitarSignal guitar (run.rate, 11);
    std::vector<float> block (maxBlock);
    auto largest = 0.0f;
    auto nonFinite = 0, modeChanges = 0;

    // Counting starts after prepare and after the buffer exists. It covers the whole loop, so the
    // settings and the guitar signal must not allocate either.
    const testsupport::ScopedAllocationCount allocations;
    const auto mode = floatingPointMode();

    for (int i = 0; i < run.numSettings; ++i)
    {
        const auto s = randomSettings (rng);
        amp.updateFromSettings (s, run.rate);
        // The mode is compared after the update and again after each block, so a change left
        // behind by either call is counted.
        modeChanges += floatingPointMode() != mode ? 1 : 0;

        // Settings 0, 10, 20 and so on run for 40 blocks, at most 5120 samples or about 107 ms at
        // 48 kHz; the others run for 3.
        const auto numBlocks = i % 10 == 0 ? 40 : 3;

        for (int b = 0; b < numBlocks; ++b)
        {
            // While presence or depth is ramping, blocks are limited to 64 samples. Both branches
            // draw a length, so the random sequence does not depend on the ramp.
            const auto n = amp.isPresenceOrDepthRamping() ? std::min (64, blockLength (rng)) : blockLength (rng);

            for (int k = 0; k < n; ++k)
                block[(size_t) k] = guitar.next();

            amp.process (block.data(), n, s, s.channel7170);
            modeChanges += floatingPointMode() != mode ? 1 : 0;

            for (int k = 0; k < n; ++k)
            {
                // NaN has to be counted separately, because std::max keeps its first argument when
                // the second is NaN and largest would not show it.
                nonFinite += std::isfinite (block[(size_t) k]) ? 0 : 1;
                largest = std::max (largest, std::abs (block[(size_t) k]));
            }
        }
    }

    EXPECT_EQ (allocations.allocations(), 0);
    EXPECT_EQ (modeChanges, 0);
    EXPECT_EQ (nonFinite, 0);
    EXPECT_LT (largest, 100.0f);
    // The lower limit keeps an amplifier that outputs only silence from passing.
    EXPECT_GT (largest, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Rates, AmpSectionRandomSettings,
                          ::testing::Values (RandomRun { 44100.0, 1000 }, RandomRun { 48000.0, 1000 },
                                             RandomRun { 96000.0, 1000 }, RandomRun { 8000.0, 300 },
                                             RandomRun { 32000.0, 300 }),
                          [] (const auto& info) { return "Hz" + std::to_string ((int) info.param.rate); });

//==============================================================================
class AmpSectionBlocks : public ::testing::Test
{
protected:
    void SetUp() override { amp.prepare (amptest::monoSpec (rate, maxBlock)); }

    // Processes x in place in blocks of 128, the last one shorter: 4800 samples make 37 full
    // blocks and one of 64. A non-finite sample counts as 1.0e9, so any sensible upper limit fails
    // on it.
    float processPeak (std::vector<float>& x, const AmpCore::EngineSettings& s)
    {
        auto peak = 0.0f;

        for (size_t start = 0; start < x.size(); start += maxBlock)
        {
            const auto n = (int) std::min<size_t> (maxBlock, x.size() - start);
            amp.process (x.data() + start, n, s, s.channel7170);

            for (int i = 0; i < n; ++i)
                peak = std::max (peak, std::isfinite (x[start + (size_t) i]) ? std::abs (x[start + (size_t) i]) : 1.0e9f);
        }

        return peak;
    }

    static constexpr double rate = 48000.0;
    AmpCore::AmpSection amp;
};

TEST_F (AmpSectionBlocks, NonFiniteInputLeavesNoTrace)
{
    for (const auto channel7170 : { false, true })
    {
        // Both channels share one amplifier, so the second pass must not start with the state the
        // first one left.
        amp.reset();
        const auto s = amptest::neutralAmp (channel7170);
        amp.updateFromSettings (s, rate);

        // One full block of NaN, with an infinity and a huge finite value among them. Its own peak
        // is ignored; only the tone that follows must stay finite and below 100.
        std::vector<float> poison (maxBlock, std::numeric_limits<float>::quiet_NaN());
        poison[3] = std::numeric_limits<float>::infinity();
        poison[9] = 1.0e30f;
        processPeak (poison, s);

        auto tone = amptest::sine (0.3f, 196.0, 4800, rate);
        EXPECT_LT (processPeak (tone, s), 100.0f) << channel7170;
    }
}

TEST_F (AmpSectionBlocks, SilenceInGivesSilenceOutAfterReset)
{
    for (const auto channel7170 : { false, true })
    {
        const auto s = amptest::neutralAmp (channel7170);
        amp.updateFromSettings (s, rate);
        auto loud = amptest::sine (0.8f, 110.0, 4800, rate);
        processPeak (loud, s);

        // The loud tone fills the filters and the supply first, so this shows that reset clears
        // them. The settings are applied again before processing, and a residue below 1.0e-5, or
        // -100 dB, passes.
        amp.reset();
        amp.updateFromSettings (s, rate);
        std::vector<float> silence (4800, 0.0f);
        EXPECT_LT (processPeak (silence, s), 1.0e-5f) << channel7170;
    }
}

TEST_F (AmpSectionBlocks, RateChangeAtRefreshDoesNotAllocate)
{
    const auto s = amptest::neutralAmp (true);
    amp.updateFromSettings (s, rate);

    // The tone is built before counting starts because the vector allocates. The new rate then
    // arrives through updateFromSettings alone, without another prepare.
    auto tone = amptest::sine (0.3f, 196.0, 1024, 44100.0);
    const testsupport::ScopedAllocationCount allocations;
    amp.updateFromSettings (s, 44100.0);
    processPeak (tone, s);
    EXPECT_EQ (allocations.allocations(), 0);
}

} // namespace
