/*
 * Tests the compressor, overdrive and booster pedals through one wrapper, Pedal, which prepares
 * them, refreshes their settings and runs a signal through the selected one in blocks.
 * Steady-state tests play a long sine, measure only its end and compare the level with a formula
 * written out in the test, so the formulas must change together with the pedal's curves. The
 * switching tests rely on state carried between run() calls: a pedal is first settled, then
 * switched, and its output is compared with the dry input sample by sample.
 */
#include "engine/RadidOverdrive.h"
#include "engine/ViraCompressor.h"
#include "engine/ZizBooster.h"
#include "ChannelTestSupport.h"

#include <gtest/gtest.h>

using namespace channeltest;

namespace
{

int ms (double milliseconds)   { return (int) std::lround (milliseconds * rate / 1000.0); }

/** Any of the three pedals behind one call shape, prepared and refreshed like the engine does. */
struct Pedal
{
    enum class Kind { vira, radid, ziz };

    // The three pedals are prepared whatever the kind is, which keeps the constructor free of a
    // switch; run() then uses just the selected one.
    Pedal (Kind k, const AmpCore::EngineSettings& s) : kind (k), settings (s)
    {
        vira.prepare (monoSpec());
        radid.prepare (monoSpec());
        ziz.prepare (monoSpec());
        refresh();
    }

    // The compressor has no update call here and gets its settings through process() alone.
    void refresh()
    {
        radid.updateFromSettings (settings, rate);
        ziz.updateFromSettings (settings, rate);
    }

    // The conditional expression yields a reference to one of the three flags, so the assignment
    // lands in the settings. No refresh is needed, as process() is handed the settings with each
    // block.
    void setOn (bool on)
    {
        (kind == Kind::vira ? settings.compressorOn : kind == Kind::radid ? settings.overdriveOn : settings.boosterOn) = on;
    }

    std::vector<float> run (std::vector<float> signal)
    {
        inBlocks (signal, blockSize, [this] (float* x, int n)
        {
            switch (kind)
            {
                case Kind::vira:  vira.process (x, n, settings); break;
                case Kind::radid: radid.process (x, n, settings); break;
                case Kind::ziz:   ziz.process (x, n, settings); break;
            }
        });
        return signal;
    }

    Kind kind;
    AmpCore::EngineSettings settings;
    AmpCore::ViraCompressor vira;
    AmpCore::RadidOverdrive radid;
    AmpCore::ZizBooster ziz;
};

/** Magnitude of a bilinear second-order high- or low-pass, from the analogue prototype at the
    pre-warped frequency. */
double bilinearMagnitude (bool highPass, double hz, double cornerHz, double q)
{
    // Frequency relative to the corner after the tangent warping of the bilinear transform, so w
    // is 1 at the corner and the magnitude there equals q, for instance 0.7 or about -3.1 dB. Both
    // frequencies must lie below half the sample rate.
    const auto w = std::tan (juce::MathConstants<double>::pi * hz / rate)
                 / std::tan (juce::MathConstants<double>::pi * cornerHz / rate);
    const auto denominator = std::sqrt ((1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q));
    return (highPass ? w * w : 1.0) / denominator;
}

double peakMagnitude (double hz, double centreHz, double q, double gainDb)
{
    // makePeakFilter wants a linear gain factor, hence the conversion. The result is linear too
    // and can be multiplied with the other filter magnitudes.
    const juce::dsp::IIR::Coefficients<float> peak (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        rate, (float) centreHz, (float) q, juce::Decibels::decibelsToGain ((float) gainDb)));
    return peak.getMagnitudeForFrequency (hz, rate);
}

} // namespace

//==============================================================================
struct ViraCase
{
    // inputPeakDb is the peak of the sine, not its RMS; the expected curve is built on peaks as
    // well.
    float amount, levelDb, inputPeakDb;
};

class ViraStaticCurve : public ::testing::TestWithParam<ViraCase> {};

TEST_P (ViraStaticCurve, SteadySineFollowsTheSixToOneCurve)
{
    const auto& c = GetParam();
    auto s = plainSettings();
    s.compressorOn = true;
    s.compressorAmount = c.amount;
    s.compressorLevelDb = c.levelDb;

    Pedal pedal (Pedal::Kind::vira, s);
    const auto amplitude = juce::Decibels::decibelsToGain (c.inputPeakDb);
    const auto output = pedal.run (sine (amplitude, 1000.0, ms (300)));

    const auto threshold = -3.0f * c.amount - 10.0f;
    // A 6:1 ratio leaves a sixth of the excess and removes five sixths. With amount 5 and a -6 dB
    // peak the threshold is -25 dB, so 19 dB of excess gives 15.8 dB of reduction.
    const auto reductionDb = std::max (0.0f, (c.inputPeakDb - threshold) * 5.0f / 6.0f);
    // Makeup grows with the amount, 0.9 dB per step on top of 3 dB. In the same example the level
    // becomes -6 + 7.5 - 15.8 = -14.3 dB, and the tanh stage below turns that into about -13.6 dB.
    const auto driven = amplitude * juce::Decibels::decibelsToGain (0.9f * c.amount + 3.0f + c.levelDb - reductionDb);
    const auto expectedDb = toDb (0.63095737f * std::tanh (1.8f * driven));

    // The first 250 ms are skipped so that the switch-on fade and the gain reduction have settled.
    EXPECT_NEAR (toDb (peak (output, ms (250), ms (300))), expectedDb, 0.5f);
}

// The last case also stays below its threshold, which amount 10 moves down to -40 dB.
INSTANTIATE_TEST_SUITE_P (Levels, ViraStaticCurve, ::testing::Values (
    ViraCase { 0.0f, 0.0f, -20.0f },     // below the -10 dB threshold: makeup and tanh only
    ViraCase { 0.0f, 0.0f, 0.0f },
    ViraCase { 5.0f, 0.0f, -6.0f },
    ViraCase { 5.0f, -6.0f, -12.0f },
    ViraCase { 10.0f, 0.0f, -3.0f },
    ViraCase { 10.0f, 6.0f, -45.0f }));

//==============================================================================
struct RadidCase
{
    float drive;
    bool vintage;
};

class RadidSmallSignal : public ::testing::TestWithParam<RadidCase> {};

TEST_P (RadidSmallSignal, GainIsPreGainTimesClipperSlopeThroughTheFilters)
{
    const auto& c = GetParam();
    auto s = plainSettings();
    s.overdriveOn = true;
    s.overdriveDrive = c.drive;
    s.overdriveVintage = c.vintage;
    // The expected gain below has no terms for tone, bite or level, so it holds for these three
    // values and can't be reused for others.
    s.overdriveTone = 10.0f;
    s.overdriveBite = 0.0f;
    s.overdriveLevelDb = 0.0f;

    Pedal pedal (Pedal::Kind::radid, s);
    const double hz = 1000.0;
    // Small enough to stay on the straight part of the clipper: at full drive, 30 dB of pre-gain
    // and a slope of 6 bring it to about 0.02.
    const auto input = sine (1.0e-4f, hz, ms (300));
    const auto output = pedal.run (input);

    const auto preGainDb = 2.0 + 2.8 * c.drive;
    // The two branches meet at drive 5, where both give 3.5; above that the slope rises faster.
    const auto slope = c.drive <= 5.0f ? 2.0 + 0.3 * c.drive : 3.5 + 0.5 * (c.drive - 5.0);
    const auto filters = bilinearMagnitude (true, hz, c.vintage ? 180.0 : 300.0, 0.7)
                       * peakMagnitude (hz, 1200.0, 0.8, 1.5)
                       * bilinearMagnitude (false, hz, 9000.0, 1.2);
    // At drive 5 this is 16 dB of pre-gain plus 10.9 dB for the slope of 3.5, minus a fixed 10 dB,
    // plus whatever the filters add or take away.
    const auto expectedDb = preGainDb + 20.0 * std::log10 (slope * filters) - 10.0;

    const auto measuredDb = toDb (rms (output, ms (200), ms (300)) / rms (input, ms (200), ms (300)));
    EXPECT_NEAR (measuredDb, expectedDb, 0.1);
}

INSTANTIATE_TEST_SUITE_P (DriveAndMode, RadidSmallSignal, ::testing::Values (RadidCase { 5.0f, false },
                                                                             RadidCase { 5.0f, true },
                                                                             RadidCase { 10.0f, false },
                                                                             RadidCase { 10.0f, true }));

TEST (RadidOverdrive, DriveCurveAndPreGain)
{
    EXPECT_FLOAT_EQ (AmpCore::RadidOverdrive::clipperDrive (5.0f), 3.5f);
    EXPECT_FLOAT_EQ (AmpCore::RadidOverdrive::preGainDb (5.0f), 16.0f);
    EXPECT_FLOAT_EQ (AmpCore::RadidOverdrive::clipperDrive (10.0f), 6.0f);
    EXPECT_FLOAT_EQ (AmpCore::RadidOverdrive::preGainDb (10.0f), 30.0f);
}

//==============================================================================
TEST (ZizBooster, AmountZeroIsBitExactOnceSettled)
{
    auto s = plainSettings();
    s.boosterOn = true;
    s.boosterAmount = 0.0f;
    // A high drive makes any leak of the driven band visible; with amount 0 it must contribute
    // nothing at all.
    s.boosterDriveDb = 30.0f;

    Pedal pedal (Pedal::Kind::ziz, s);
    // Lets the switch-on fade finish first. The second run continues with the same pedal and its
    // filter state.
    pedal.run (noise (0.5f, ms (100), 3));

    const auto input = noise (0.5f, ms (50), 4);
    EXPECT_EQ (firstDifference (pedal.run (input), input), -1);
}

TEST (ZizBooster, AddsTheDrivenBandAtItsCentre)
{
    // A small sine at the centre passes the 0 dB band-pass and the nearly linear clipper, so
    // the booster adds amount x drive times the input.
    auto s = plainSettings();
    s.boosterOn = true;
    s.boosterAmount = 0.5f;
    s.boosterDriveDb = 12.0f;
    s.boosterFreqHz = 800.0f;

    Pedal pedal (Pedal::Kind::ziz, s);
    const auto input = sine (1.0e-4f, 800.0, ms (300));
    const auto output = pedal.run (input);

    // At its centre a band-pass has no phase shift, so the amplitudes simply add: 12 dB is a
    // factor of 3.98, giving 1 + 0.5 * 3.98 = 2.99.
    const auto expected = 1.0f + 0.5f * juce::Decibels::decibelsToGain (12.0f);
    EXPECT_NEAR (rms (output, ms (200), ms (300)) / rms (input, ms (200), ms (300)), expected, 0.01f);
}

TEST (ZizBooster, BandNarrowsWithDriveUpToTwentyFourDb)
{
    EXPECT_FLOAT_EQ (AmpCore::ZizBooster::bandQ (0.0f), 0.4f);
    EXPECT_FLOAT_EQ (AmpCore::ZizBooster::bandQ (12.0f), 0.4f);
    // Halfway between 12 and 24 dB, so Q is halfway between 0.4 and 1.0; below and above that
    // range it stays constant.
    EXPECT_FLOAT_EQ (AmpCore::ZizBooster::bandQ (18.0f), 0.7f);
    EXPECT_FLOAT_EQ (AmpCore::ZizBooster::bandQ (36.0f), 1.0f);
}

//==============================================================================
class PedalSwitchOff : public ::testing::TestWithParam<Pedal::Kind> {};

TEST_P (PedalSwitchOff, FadesOverTwentyThreeMillisecondsThenBypassesExactly)
{
    auto s = plainSettings();
    // With amount 0 the booster would match the input exactly even when switched on, and the
    // checks for a difference during the fade could not pass.
    s.boosterAmount = 1.0f;
    s.boosterDriveDb = 24.0f;

    Pedal pedal (GetParam(), s);
    pedal.setOn (true);
    pedal.run (noise (0.3f, ms (100), 11));

    pedal.setOn (false);
    const auto input = noise (0.3f, ms (60), 12);
    const auto output = pedal.run (input);
    const auto rampLength = (int) std::floor (0.023 * rate);

    // Compares exactly over the half-open range from..to.
    auto differs = [&] (int from, int to)
    {
        for (int i = from; i < to; ++i)
            if (output[(size_t) i] != input[(size_t) i])
                return true;

        return false;
    };

    EXPECT_TRUE (differs (0, 32));
    // Looks just before the end of the ramp, so a fade that finishes too early fails. Sample
    // rampLength - 1 is in neither range, so either result is accepted there.
    EXPECT_TRUE (differs (rampLength - 64, rampLength - 1));
    EXPECT_FALSE (differs (rampLength, (int) input.size()));
}

INSTANTIATE_TEST_SUITE_P (Pedals, PedalSwitchOff, ::testing::Values (Pedal::Kind::vira, Pedal::Kind::radid, Pedal::Kind::ziz));

TEST (PedalSwitch, AfterResetAPedalFadesInFromSilence)
{
    auto s = plainSettings();
    s.overdriveOn = true;
    // The flag is set before construction, so the pedal is on from its first refresh; even then it
    // has to fade in.
    Pedal pedal (Pedal::Kind::radid, s);

    const auto input = sine (0.1f, 500.0, ms (40));
    const auto output = pedal.run (input);

    // The fade starts at 0, so the first sample is still almost all dry.
    EXPECT_LT (std::abs (output[0] - input[0]), 1.0e-3f);
    // Starts at 25 ms, just after the 23 ms fade, where the overdrive gain must be fully there.
    EXPECT_GT (rms (output, ms (25), ms (40)), 2.0f * rms (input, ms (25), ms (40)));
}
