/*
 * Feeds synthesised tones, plucks, glides, silence and invalid samples to a TunerAnalyser and
 * checks what it publishes. The run helper returns one entry per analysis pass, with the reading,
 * whether the detection was confident and which note is locked, so timing is expressed in pass
 * indices and hops. The tests follow a note through its life: a confident detection, a lock after
 * enough agreeing passes, hysteresis against a neighbouring note, then hold and release when the
 * signal ends. Others cover decimation of high host rates, the level scale, the A4 reference, and
 * passes that must not allocate.
 */
#include "engine/TunerAnalyser.h"
#include "engine/TunerTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using AmpCore::TunerAnalyser;
using tunertest::Pass;

struct OpenString
{
    const char* name;
    // Rounded to two decimals, so a tone at this frequency is not exactly in tune: 82.41 Hz lies
    // about 0.07 cents above the exact E2.
    double hz;
    int midiNote;
};

const OpenString standardTuning[] {
    { "E2", 82.41, 40 }, { "A2", 110.0, 45 }, { "D3", 146.83, 50 },
    { "G3", 196.0, 55 }, { "B3", 246.94, 59 }, { "E4", 329.63, 64 },
};

// The strings' printed frequencies are rounded; the needle is checked against the exact
// deviation of the played frequency.
double exactCents (double hz, int note) { return TunerAnalyser::centsFrom (hz, note, 440.0); }

// Returns the 0-based index of the first pass with a valid reading, or -1 if the tuner never
// locked; callers must rule out -1 before indexing with it.
int firstValid (const std::vector<Pass>& passes)
{
    for (size_t i = 0; i < passes.size(); ++i)
        if (passes[i].reading.valid)
            return (int) i;

    return -1;
}

//==============================================================================
struct StringCase
{
    OpenString string;
    double rate;
    bool fastMode;
    bool plucked;
};

// Builds names such as E2_44100_fast_sine. GoogleTest accepts only letters, digits and underscores
// in a parameter name, so the rate is cast to int to lose its decimal point, and each field has to
// appear to keep the names unique.
std::string describe (const StringCase& c)
{
    return std::string (c.string.name) + "_" + std::to_string ((int) c.rate) + (c.fastMode ? "_fast" : "_normal")
         + (c.plucked ? "_pluck" : "_sine");
}

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failures
// instead of the raw bytes of the struct.
void PrintTo (const StringCase& c, std::ostream* os) { *os << describe (c); }

std::string caseName (const ::testing::TestParamInfo<StringCase>& info) { return describe (info.param); }

// Crosses 6 strings, 4 rates, 2 modes and 2 signal kinds into 96 cases. Two of the rates are above
// 48 kHz, so the decimated path is covered for each string.
std::vector<StringCase> allStringCases()
{
    std::vector<StringCase> cases;

    for (const auto& string : standardTuning)
        for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            for (bool fast : { true, false })
                for (bool plucked : { false, true })
                    cases.push_back ({ string, rate, fast, plucked });

    return cases;
}

class TunerOpenStrings : public ::testing::TestWithParam<StringCase> {};

// Two demands: the lock comes within a quarter of a second, and from that pass on no reading may
// drop out, change note or stray by 2 cents.
TEST_P (TunerOpenStrings, LockOnTheStringAndReadWithinTwoCents)
{
    const auto& c = GetParam();
    TunerAnalyser analyser;
    analyser.prepare (c.rate);
    analyser.setFastMode (c.fastMode);

    const auto signal = c.plucked ? tunertest::pluck (c.rate, c.string.hz, 1.2)
                                  : tunertest::sine (c.rate, c.string.hz, 1.2);
    const auto passes = tunertest::run (analyser, signal);
    const auto locked = firstValid (passes);

    // Has to stop the test on failure, because the index is used below and -1 would turn into a
    // huge size_t.
    ASSERT_GE (locked, 0);
    // Pass 0 is the first full window, so this is the time from that window to the lock; filling
    // the window is not counted. Hops are in decimated samples, hence the analysis rate and not
    // the host rate.
    EXPECT_LT (locked * TunerAnalyser::hopSize / analyser.getAnalysisRate(), 0.25);

    const auto expected = exactCents (c.string.hz, c.string.midiNote);

    for (size_t i = (size_t) locked; i < passes.size(); ++i)
    {
        const auto& r = passes[i].reading;
        ASSERT_TRUE (r.valid) << "pass " << i;
        ASSERT_EQ (r.midiNote, c.string.midiNote) << "pass " << i;
        ASSERT_LT (std::abs (r.cents - expected), 2.0) << "pass " << i << " cents " << r.cents;
    }
}

INSTANTIATE_TEST_SUITE_P (StandardTuning, TunerOpenStrings, ::testing::ValuesIn (allStringCases()), caseName);

//==============================================================================
TEST (TunerAnalyser, HighRatesAreDecimatedToNearFortyEightKilohertz)
{
    // The factors are 1, 2 and 4, and the analysis rate is the host rate divided by them: 176400 /
    // 4 = 44100.
    struct RateCase { double host; int factor; double analysis; };

    for (const auto& c : { RateCase { 8000.0, 1, 8000.0 }, RateCase { 44100.0, 1, 44100.0 }, RateCase { 48000.0, 1, 48000.0 },
                           RateCase { 88200.0, 2, 44100.0 }, RateCase { 96000.0, 2, 48000.0 },
                           RateCase { 176400.0, 4, 44100.0 }, RateCase { 192000.0, 4, 48000.0 } })
    {
        TunerAnalyser analyser;
        analyser.prepare (c.host);
        EXPECT_EQ (analyser.getDecimationFactor(), c.factor) << c.host;
        EXPECT_DOUBLE_EQ (analyser.getAnalysisRate(), c.analysis) << c.host;
        // The needed input is counted in host samples, so a fresh analyser asks for a whole window
        // times the decimation factor.
        EXPECT_EQ (analyser.getInputNeeded(), TunerAnalyser::windowSize * c.factor) << c.host;
    }
}

TEST (TunerAnalyser, ContentAboveTheDecimatedBandDoesNotFoldOntoTheString)
{
    // A loud 45 kHz tone at 96 kHz would fold to 3 kHz without the anti-alias filter; beside
    // a quiet A string it must not disturb the reading.
    constexpr double rate = 96000.0;
    // The wanted tone is five times weaker than the interference, so a folded tone would dominate
    // the window and not just add a little noise.
    auto signal = tunertest::sine (rate, 110.0, 1.0, 0.1f);
    const auto interference = tunertest::sine (rate, 45000.0, 1.0, 0.5f);

    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += interference[i];

    TunerAnalyser analyser;
    analyser.prepare (rate);
    const auto passes = tunertest::run (analyser, signal);

    ASSERT_TRUE (passes.back().reading.valid);
    EXPECT_EQ (passes.back().reading.midiNote, 45);
    EXPECT_NEAR (passes.back().reading.cents, 0.0f, 1.0f);
    EXPECT_LT (passes.back().reading.signalLevel, 0.95f);   // the folded tone is gone from the level too
}

//==============================================================================
struct LockCase
{
    bool fastMode;
    int lockingPass;   // 1-based
};

class TunerLockTime : public ::testing::TestWithParam<LockCase> {};

// Checks the exact pass and not an upper bound, so a change to the vote count, lock time or hop
// size will move the numbers in the table.
TEST_P (TunerLockTime, SteadyAStringLocksOnTheExpectedPass)
{
    // Three of the last four votes and the lock time: fast 0.04 s (5 hops at 44.1 kHz),
    // normal 0.126 s (15 hops).
    TunerAnalyser analyser;
    analyser.prepare (44100.0);
    analyser.setFastMode (GetParam().fastMode);

    const auto passes = tunertest::run (analyser, tunertest::sine (44100.0, 110.0, 0.5));
    const auto lockIndex = GetParam().lockingPass - 1;

    // The passes before the lock are already confident, which shows that the delay comes from the
    // voting and lock time and not from a weak detection. The confidence is published even while
    // the reading is invalid.
    for (int i = 0; i < lockIndex; ++i)
    {
        EXPECT_FALSE (passes[(size_t) i].reading.valid) << "pass " << i + 1;
        EXPECT_TRUE (passes[(size_t) i].confident) << "pass " << i + 1;
        EXPECT_GT (passes[(size_t) i].reading.confidence, 0.9f);
    }

    const auto& locked = passes[(size_t) lockIndex].reading;
    EXPECT_TRUE (locked.valid);
    EXPECT_EQ (locked.midiNote, 45);
    EXPECT_NEAR (locked.frequencyHz, 110.0f, 0.05f);
    EXPECT_NEAR (locked.cents, 0.0f, 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Modes, TunerLockTime, ::testing::Values (LockCase { true, 5 }, LockCase { false, 15 }));

//==============================================================================
struct HysteresisCase
{
    // The fast case sits 2 cents past the midpoint between two notes and switches at 60; the
    // normal case holds at 50.5 and is switched with 65. In both, the nearest note is already A#2
    // while the tuner must still show A2.
    bool fastMode;
    double heldCents;      // past the half-way point, inside the hysteresis and the drift limit
    double switchCents;    // beyond the hysteresis
    float switchingLimit;  // published cents on the old note while the switch is pending
};

class TunerHysteresis : public ::testing::TestWithParam<HysteresisCase> {};

TEST_P (TunerHysteresis, HoldsTheNoteAgainstASmallDetuneAndSwitchesPastTheThreshold)
{
    const auto& c = GetParam();
    constexpr double rate = 44100.0;
    TunerAnalyser analyser;
    analyser.prepare (rate);
    analyser.setFastMode (c.fastMode);

    std::vector<float> signal;
    // Carried from one stretch to the next so the tone has no jump in phase at the joins, which
    // could disturb the detection there.
    double phase = 0.0;
    tunertest::appendGlide (signal, rate, 0.5, 110.0, 0.0, 0.0, phase);
    const auto heldFrom = signal.size();
    tunertest::appendGlide (signal, rate, 1.0, 110.0, c.heldCents, c.heldCents, phase);
    const auto switchFrom = signal.size();
    tunertest::appendGlide (signal, rate, 1.0, 110.0, c.switchCents, c.switchCents, phase);

    const auto passes = tunertest::run (analyser, signal);
    // Gives the first pass whose window reaches beyond the given sample. Pass i covers hop * i up
    // to hop * i + windowSize, so adding windowSize to a boundary yields the first pass lying
    // wholly after it. The argument must be at least windowSize or the unsigned subtraction wraps.
    // Input samples equal analysis samples here because 44.1 kHz is not decimated.
    auto passAt = [&] (size_t sample) { return (sample - TunerAnalyser::windowSize) / TunerAnalyser::hopSize + 1; };

    // Held: every pass whose window lies in the detuned stretch keeps A2 and shows the detune.
    for (auto i = passAt (heldFrom + TunerAnalyser::windowSize); i < passAt (switchFrom); ++i)
    {
        ASSERT_TRUE (passes[i].reading.valid);
        ASSERT_EQ (passes[i].reading.midiNote, 45) << "pass " << i;
    }

    // The last pass that ends before the switch still reads beyond 50 cents on the old note.
    EXPECT_NEAR (passes[passAt (switchFrom) - 1].reading.cents, c.heldCents, 0.5);

    // Released: the next note takes over and reads the rest of the distance; normal mode
    // holds the needle within 35 cents while the switch is pending.
    auto switched = false;

    for (auto i = passAt (switchFrom + TunerAnalyser::windowSize); i < passes.size(); ++i)
    {
        const auto& r = passes[i].reading;
        // Stays true once the new note has appeared, so the limit below applies only while the
        // switch is pending.
        switched = switched || r.midiNote == 46;

        if (! switched)
        {
            ASSERT_EQ (r.midiNote, 45);
            ASSERT_LE (std::abs (r.cents), c.switchingLimit) << "pass " << i;
        }
    }

    const auto& last = passes.back().reading;
    EXPECT_EQ (last.midiNote, 46);
    // The needle is now measured from the note above: 60 cents over A2 is 40 below A#2, and 65 is
    // 35 below.
    EXPECT_NEAR (last.cents, c.switchCents - 100.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P (Modes, TunerHysteresis,
                          ::testing::Values (HysteresisCase { true, 52.0, 60.0, 80.0f },
                                             HysteresisCase { false, 50.5, 65.0, 35.0f }));

// Climbs by 55 cents within a second and then rests there, close to the midpoint, where a tuner
// without hysteresis could flip between the two notes.
TEST (TunerAnalyser, SlowDriftPastTheLimitMovesTheNoteOnceAndStays)
{
    constexpr double rate = 44100.0;
    TunerAnalyser analyser;
    analyser.prepare (rate);

    std::vector<float> signal;
    double phase = 0.0;
    tunertest::appendGlide (signal, rate, 0.4, 110.0, 0.0, 0.0, phase);
    tunertest::appendGlide (signal, rate, 1.0, 110.0, 0.0, 55.0, phase);
    tunertest::appendGlide (signal, rate, 1.0, 110.0, 55.0, 55.0, phase);

    const auto passes = tunertest::run (analyser, signal);
    auto moved = false;

    for (const auto& pass : passes)
    {
        // Passes before the first lock carry no note to judge.
        if (! pass.reading.valid)
            continue;

        if (moved)
        {
            ASSERT_EQ (pass.reading.midiNote, 46) << "the note moved back";
        }

        moved = moved || pass.reading.midiNote == 46;
        ASSERT_TRUE (pass.reading.midiNote == 45 || pass.reading.midiNote == 46);
        // The old note can read at most the 55 cents of the glide; one cent is left for measuring
        // error.
        ASSERT_LE (std::abs (pass.reading.cents), 56.0f);
    }

    EXPECT_TRUE (moved);
    // 55 cents above A2 is 55 - 100 = -45 cents from A#2.
    EXPECT_NEAR (passes.back().reading.cents, -45.0f, 0.5f);
}

//==============================================================================
TEST (TunerAnalyser, SilenceHoldsTheReadingBrieflyThenInvalidatesAndReleases)
{
    constexpr double rate = 44100.0;
    constexpr int hop = TunerAnalyser::hopSize;
    TunerAnalyser analyser;
    analyser.prepare (rate);

    auto signal = tunertest::sine (rate, 110.0, 1.0);
    const auto toneEnd = (int) signal.size();
    // One second of zeros follows the one-second tone, long enough for the hold, the release and
    // the final clearing to happen in turn.
    signal.resize (signal.size() + (size_t) rate, 0.0f);

    const auto passes = tunertest::run (analyser, signal);
    // Rounds toneEnd / hop up, which gives the first pass whose window contains no tone at all.
    const auto firstSilentWindow = (toneEnd + hop - 1) / hop;

    int lost = -1;

    // Passes up to 10 are skipped so that a start-up pass without confidence is not taken for the
    // end of the tone.
    for (size_t i = 0; i < passes.size() && lost < 0; ++i)
        if (i > 10 && ! passes[i].confident)
            lost = (int) i;

    ASSERT_GT (lost, 0);
    // Confidence has to go no later than the first wholly silent window; it may go sooner, while
    // the window still holds some tone.
    ASSERT_LE (lost, firstSilentWindow);
    const auto cached = passes[(size_t) lost - 1].reading;
    ASSERT_TRUE (cached.valid);

    // Publish hold (fast: 0.03 s = 1323 samples): the last reading stays, its confidence
    // fading by one hop per pass.
    const auto holdLength = (int) std::lround (rate * 0.03);

    // The lost pass itself is k = 0 and has already used one hop of the hold. On the last held
    // pass the remainder is clamped to 0, so the reading is still valid with a confidence of 0.
    for (int k = 0; k * hop < holdLength; ++k)
    {
        const auto& r = passes[(size_t) (lost + k)].reading;
        const auto remaining = std::max (0, holdLength - (k + 1) * hop);
        EXPECT_TRUE (r.valid) << "hold pass " << k;
        EXPECT_EQ (r.midiNote, cached.midiNote);
        EXPECT_FLOAT_EQ (r.cents, cached.cents);
        EXPECT_NEAR (r.confidence, cached.confidence * (float) remaining / (float) holdLength, 1.0e-5f);
    }

    // The hold rounded up to whole hops, which makes this the first pass after it.
    const auto afterHold = lost + (holdLength + hop - 1) / hop;
    EXPECT_FALSE (passes[(size_t) afterHold].reading.valid);

    // 0.2 s without a confident detection forgets the note (23 hops at 44.1 kHz).
    const auto release = lost + (int) std::ceil (0.2 * rate / hop) - 1;
    // The lost pass counts as the first of the 23, so the note goes 22 passes later and must still
    // be locked one pass earlier. The lock thus outlives the valid reading.
    EXPECT_EQ (passes[(size_t) release - 1].lockedNote, 45);
    EXPECT_EQ (passes[(size_t) release].lockedNote, -1);

    // 0.25 s of silent windows: nothing but zeros is published.
    const auto silentInvalid = firstSilentWindow + (int) std::ceil (0.25 * rate / hop) - 1;

    // Exact zeros are compared, because the whole reading is cleared and does not just fade.
    for (auto i = (size_t) silentInvalid; i < passes.size(); ++i)
    {
        const auto& r = passes[i].reading;
        ASSERT_FALSE (r.valid);
        ASSERT_EQ (r.frequencyHz, 0.0f);
        ASSERT_EQ (r.midiNote, 0);
        ASSERT_EQ (r.cents, 0.0f);
        ASSERT_EQ (r.confidence, 0.0f);
        ASSERT_EQ (r.signalLevel, 0.0f);
    }
}

// The level follows the RMS value: a full-scale sine lies at -3.0103 dB and maps to 1 - 3.0103 /
// 69 = 0.956. Amplitude 1e-5 is near -103 dB, below the scale, and is clamped to 0.
TEST (TunerAnalyser, LevelMapsMinusSixtyNineToZeroDecibels)
{
    TunerAnalyser analyser;
    analyser.prepare (48000.0);

    for (const auto& [amplitude, expected] : { std::pair { 1.0f, 1.0f - 3.0103f / 69.0f },
                                               std::pair { 0.1f, 1.0f - 23.0103f / 69.0f },
                                               std::pair { 1.0e-5f, 0.0f } })
    {
        // The analyser is reused, so only the last pass counts; earlier windows may still hold the
        // previous, louder tone.
        const auto passes = tunertest::run (analyser, tunertest::sine (48000.0, 100.0, 0.2, amplitude));
        EXPECT_NEAR (passes.back().reading.signalLevel, expected, 2.0e-3f) << amplitude;
    }
}

//==============================================================================
struct ReferenceCase
{
    float a4;
    double toneHz;
    double expectedCents;
};

class TunerReference : public ::testing::TestWithParam<ReferenceCase> {};

// Detuning the reference moves the needle the other way: 440 Hz against A4 = 432 reads 1200 * log2
// (440 / 432) = 31.77 cents, and 432 Hz against 440 reads the same amount below. The note stays
// 69, as no case comes near 50 cents.
TEST_P (TunerReference, MovesTheCentsReading)
{
    const auto& c = GetParam();

    for (bool fast : { true, false })
    {
        TunerAnalyser analyser;
        analyser.prepare (48000.0);
        analyser.setFastMode (fast);
        analyser.setReferenceA4 (c.a4);

        const auto last = tunertest::run (analyser, tunertest::sine (48000.0, c.toneHz, 1.0)).back().reading;
        EXPECT_TRUE (last.valid);
        EXPECT_EQ (last.midiNote, 69);
        EXPECT_NEAR (last.cents, c.expectedCents, 0.5) << (fast ? "fast" : "normal");
    }
}

INSTANTIATE_TEST_SUITE_P (A4, TunerReference,
                          ::testing::Values (ReferenceCase { 432.0f, 432.0, 0.0 },
                                             ReferenceCase { 432.0f, 440.0, 31.77 },
                                             ReferenceCase { 440.0f, 432.0, -31.77 },
                                             ReferenceCase { 445.0f, 445.0, 0.0 },
                                             ReferenceCase { 445.0f, 440.0, -19.56 }));

//==============================================================================
TEST (TunerAnalyser, PublishedCentsStayWithinEightyOverASweep)
{
    for (bool fast : { true, false })
    {
        TunerAnalyser analyser;
        analyser.prepare (48000.0);
        analyser.setFastMode (fast);

        std::vector<float> signal;
        double phase = 0.0;
        // Rises two octaves from 70 to 280 Hz in three seconds, 800 cents a second, so the note
        // has to change again and again during the sweep.
        tunertest::appendGlide (signal, 48000.0, 3.0, 70.0, 0.0, 2400.0, phase);

        for (const auto& pass : tunertest::run (analyser, signal))
        {
            // Invalid readings are checked too, so the limits hold for whatever is published.
            ASSERT_LE (std::abs (pass.reading.cents), 80.0f);
            ASSERT_GE (pass.reading.confidence, 0.0f);
            ASSERT_LE (pass.reading.confidence, 1.0f);
        }
    }
}

TEST (TunerAnalyser, ResetTrackingForgetsTheNoteButKeepsTheWindow)
{
    TunerAnalyser analyser;
    analyser.prepare (44100.0);
    // Run only for the state it leaves behind, a full window and a lock on A2.
    tunertest::run (analyser, tunertest::sine (44100.0, 110.0, 0.5));
    ASSERT_EQ (analyser.getLockedNote(), 45);

    analyser.resetTracking();
    EXPECT_EQ (analyser.getLockedNote(), -1);
    // Tells the two kinds of reset apart: with an emptied window the analyser would ask for a
    // whole window again and not for one hop at most.
    EXPECT_LE (analyser.getInputNeeded(), TunerAnalyser::hopSize);   // the window keeps its samples

    const auto passes = tunertest::run (analyser, tunertest::sine (44100.0, 110.0, 0.5));
    EXPECT_EQ (firstValid (passes), 4);   // a fresh lock: five passes again
}

TEST (TunerAnalyser, NonFiniteInputIsTreatedAsSilence)
{
    TunerAnalyser analyser;
    analyser.prepare (48000.0);

    // One second of NaN with a single infinity in it covers both kinds of non-finite value.
    std::vector<float> bad (48000, std::numeric_limits<float>::quiet_NaN());
    bad[100] = std::numeric_limits<float>::infinity();
    tunertest::run (analyser, bad);

    // The same analyser must recover. A NaN kept in a running sum or filter state would spoil the
    // results that follow, and G3 would never lock.
    const auto last = tunertest::run (analyser, tunertest::sine (48000.0, 196.0, 1.0)).back().reading;
    EXPECT_TRUE (last.valid);
    EXPECT_EQ (last.midiNote, 55);
}

TEST (TunerAnalyserRealtime, PassesDoNotAllocate)
{
    // 48 kHz runs without decimation and 192 kHz with a factor of 4, so both input paths are
    // measured in both modes.
    for (double rate : { 48000.0, 192000.0 })
        for (bool fast : { true, false })
        {
            TunerAnalyser analyser;
            analyser.prepare (rate);
            analyser.setFastMode (fast);
            const auto signal = tunertest::pluck (rate, 246.94, 0.5);   // in the spectral check's range

            // Counting starts after prepare and after the signal is built, since both may
            // allocate.
            const testsupport::ScopedAllocationCount count;
            int passes = 0;

            for (size_t position = 0; position < signal.size();)
            {
                // pushInput may take fewer samples than offered, so the position advances by what
                // it returns. A full window must be analysed before the next push, or the loop
                // could stop making progress.
                position += (size_t) analyser.pushInput (signal.data() + position, (int) std::min<size_t> (4096, signal.size() - position));

                if (analyser.isWindowFull())
                {
                    analyser.analyse();
                    ++passes;
                }
            }

            EXPECT_EQ (count.allocations(), 0);
            // Guards against an empty success: without any passes the allocation count would be
            // zero as well.
            EXPECT_GT (passes, 10);
        }
}

} // namespace
