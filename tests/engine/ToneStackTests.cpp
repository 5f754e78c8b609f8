/*
 * Checks the designs of two amp tone stacks by reading back a band's filter coefficients and
 * evaluating their gain in dB at one frequency, so only the ramp tests run audio. The
 * parameterised tables pin the knob-to-gain curves at a shelf's plateau or a peak's centre;
 * further tests cover the points where a design changes its shape, corner or sample rate. The
 * AmpSection tests reach the same coefficients through settings, where smoothing lies between knob
 * and design. The last test compares the summed response of whole stacks at oversampled rates with
 * the host-rate one.
 */
#include "AmpTestSupport.h"
#include "engine/AmpSection.h"
#include "engine/ToneStack7170.h"
#include "engine/ToneStack777.h"

#include <gtest/gtest.h>

namespace
{

using AmpCore::ToneStack7170;
using AmpCore::ToneStack777;

constexpr double rate = 48000.0;
// A low shelf reaches its full gain at 0 Hz and a high shelf at half the sample rate, so those two
// ends serve as the shelf probes in the tables.
constexpr double nyquist = rate / 2.0;

// One band at one knob position. The bass rows give -16, -2 and 12 dB at 0, 5 and 10, a straight
// line of 2.8 dB per knob unit; the mid rows rise by 3 dB and the treble rows by 2.4 dB per unit.
struct Band777Case
{
    ToneStack777::Band band;
    float knob;
    double probeHz;   // shelf plateau or peak centre
    float expectedDb;
};

class ToneStack777Magnitudes : public ::testing::TestWithParam<Band777Case> {};

TEST_P (ToneStack777Magnitudes, AtPlateauOrCentre)
{
    const auto& c = GetParam();
    ToneStack777 stack;
    // The rate given here must also go to magnitudeDb, or the probe would land on another point of
    // the response.
    stack.prepare (rate);
    // All three knobs get the same value, so a row need not name the knob that drives its band;
    // only the row's band is measured.
    stack.update (c.knob, c.knob, c.knob);

    EXPECT_NEAR (amptest::magnitudeDb (stack.getCoefficients (c.band), c.probeHz, rate), c.expectedDb, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Knobs, ToneStack777Magnitudes,
                          ::testing::Values (Band777Case { ToneStack777::bassBand, 0.0f, 0.0, -16.0f },
                                             Band777Case { ToneStack777::bassBand, 5.0f, 0.0, -2.0f },
                                             Band777Case { ToneStack777::bassBand, 10.0f, 0.0, 12.0f },
                                             Band777Case { ToneStack777::midBand, 0.0f, 600.0, -20.0f },
                                             Band777Case { ToneStack777::midBand, 5.0f, 600.0, -5.0f },
                                             Band777Case { ToneStack777::midBand, 10.0f, 600.0, 10.0f },
                                             Band777Case { ToneStack777::trebleBand, 0.0f, nyquist, -12.0f },
                                             Band777Case { ToneStack777::trebleBand, 5.0f, nyquist, 0.0f },
                                             Band777Case { ToneStack777::trebleBand, 10.0f, nyquist, 12.0f }));

// Several bands bend at 5 here: positionedMid gains 0.96 dB per unit below it and 0.8 above,
// secondTreble 0.4 and then 0.576. treblePeak6200 is straight, 0.855 dB per unit from -4.5, which
// is why its middle row reads -0.225 and not 0.
struct Band7170Case
{
    ToneStack7170::Band band;
    float knob;
    // Decides where secondTreble has to be probed: at its 3200 Hz centre in mode 0, at Nyquist in
    // mode 1, where it is a shelf.
    int trebleMode;
    double probeHz;
    float expectedDb;
};

class ToneStack7170Magnitudes : public ::testing::TestWithParam<Band7170Case> {};

TEST_P (ToneStack7170Magnitudes, AtPlateauOrCentre)
{
    const auto& c = GetParam();
    ToneStack7170 stack;
    stack.prepare (rate);
    stack.update (c.knob, c.knob, c.knob, c.trebleMode);

    EXPECT_NEAR (amptest::magnitudeDb (stack.getCoefficients (c.band), c.probeHz, rate), c.expectedDb, 0.01f);
}

// Bass below 5 cuts with the 200 Hz shelf and boosts above 5 with the 120 Hz shelf; the mid
// moves from 400 Hz to 700 Hz as it crosses 5.
INSTANTIATE_TEST_SUITE_P (Knobs, ToneStack7170Magnitudes,
                          ::testing::Values (Band7170Case { ToneStack7170::lowShelf200, 0.0f, 0, 0.0, -18.0f },
                                             Band7170Case { ToneStack7170::lowShelf200, 5.0f, 0, 0.0, 0.0f },
                                             Band7170Case { ToneStack7170::lowShelf200, 10.0f, 0, 0.0, 0.0f },
                                             Band7170Case { ToneStack7170::lowShelf120, 0.0f, 0, 0.0, 0.0f },
                                             Band7170Case { ToneStack7170::lowShelf120, 5.0f, 0, 0.0, 0.0f },
                                             Band7170Case { ToneStack7170::lowShelf120, 10.0f, 0, 0.0, 8.0f },
                                             Band7170Case { ToneStack7170::bassPeak70, 0.0f, 0, 70.0, -6.0f },
                                             Band7170Case { ToneStack7170::bassPeak70, 5.0f, 0, 70.0, 0.0f },
                                             Band7170Case { ToneStack7170::bassPeak70, 10.0f, 0, 70.0, 4.0f },
                                             Band7170Case { ToneStack7170::positionedMid, 0.0f, 0, 400.0, -4.8f },
                                             Band7170Case { ToneStack7170::positionedMid, 4.0f, 0, 400.0, -0.96f },
                                             Band7170Case { ToneStack7170::positionedMid, 5.0f, 0, 700.0, 0.0f },
                                             Band7170Case { ToneStack7170::positionedMid, 10.0f, 0, 700.0, 4.0f },
                                             Band7170Case { ToneStack7170::treblePeak6200, 0.0f, 0, 6200.0, -4.5f },
                                             Band7170Case { ToneStack7170::treblePeak6200, 5.0f, 0, 6200.0, -0.225f },
                                             Band7170Case { ToneStack7170::treblePeak6200, 10.0f, 0, 6200.0, 4.05f },
                                             Band7170Case { ToneStack7170::secondTreble, 0.0f, 0, 3200.0, -2.0f },
                                             Band7170Case { ToneStack7170::secondTreble, 5.0f, 0, 3200.0, 0.0f },
                                             Band7170Case { ToneStack7170::secondTreble, 10.0f, 0, 3200.0, 2.88f },
                                             Band7170Case { ToneStack7170::secondTreble, 0.0f, 1, nyquist, -2.0f },
                                             Band7170Case { ToneStack7170::secondTreble, 5.0f, 1, nyquist, 0.0f },
                                             Band7170Case { ToneStack7170::secondTreble, 10.0f, 1, nyquist, 2.88f }));

// Steps one unit to either side of 5. At 4 the 200 Hz shelf cuts by 18 / 5 = 3.6 dB and the 120 Hz
// one is flat; at 6 the 120 Hz shelf boosts by 8 / 5 = 1.6 dB and the other has to be flat.
TEST (ToneStack7170Design, BassAcrossFiveHandsOverBetweenShelves)
{
    ToneStack7170 stack;
    stack.prepare (rate);

    stack.update (4.0f, 5.0f, 5.0f, 0);
    EXPECT_NEAR (amptest::magnitudeDb (stack.getCoefficients (ToneStack7170::lowShelf200), 0.0, rate), -3.6f, 0.01f);
    EXPECT_NEAR (amptest::magnitudeDb (stack.getCoefficients (ToneStack7170::lowShelf120), 0.0, rate), 0.0f, 0.01f);

    // The same object is updated again, so a cut left over from the first design would show up as
    // -3.6 dB in the next check.
    stack.update (6.0f, 5.0f, 5.0f, 0);
    EXPECT_NEAR (amptest::magnitudeDb (stack.getCoefficients (ToneStack7170::lowShelf200), 0.0, rate), 0.0f, 0.01f);
    EXPECT_NEAR (amptest::magnitudeDb (stack.getCoefficients (ToneStack7170::lowShelf120), 0.0, rate), 1.6f, 0.01f);
}

TEST (ToneStack7170Design, TrebleModeSwitchRedesignsAtUnchangedKnob)
{
    ToneStack7170 stack;
    stack.prepare (rate);
    stack.update (5.0f, 5.0f, 10.0f, ToneStack7170::bell);
    // Taken once and read again after the second update, so the test also relies on update writing
    // the new design into the same storage.
    const auto& treble = stack.getCoefficients (ToneStack7170::secondTreble);
    // A bell has fallen back to about 0 dB at Nyquist even with the knob at 10. Its skirt is only
    // close to zero there, hence the wider tolerance.
    EXPECT_NEAR (amptest::magnitudeDb (treble, nyquist, rate), 0.0f, 0.05f);

    // Only the mode differs from the previous call. A change check that compared the knobs alone
    // would skip the redesign and leave 0 dB here.
    stack.update (5.0f, 5.0f, 10.0f, ToneStack7170::shelf);
    EXPECT_NEAR (amptest::magnitudeDb (treble, nyquist, rate), 2.88f, 0.01f);
}

// At 8 kHz Nyquist is 4 kHz, below the nominal 6.2 kHz centre, so the design has to limit the
// frequency: 0.45 * 8000 = 3600 Hz.
TEST (ToneStackDesign, CornersStayBelowNyquistAtEightKilohertz)
{
    constexpr double lowRate = 8000.0;
    ToneStack7170 stack;
    stack.prepare (lowRate);
    stack.update (10.0f, 10.0f, 10.0f, ToneStack7170::bell);

    // The 6.2 kHz peak is pulled down to 3.6 kHz and keeps its gain there.
    EXPECT_NEAR (amptest::magnitudeDb (stack.getCoefficients (ToneStack7170::treblePeak6200), 0.45 * lowRate, lowRate), 4.05f, 0.01f);
}

//==============================================================================
class AmpSectionToneKnobs : public ::testing::Test
{
protected:
    // Gives each test a freshly prepared amp, the state in which the first updateFromSettings
    // takes the knobs over without a ramp.
    void SetUp() override
    {
        amp.prepare (amptest::monoSpec (rate, blockSize));
        // Silence is enough, since the tests look at coefficients and ramp state and not at the
        // processed samples.
        block.assign (blockSize, 0.0f);
    }

    static constexpr int blockSize = 64;
    AmpCore::AmpSection amp;
    std::vector<float> block;
};

// No process call follows the update, so the coefficients must already stand at the knob values; a
// ramp from some default would fail both checks.
TEST_F (AmpSectionToneKnobs, FirstRefreshAfterResetJumpsToTheKnobs)
{
    auto s = amptest::neutralAmp (false);
    s.ampBass = 10.0f;
    s.ampTreble = 0.0f;
    amp.updateFromSettings (s, rate);

    const auto& stack = amp.getToneStack777();
    EXPECT_NEAR (amptest::magnitudeDb (stack.getCoefficients (ToneStack777::bassBand), 0.0, rate), 12.0f, 0.01f);
    EXPECT_NEAR (amptest::magnitudeDb (stack.getCoefficients (ToneStack777::trebleBand), nyquist, rate), -12.0f, 0.01f);
}

// Tells a redesign per sample from one per block: a design made only at the block's start would
// still sit near the -16 dB of knob 0.
TEST_F (AmpSectionToneKnobs, RampingKnobRedesignsEverySample)
{
    auto s = amptest::neutralAmp (false);
    s.ampBass = 0.0f;
    amp.updateFromSettings (s, rate);

    s.ampBass = 10.0f;
    // The second refresh only sets a new target, because the first one has used up the jump; the
    // ramp then advances inside process.
    amp.updateFromSettings (s, rate);
    amp.process (block.data(), blockSize, s, false);

    // After one block the design follows the smoother's value at the block's last sample.
    const auto steps = std::floor (rate * 0.023);
    // A linear ramp of about 1104 steps has done 64 of them, so the knob stands near 10 * 64 /
    // 1104 = 0.58, roughly -14.4 dB on the bass line.
    const auto bassNow = 10.0f * (float) blockSize / (float) steps;
    const auto& stack = amp.getToneStack777();
    EXPECT_NEAR (amptest::magnitudeDb (stack.getCoefficients (ToneStack777::bassBand), 0.0, rate),
                 ToneStack777::bassGainDb (bassNow), 0.01f);
}

TEST_F (AmpSectionToneKnobs, PresenceRampIsReportedUntilSettled)
{
    auto s = amptest::neutralAmp (true);
    amp.updateFromSettings (s, rate);
    EXPECT_FALSE (amp.isPresenceOrDepthRamping());

    s.ampPresence = 9.0f;
    // The new presence value arrives through process alone, without another updateFromSettings, so
    // process itself has to pick up the target.
    amp.process (block.data(), blockSize, s, true);
    EXPECT_TRUE (amp.isPresenceOrDepthRamping());

    // With the block above this makes 21 * 64 = 1344 samples, 28 ms at 48 kHz, by which time the
    // ramp has to be over.
    for (int i = 0; i < 20; ++i)
        amp.process (block.data(), blockSize, s, true);

    EXPECT_FALSE (amp.isPresenceOrDepthRamping());
}

TEST_F (AmpSectionToneKnobs, RateChangeRedesignsForTheNewRate)
{
    auto s = amptest::neutralAmp (true);
    s.ampMid = 10.0f;
    amp.updateFromSettings (s, rate);
    // The knobs are unchanged and prepare is not called again, so the new rate alone must trigger
    // the redesign. A 48 kHz design read at 96 kHz would have its peak at 1400 Hz and miss the 4
    // dB at 700 Hz.
    amp.updateFromSettings (s, 96000.0);

    EXPECT_NEAR (amptest::magnitudeDb (amp.getToneStack7170().getCoefficients (ToneStack7170::positionedMid), 700.0, 96000.0),
                 4.0f, 0.01f);
}

} // namespace

//==============================================================================
namespace
{
/** Both stacks' whole small-signal response in dB at hz, designed for sampleRate. */
template <typename Stack, typename... Knobs>
double stackResponseDb (double sampleRate, double hz, Knobs... knobs)
{
    Stack stack;
    stack.prepare (sampleRate);
    stack.invalidate (sampleRate);
    stack.update (knobs...);
    // Bands in series multiply their magnitudes, so their dB values add up.
    double db = 0.0;

    // The cast needs the Band enumerators to run from 0 to numBands - 1 without gaps.
    for (int band = 0; band < Stack::numBands; ++band)
        db += amptest::magnitudeDb (stack.getCoefficients ((typename Stack::Band) band), hz, sampleRate);

    return db;
}
} // namespace

// Within 0.5 dB to 10 kHz; at 16 kHz the 7170's 6.2 kHz treble peak, squeezed towards 24 kHz by
// the host-rate design, differs by up to 1.2 dB.
TEST (ToneStackDesign, OversampledDesignsAnswerLikeTheHostRateOnes)
{
    // Each row is bass, mid, treble: all centred, two opposed extremes and one uneven mix.
    const float knobSettings[][3] { { 5.0f, 5.0f, 5.0f }, { 0.0f, 10.0f, 0.0f }, { 10.0f, 0.0f, 10.0f }, { 2.0f, 7.0f, 9.0f } };
    const std::pair<double, double> probes[] { { 60.0, 0.5 }, { 500.0, 0.5 }, { 2000.0, 0.5 }, { 6200.0, 0.5 },
                                               { 10000.0, 0.5 }, { 16000.0, 1.25 } };

    // The host rate is 48 kHz, so the designs compared with it run at 96, 192 and 384 kHz.
    for (const auto factor : { 2, 4, 8 })
    {
        for (const auto& k : knobSettings)
        {
            for (const auto& [hz, toleranceDb] : probes)
            {
                EXPECT_NEAR ((stackResponseDb<ToneStack777> (rate * factor, hz, k[0], k[1], k[2])),
                             (stackResponseDb<ToneStack777> (rate, hz, k[0], k[1], k[2])), toleranceDb)
                    << "777 " << factor << "x " << hz << " Hz, knobs " << k[0] << " " << k[1] << " " << k[2];

                // The 7170 is compared in both treble modes, as the second treble band has a
                // different shape in each.
                for (const auto mode : { 0, 1 })
                    EXPECT_NEAR ((stackResponseDb<ToneStack7170> (rate * factor, hz, k[0], k[1], k[2], mode)),
                                 (stackResponseDb<ToneStack7170> (rate, hz, k[0], k[1], k[2], mode)), toleranceDb)
                        << "7170 mode " << mode << " " << factor << "x " << hz << " Hz, knobs " << k[0] << " " << k[1] << " " << k[2];
            }
        }
    }
}
