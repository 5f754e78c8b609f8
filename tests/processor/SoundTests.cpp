#include "SoundTestSupport.h"

#include <iomanip>
#include <iostream>

// Listening checks in numbers: the two amplifier channels and the cabinets, measured on the
// whole processor with a guitar-like pluck and a sine.
namespace
{
using namespace soundtest;

constexpr auto settleSamples = (size_t) (0.5 * testRate);    // skipped before measuring: ramps, fades, plucks' attack

/** A plucked string (Karplus-Strong) into a seeded noise burst, decaying like a guitar note. */
void addPluck (Signal& out, double frequency, double startSeconds, float peak, juce::int64 seed)
{
    const auto period = (size_t) std::lround (testRate / frequency);
    juce::Random random (seed);
    std::vector<float> line (period);

    for (auto& x : line)
        x = peak * (random.nextFloat() * 2.0f - 1.0f);

    float previous = 0.0f;

    for (auto i = (size_t) (startSeconds * testRate), k = (size_t) 0; i < out.size(); ++i, ++k)
    {
        auto& cell = line[k % period];
        const auto x = cell;
        out[i] += x;
        cell = 0.996f * 0.5f * (x + previous);
        previous = x;
    }
}

/** The low E and the A string plucked one second apart, peaks near -6 dBFS. */
Signal pluckedStrings()
{
    Signal s ((size_t) (2.5 * testRate), 0.0f);
    addPluck (s, 82.41, 0.0, 0.5f, 17);
    addPluck (s, 110.0, 1.0, 0.5f, 29);
    return s;
}

bool allFinite (const Signal& s)
{
    return std::all_of (s.begin(), s.end(), [] (float x) { return std::isfinite (x); });
}

/** RMS after the settle time, in dBFS. */
double rmsDb (const Signal& s)
{
    const auto first = settleSamples;
    double sum = 0.0;

    for (auto i = first; i < s.size(); ++i)
        sum += (double) s[i] * s[i];

    return juce::Decibels::gainToDecibels (std::sqrt (sum / (double) (s.size() - first)), -200.0);
}

/** Magnitude-weighted mean frequency of the averaged spectrum (4096-sample frames, half overlap). */
double spectralCentroid (const Signal& s)
{
    constexpr int order = 12;
    constexpr size_t size = (size_t) 1 << order;
    std::vector<double> sum (size / 2 + 1, 0.0);

    for (auto start = settleSamples; start + size <= s.size(); start += size / 2)
    {
        const auto frame = magnitudeSpectrum (s, start, order);

        for (size_t b = 0; b < sum.size(); ++b)
            sum[b] += frame[b];
    }

    double weighted = 0.0, total = 0.0;

    for (size_t b = 1; b < sum.size(); ++b)
    {
        weighted += sum[b] * (double) b * testRate / (double) size;
        total += sum[b];
    }

    return total > 0.0 ? weighted / total : 0.0;
}

//==============================================================================
struct ChannelCase
{
    const char* name;
    float channelSwitch;
    double centroidRatioLimit;      // with cabinets against without; the cleaner 777 has less top to lose
};

const ChannelCase channels[] { { "7170", 1.0f, 0.6 }, { "777", 0.0f, 0.7 } };

/** One channel at its defaults with the cabinets out of the way, which passes the amplifier at full level.
    A hot pick is a -12 dBFS sine, a soft one -30 dBFS, both at 110 Hz (the open A string). */
struct AmpFigures
{
    double thd, thdSoft, sineDb, sineSoftDb, pluckDb;
    bool finite;
};

AmpFigures measureAmp (const ChannelCase& channel)
{
    const Settings settings { { "channelSwitch", channel.channelSwitch }, { "cab1On", 0.0f }, { "cab2On", 0.0f } };
    const auto hot = render (settings, sine (110.0, -12.0f, 1.5));
    const auto soft = render (settings, sine (110.0, -30.0f, 1.5));
    const auto pluck = render (settings, pluckedStrings());
    return { totalHarmonicDistortion (hot, 110.0, settleSamples), totalHarmonicDistortion (soft, 110.0, settleSamples), rmsDb (hot), rmsDb (soft),
             rmsDb (pluck), allFinite (hot) && allFinite (soft) && allFinite (pluck) };
}

/** Both channels, measured once for the suite. */
const std::array<AmpFigures, 2>& ampFigures()
{
    static const auto figures = []
    {
        std::array<AmpFigures, 2> f { measureAmp (channels[0]), measureAmp (channels[1]) };

        for (size_t i = 0; i < f.size(); ++i)
            std::cout << std::fixed << std::setprecision (1) << "[sound] " << channels[i].name
                      << " no cabinets, 110 Hz sine: THD " << 100.0 * f[i].thd << " % at -12 dBFS, "
                      << 100.0 * f[i].thdSoft << " % at -30 dBFS; out " << f[i].sineDb << " / " << f[i].sineSoftDb
                      << " dBFS RMS; pluck " << f[i].pluckDb << " dBFS RMS\n";

        return f;
    }();

    return figures;
}

TEST (AmpSound, HighGainChannelDistortsClearlyMoreThanClean)
{
    const auto& f = ampFigures();

    for (size_t i = 0; i < f.size(); ++i)
    {
        const std::string prefix = channels[i].name;
        RecordProperty (prefix + "ThdPercentAtMinus12", juce::String (100.0 * f[i].thd, 1).toStdString());
        RecordProperty (prefix + "ThdPercentAtMinus30", juce::String (100.0 * f[i].thdSoft, 1).toStdString());
        RecordProperty (prefix + "SineDb", juce::String (f[i].sineDb, 1).toStdString());
        RecordProperty (prefix + "PluckDb", juce::String (f[i].pluckDb, 1).toStdString());
    }

    // Compared at the soft pick: at -12 dBFS the 777's defaults drive it as well, and 110 Hz
    // sits on the power stage's low resonance, which lifts the fundamental of the saturated
    // 7170 over its harmonics, so the hot-pick ratio says little about the channels.
    EXPECT_GT (f[0].thdSoft, 0.03);
    EXPECT_GT (f[0].thdSoft, 2.0 * f[1].thdSoft);

    EXPECT_GT (f[0].thd, 0.03);
    EXPECT_GT (f[1].thd, 0.01);
}

TEST (AmpSound, HighGainChannelIsSaturatedWhereTheCleanOneFollowsThePick)
{
    const auto& f = ampFigures();
    EXPECT_LT (f[0].sineDb - f[0].sineSoftDb, 1.5) << "18 dB harder picking, 7170";
    EXPECT_GT (f[1].sineDb - f[1].sineSoftDb, 3.0) << "18 dB harder picking, 777";
}

TEST (AmpSound, ChannelsSitWithinTwelveDecibelsOfEachOther)
{
    const auto& f = ampFigures();

    for (const auto& one : f)
    {
        EXPECT_TRUE (one.finite);
        EXPECT_GT (one.sineDb, -40.0);
        EXPECT_LT (one.sineDb, 12.0);
    }

    EXPECT_NEAR (f[0].sineDb, f[1].sineDb, 12.0);
    EXPECT_NEAR (f[0].pluckDb, f[1].pluckDb, 12.0);
}

//==============================================================================
class CabinetSound : public ::testing::TestWithParam<ChannelCase> {};

TEST_P (CabinetSound, CabinetsPullTheSpectrumFarDown)
{
    const auto& channel = GetParam();
    const auto input = pluckedStrings();
    const auto withCabs = render ({ { "channelSwitch", channel.channelSwitch } }, input);
    const auto withoutCabs = render ({ { "channelSwitch", channel.channelSwitch }, { "cab1On", 0.0f }, { "cab2On", 0.0f } }, input);

    ASSERT_TRUE (allFinite (withCabs));
    ASSERT_TRUE (allFinite (withoutCabs));
    EXPECT_GT (rmsDb (withCabs), -50.0) << "cabinets must not silence the amplifier";

    const auto on = spectralCentroid (withCabs);
    const auto off = spectralCentroid (withoutCabs);
    std::cout << std::fixed << std::setprecision (0) << "[sound] " << channel.name << " spectral centroid: cabinets "
              << on << " Hz, none " << off << " Hz\n";
    RecordProperty ("centroidWithCabinetsHz", (int) std::lround (on));
    RecordProperty ("centroidWithoutCabinetsHz", (int) std::lround (off));

    EXPECT_LT (on, channel.centroidRatioLimit * off);
}

INSTANTIATE_TEST_SUITE_P (BothChannels, CabinetSound, ::testing::ValuesIn (channels),
                          [] (const auto& info) { return std::string ("amp") + info.param.name; });
} // namespace
