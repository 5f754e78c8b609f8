/*
 * Drives AmpCore::NoiseGate with synthetic signals and reads its gain back as output divided by
 * input. PreparedGate owns the settings and the gate, prepares and refreshes the gate once, then
 * feeds signals through in blocks; its state carries over from one run() to the next, so a test
 * can close the gate first and then change the settings. The tests pin the threshold mapping, the
 * 6 dB hysteresis, the hold and release times, the engage and disengage behaviour and the recovery
 * after NaN or infinity. Expected times are worked out from the sample rate, so they don't depend
 * on one particular rate.
 */
#include "engine/NoiseGate.h"
#include "ChannelTestSupport.h"

#include <gtest/gtest.h>

using namespace channeltest;

namespace
{

AmpCore::EngineSettings gateSettings (float threshold, bool channel7170 = false)
{
    auto s = plainSettings();
    s.gateThresholdDb = threshold;
    s.channel7170 = channel7170;
    return s;
}

struct PreparedGate
{
    explicit PreparedGate (const AmpCore::EngineSettings& s) : settings (s)
    {
        gate.prepare (rate);
        gate.updateFromSettings (settings, rate);
    }

    std::vector<float> run (std::vector<float> signal)
    {
        inBlocks (signal, blockSize, [this] (float* x, int n) { gate.process (x, n, settings); });
        return signal;
    }

    AmpCore::EngineSettings settings;
    AmpCore::NoiseGate gate;
};

std::vector<float> concat (std::vector<float> a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** A sine whose RMS sits levelDb away from 0 dB. */
std::vector<float> sineAtRms (float levelDb, int numSamples)
{
    // A sine of amplitude A has an RMS of A / sqrt(2), hence the factor. The explicit -400 dB
    // floor replaces JUCE's default of -100 dB, which would turn the start level of -280 dB (open
    // threshold -80, start -200) into exact zeros instead of a tiny signal.
    return sine (std::sqrt (2.0f) * juce::Decibels::decibelsToGain (levelDb, -400.0f), 1000.0, numSamples);
}

int ms (double milliseconds)   { return (int) std::lround (milliseconds * rate / 1000.0); }

} // namespace

//==============================================================================
TEST (NoiseGateMapping, OpenThresholdCountsUpFromMinus100)
{
    // The open threshold is -100 minus the setting, so a setting nearer 0 gives a lower threshold
    // and a more easily opened gate. Settings very close to 0 count as off: -0.04 is off and -0.1
    // is on.
    EXPECT_FLOAT_EQ (AmpCore::NoiseGate::openThresholdDb (-100.0f), 0.0f);
    EXPECT_FLOAT_EQ (AmpCore::NoiseGate::openThresholdDb (-50.0f), -50.0f);
    EXPECT_FLOAT_EQ (AmpCore::NoiseGate::openThresholdDb (-20.0f), -80.0f);
    EXPECT_FALSE (AmpCore::NoiseGate::isEnabled (0.0f));
    EXPECT_FALSE (AmpCore::NoiseGate::isEnabled (-0.04f));
    EXPECT_TRUE (AmpCore::NoiseGate::isEnabled (-0.1f));
}

TEST (NoiseGate, OffPassesTheSignalUntouched)
{
    for (const auto threshold : { 0.0f, -0.04f })
    {
        PreparedGate gate (gateSettings (threshold));
        const auto input = noise (0.001f, 4800, 7);
        // An exact comparison, since a gain merely close to 1 would also alter samples;
        // firstDifference gives -1 when nothing differs.
        EXPECT_EQ (firstDifference (gate.run (input), input), -1) << "threshold " << threshold;
    }
}

//==============================================================================
struct GateLevelCase
{
    float threshold;         // the "Gate" setting
    float startDb;           // relative to the open threshold, held 150 ms
    float levelDb;           // relative to the open threshold, then held 500 ms
    // State expected in the last 50 ms: true means a gain near 1, false a gain near 0.
    bool expectOpen;
};

class NoiseGateLevels : public ::testing::TestWithParam<GateLevelCase> {};

TEST_P (NoiseGateLevels, OpensAboveThresholdAndClosesSixDbBelow)
{
    const auto& c = GetParam();
    const auto openDb = AmpCore::NoiseGate::openThresholdDb (c.threshold);
    PreparedGate gate (gateSettings (c.threshold));

    // The first level decides whether the gate is open when the second begins. With setting -50
    // and start +10 the input goes from -40 to -53 dB, which lies between the open threshold of
    // -50 and the close threshold of -56, so the gate stays open; the same -53 dB after near
    // silence leaves it closed.
    const auto input = concat (sineAtRms (openDb + c.startDb, ms (150)), sineAtRms (openDb + c.levelDb, ms (500)));
    const auto output = gate.run (input);

    const auto end = (int) input.size();
    // Measured at the very end so that the detector, the hold and a 50 ms release have run out;
    // before that a closing gate would still show a gain well above the 0.002 tolerance.
    const auto gain = rms (output, end - ms (50), end) / rms (input, end - ms (50), end);
    EXPECT_NEAR (gain, c.expectOpen ? 1.0f : 0.0f, 2.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Thresholds, NoiseGateLevels, ::testing::Values (
    // from closed (silence first): opens only above the open threshold
    GateLevelCase { -20.0f, -200.0f, 3.0f, true },
    GateLevelCase { -20.0f, -200.0f, -3.0f, false },
    GateLevelCase { -50.0f, -200.0f, 3.0f, true },
    GateLevelCase { -50.0f, -200.0f, -3.0f, false },
    GateLevelCase { -90.0f, -200.0f, 3.0f, true },
    GateLevelCase { -90.0f, -200.0f, -3.0f, false },
    GateLevelCase { -100.0f, -200.0f, 2.0f, true },
    GateLevelCase { -100.0f, -200.0f, -3.0f, false },
    // from open: stays open down to 6 dB below the open threshold
    GateLevelCase { -50.0f, 10.0f, -3.0f, true },
    GateLevelCase { -50.0f, 10.0f, -9.0f, false },
    GateLevelCase { -90.0f, 10.0f, -5.0f, true },
    GateLevelCase { -90.0f, 10.0f, -8.0f, false }));

//==============================================================================
struct GateReleaseCase
{
    bool channel7170;
    // Time constant of the release: the gain falls to 1/e this long after the hold ends.
    double releaseMs;
};

class NoiseGateRelease : public ::testing::TestWithParam<GateReleaseCase> {};

TEST_P (NoiseGateRelease, HoldsTwentyMillisecondsThenReleasesWithTheChannelTime)
{
    // Loud DC, then quiet DC below the close threshold: the output / input ratio is the gain.
    const auto& c = GetParam();
    PreparedGate gate (gateSettings (-50.0f, c.channel7170));
    // On DC the RMS equals the sample value, so these are -20 dB and -80 dB, well clear of the
    // thresholds at -50 and -56 dB.
    const float loud = 0.1f, quiet = 1.0e-4f;
    const auto dropAt = ms (100);

    auto input = std::vector<float> ((size_t) dropAt, loud);
    // resize() keeps the loud part and fills the rest, so the quiet part runs from 100 to 400 ms.
    input.resize ((size_t) ms (400), quiet);
    const auto output = gate.run (input);

    // The detector (10 ms time constant) falls from loud^2 toward quiet^2 after the drop.
    const auto d = std::exp (-1.0 / (0.01 * rate));
    const auto closePower = std::pow (10.0, -56.0 / 10.0);
    const auto startPower = (double) loud * loud, endPower = (double) quiet * quiet;
    // Solves startPower * d^n + endPower * (1 - d^n) = closePower for n. Here d^n is about 2.5e-4,
    // which takes 8.29 time constants or roughly 83 ms, so the release is due about 103 ms after
    // the drop.
    const auto belowClose = (int) std::ceil (std::log ((closePower - endPower) / (startPower - endPower)) / std::log (d));

    // Stays -1 if the gain never drops, which then fails the check below. A gain of 0.999 is
    // reached a thousandth of a time constant into the release, a delay the tolerance of 3 samples
    // has to absorb.
    int releaseStart = -1;

    for (int i = dropAt; i < (int) output.size() && releaseStart < 0; ++i)
        if (output[(size_t) i] / quiet < 0.999f)
            releaseStart = i - dropAt;

    EXPECT_NEAR (releaseStart, belowClose + ms (20), 3);

    int toOneOverE = -1;

    for (int i = dropAt + releaseStart; i < (int) output.size() && toOneOverE < 0; ++i)
        if (output[(size_t) i] / quiet < (float) std::exp (-1.0))
            toOneOverE = i - dropAt - releaseStart;

    EXPECT_NEAR (toOneOverE, ms (c.releaseMs), 3);
}

INSTANTIATE_TEST_SUITE_P (Channels, NoiseGateRelease, ::testing::Values (GateReleaseCase { true, 25.0 },
                                                                         GateReleaseCase { false, 50.0 }));

//==============================================================================
TEST (NoiseGate, FirstRefreshAfterResetEngagesWithoutFade)
{
    // At the lowest setting a -40 dB signal is closed out; with the enable seeded at 1 the
    // release starts at once (50 ms), with a 23 ms fade-in it would lag visibly.
    PreparedGate gate (gateSettings (-100.0f));
    // The constructor has already refreshed the gate once, so reset() is needed to make the next
    // refresh count as the first.
    gate.gate.reset();
    gate.gate.updateFromSettings (gate.settings, rate);

    const auto input = std::vector<float> ((size_t) ms (20), 0.01f);
    const auto output = gate.run (input);
    // The gain starts at 1 and already decays on sample 0, hence the + 1: after 10 ms of a 50 ms
    // release it is about exp(-0.2) = 0.82.
    EXPECT_NEAR (output[(size_t) ms (10)] / 0.01f, std::exp (-(ms (10) + 1) / (0.05 * rate)), 0.01);
}

TEST (NoiseGate, SwitchedOffReopensAndThenPassesUntouched)
{
    PreparedGate gate (gateSettings (-100.0f));
    gate.run (std::vector<float> ((size_t) ms (200), 0.01f));   // closed

    gate.settings.gateThresholdDb = 0.0f;
    const auto output = gate.run (std::vector<float> ((size_t) ms (40), 0.01f));

    // The gate was closed down to a few percent, so a first sample under half the input shows that
    // it reopens gradually rather than jumping to 1.
    EXPECT_LT (output[0], 0.005f);

    // From 23 ms on the samples must match exactly. ASSERT stops at the first mismatch instead of
    // reporting each following sample.
    for (int i = (int) std::floor (0.023 * rate); i < (int) output.size(); ++i)
        ASSERT_EQ (output[(size_t) i], 0.01f) << i;
}

TEST (NoiseGate, RecoversFromNonFiniteInput)
{
    PreparedGate gate (gateSettings (-50.0f));
    auto input = sineAtRms (-20.0f, ms (200));
    // A recursive detector that took in a NaN would hold it for good. Both bad samples lie far
    // before the last 50 ms, so the input RMS used as reference stays finite.
    input[100] = std::numeric_limits<float>::quiet_NaN();
    input[101] = std::numeric_limits<float>::infinity();

    const auto output = gate.run (input);
    const auto end = (int) input.size();
    EXPECT_NEAR (rms (output, end - ms (50), end) / rms (input, end - ms (50), end), 1.0f, 1.0e-3f);
}
