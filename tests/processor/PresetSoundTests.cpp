/*
 * Plays synthetic signals through the processor with embedded .orv presets loaded, then checks
 * loudness, peak, gate behaviour and distortion. GuitarPhrase builds one repeatable signal, which
 * guitarPhrase() keeps for the whole run; measureLoudness renders it and hands both channels to
 * integratedLoudness. The loudness suites compare two such measurements, and the gate suite
 * compares two renders of one decaying note that differ in gateThreshold. The last test sends a
 * sine through the presets with "clean" in their file name. shippedPresetFiles supplies the names
 * throughout, so a newly embedded preset is picked up without an edit here.
 */
#include "engine/FactoryCabs.h"
#include "SoundTestSupport.h"

#include <iomanip>
#include <iostream>
#include <numeric>

// The shipped presets as a player meets them: loaded from the built-in documents into the real
// processor, they sit at one loudness, their gates leave ringing notes alone, and the clean ones
// are clean.
namespace
{
using namespace soundtest;

constexpr double loudnessWindowLu = 2.0;
constexpr double peakLimitDb = -1.0;
constexpr double phrasePeakDb = -6.0;

std::vector<juce::String> shippedPresetFiles()
{
    std::vector<juce::String> names;

    for (const auto& resource : findEmbeddedResources (".orv"))
        names.push_back (resource.fileName);

    return names;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so the extension
// and all punctuation go: "Default.orv" becomes "Default". Names must also stay unique, so two
// files that differ only in spaces or punctuation would clash.
std::string testName (const ::testing::TestParamInfo<juce::String>& info)
{
    return info.param.upToLastOccurrenceOf (".", false, false)
        .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        .toStdString();
}

//==============================================================================
/** The guitar phrase of tools/sound/loudness.py, step for step, so both measure the same thing. */
class GuitarPhrase
{
public:
    /** 6.5 s: single notes, a palm-muted riff with stabs, two strummed chords, half a second of silence. */
    static Signal make()
    {
        std::vector<double> out ((size_t) (6.5 * testRate), 0.0);
        // Must not be zero, because an xorshift generator that starts at zero stays there. Each
        // note takes the next seed, so reordering the addNote calls changes the noise in every
        // later note.
        std::uint32_t seed = 1;
        const double singleNotes[] { e3, g3, a3, d4 };

        for (size_t i = 0; i < std::size (singleNotes); ++i)
            addNote (out, singleNotes[i], 0.5 * (double) i, 0.48, 0.6, seed++, 1.0);

        // An eighth note at 160 BPM lasts 0.1875 s. Eight of them fill the 1.5 s from 2.0 s to 3.5
        // s, where the first chord starts.
        constexpr double eighth = 60.0 / 160.0 / 2.0;
        const std::vector<std::vector<double>> riff { { e2 }, { e2 }, { e2, 123.47 }, { e2 }, { e2 }, { 98.0, 146.83 },
                                                      { e2 }, { a2, 164.81 } };

        for (size_t i = 0; i < riff.size(); ++i)
        {
            // Entries with two notes are stabs: they ring for 0.9 of the eighth at full
            // brightness. Single notes are palm-muted, with 0.6 of the eighth and a darker pluck.
            const auto stab = riff[i].size() > 1;

            for (const auto f : riff[i])
                addNote (out, f, 2.0 + (double) i * eighth, eighth * (stab ? 0.9 : 0.6), 0.7, seed++, stab ? 1.0 : 0.35);
        }

        const std::pair<double, std::vector<double>> chords[] { { 3.5, { e2, 123.47, e3, 207.65, b3, e4 } },
                                                                { 4.75, { a2, e3, a3, 277.18, e4 } } };

        // Strings enter 12 ms apart, and each length shrinks by the same amount, so the whole
        // chord is muted together 1.24 s after its start. The second chord therefore ends near
        // 5.99 s and leaves the tail silent.
        for (const auto& [start, strings] : chords)
            for (size_t s = 0; s < strings.size(); ++s)
                addNote (out, strings[s], start + 0.012 * (double) s, 1.24 - 0.012 * (double) s, 0.4, seed++, 1.0);

        double peak = 0.0;

        for (const auto x : out)
            peak = std::max (peak, std::abs (x));

        // Scales the finished mix rather than each note, so overlapping strings cannot push the
        // peak past -6 dBFS, a factor of about 0.501.
        const auto scale = std::pow (10.0, phrasePeakDb / 20.0) / peak;
        Signal phrase (out.size());
        std::transform (out.begin(), out.end(), phrase.begin(), [scale] (double x) { return (float) (x * scale); });
        return phrase;
    }

private:
    static constexpr double e2 = 82.41, a2 = 110.0, e3 = 164.81, g3 = 196.0, a3 = 220.0, b3 = 246.94, d4 = 293.66,
                            e4 = 329.63;

    struct XorShift32
    {
        std::uint32_t state;

        // Maps the 32-bit state to the open range -1 to 1: a state of 2147483648 gives 0. The
        // state never becomes zero as long as the seed was not.
        double nextBipolar()
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state / 2147483648.0 - 1.0;
        }
    };

    /** A Karplus-Strong string for length seconds, then muted over 15 ms; brightness < 1 low-passes the pluck. */
    static void addNote (std::vector<double>& out, double frequency, double start, double length, double peak,
                         std::uint32_t seed, double brightness)
    {
        // The delay line's length sets the pitch. For 82.41 Hz at 48 kHz it is 582 samples; the
        // averaging below adds half a sample, so the string sounds at 48000 / 582.5, about 82.40
        // Hz.
        const auto period = (size_t) std::max (2L, std::lround (testRate / frequency));
        XorShift32 random { seed };
        std::vector<double> line;
        double smoothed = 0.0;

        for (size_t i = 0; i < period; ++i)
        {
            // A one-pole low-pass over the noise. With brightness 1.0 it passes each random value
            // unchanged; with 0.35 it moves only 35 % of the way to it, which dulls the pluck.
            smoothed += brightness * (random.nextBipolar() - smoothed);
            line.push_back (peak * smoothed);
        }

        const auto first = (size_t) (start * testRate);
        const auto sustain = (size_t) (length * testRate);
        const auto fade = (size_t) (0.015 * testRate);
        // Cuts a note off at the end of the buffer. The subtraction is unsigned, so start must lie
        // inside the buffer.
        const auto count = std::min (sustain + fade, out.size() - first);
        double previous = 0.0;

        for (size_t k = 0; k < count; ++k)
        {
            auto& cell = line[k % period];
            // Copied before the cell is overwritten, since both the output and the next cell's
            // average need the old value.
            const auto x = cell;
            const auto gain = k < sustain ? 1.0 : 1.0 - (double) (k - sustain) / (double) fade;
            out[first + k] += gain * x;
            // Averaging two neighbours loses treble on each trip round the line, and 0.996 makes
            // the whole string decay, so high partials die first as on a real string.
            cell = 0.996 * 0.5 * (x + previous);
            previous = x;
        }
    }
};

const Signal& guitarPhrase()
{
    static const auto phrase = GuitarPhrase::make();
    return phrase;
}

/** ITU-R BS.1770 integrated loudness (LUFS) of equally weighted channels at 48 kHz: K-weighting,
    400 ms blocks with 75 % overlap, absolute gate -70 LUFS, relative gate -10 LU. */
double integratedLoudness (const std::vector<const Signal*>& channels)
{
    // At 48 kHz: the high shelf, then the high-pass.
    struct Biquad { double b0, b1, b2, a1, a2; };
    constexpr Biquad kWeighting[] {
        { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 },
        { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 }
    };
    // The first channel sets the length for all, so the list must not be empty and the other
    // channels must be at least as long.
    const auto length = channels.front()->size();
    std::vector<double> squares (length, 0.0);

    for (const auto* channel : channels)
    {
        std::vector<double> y (channel->begin(), channel->end());

        for (const auto& f : kWeighting)
        {
            // The filter memory starts at zero for each channel and each stage, so nothing carries
            // over from one to the next.
            double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

            for (auto& v : y)
            {
                const auto out = f.b0 * v + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
                // The older value has to move along before the newer one replaces it.
                x2 = x1, x1 = v, y2 = y1, y1 = out;
                v = out;
            }
        }

        // Channel powers add up before any gating, so the same signal on two channels reads about
        // 3 LU louder than on one.
        for (size_t i = 0; i < length; ++i)
            squares[i] += y[i] * y[i];
    }

    const auto block = (size_t) (0.4 * testRate), step = (size_t) (0.1 * testRate);
    // The extra leading zero lets the energy of any block be read as the difference of two
    // entries, without summing its samples again.
    std::vector<double> prefix (length + 1, 0.0);
    std::partial_sum (squares.begin(), squares.end(), prefix.begin() + 1);

    const auto lufs = [] (double power) { return power > 0.0 ? -0.691 + 10.0 * std::log10 (power) : -200.0; };
    std::vector<double> powers;

    // Only whole blocks count: a 6.5 s signal gives 62 of them, and one shorter than 0.4 s gives
    // none and ends up at -200.
    for (size_t start = 0; start + block <= length; start += step)
        if (const auto z = (prefix[start + block] - prefix[start]) / (double) block; lufs (z) > -70.0)
            powers.push_back (z);

    if (powers.empty())
        return -200.0;

    // The mean is taken over powers, not decibels. With two blocks at -20 and -40 LUFS it is about
    // -23, the gate lands at -33, and only the -20 block counts. The loudest block is never below
    // the mean, so at least one passes and count is not zero.
    const auto relativeGate = lufs (std::accumulate (powers.begin(), powers.end(), 0.0) / (double) powers.size()) - 10.0;
    double sum = 0.0;
    int count = 0;

    for (const auto z : powers)
        if (lufs (z) > relativeGate)
            sum += z, ++count;

    return lufs (sum / count);
}

struct LoudnessFigures
{
    double loudness, peakDb;
};

LoudnessFigures measureLoudness (const juce::String& fileName,
                                 AmpCore::OversamplingChoice oversampling = AmpCore::defaultOversampling)
{
    const auto out = renderStereo ([&] (auto& p)
    {
        loadShippedPreset (p, fileName);
        // Set after the preset has loaded, so the requested choice holds whatever the load does.
        p.setOversampling (oversampling);
    }, guitarPhrase());
    // The highest sample on either channel; peaks between samples are not estimated.
    float peak = 0.0f;

    for (const auto* channel : { &out.left, &out.right })
        for (const auto x : *channel)
            peak = std::max (peak, std::abs (x));

    return { integratedLoudness ({ &out.left, &out.right }), juce::Decibels::gainToDecibels ((double) peak, -200.0) };
}

//==============================================================================
class PresetLoudness : public ::testing::TestWithParam<juce::String> {};

TEST_P (PresetLoudness, SitsWithinTwoLuOfTheDefaultAndPeaksBelowMinusOneDbfs)
{
    // Measured once, by whichever preset runs first, and shared by the rest of the suite. The
    // window applies both ways, so a preset fails for being too quiet as well as too loud.
    static const auto reference = measureLoudness ("Default.orv").loudness;
    const auto figures = measureLoudness (GetParam());

    std::cout << std::fixed << std::setprecision (1) << "[sound] " << GetParam() << ": " << figures.loudness
              << " LUFS (" << std::showpos << figures.loudness - reference << std::noshowpos << " LU to Default), peak "
              << figures.peakDb << " dBFS\n";
    RecordProperty ("loudnessLufs", juce::String (figures.loudness, 1).toStdString());
    RecordProperty ("peakDbfs", juce::String (figures.peakDb, 1).toStdString());

    EXPECT_NEAR (figures.loudness, reference, loudnessWindowLu);
    EXPECT_LT (figures.peakDb, peakLimitDb);
}

INSTANTIATE_TEST_SUITE_P (Shipped, PresetLoudness, ::testing::ValuesIn (shippedPresetFiles()), testName);

//==============================================================================
class PresetOversampledLoudness : public ::testing::TestWithParam<juce::String> {};

TEST_P (PresetOversampledLoudness, TheDefaultChoiceSitsWithinHalfALuOfOff)
{
    const auto off = measureLoudness (GetParam(), AmpCore::OversamplingChoice::off).loudness;
    // Leaves out the second argument, so this render uses AmpCore::defaultOversampling.
    const auto oversampled = measureLoudness (GetParam()).loudness;

    std::cout << std::fixed << std::setprecision (2) << "[sound] " << GetParam() << ": " << std::showpos
              << oversampled - off << std::noshowpos << " LU at " << AmpCore::oversamplingName (AmpCore::defaultOversampling)
              << " against Off\n";
    EXPECT_NEAR (oversampled, off, 0.5);
}

INSTANTIATE_TEST_SUITE_P (Shipped, PresetOversampledLoudness, ::testing::ValuesIn (shippedPresetFiles()), testName);

//==============================================================================
/** A note left to ring: harmonics 1..6 at 1/h, the higher ones dying faster, from -6 dBFS down
    past -60 dBFS in 3.2 s. */
Signal sustainedNote (double frequency)
{
    Signal s ((size_t) (3.2 * testRate));

    for (size_t i = 0; i < s.size(); ++i)
    {
        const auto t = (double) i / testRate;
        double x = 0.0;

        // The fundamental falls by 15 dB per second and each higher harmonic by 3 dB more, so over
        // 3.2 s the first loses 48 dB and the sixth 96 dB.
        for (int h = 1; h <= 6; ++h)
            x += std::pow (10.0, -(15.0 + 3.0 * (h - 1)) * t / 20.0) / h
               * std::sin (juce::MathConstants<double>::twoPi * h * frequency * t);

        // A 5 ms linear rise keeps the note from starting with a click.
        s[i] = (float) (std::min (1.0, t / 0.005) * x);
    }

    float peak = 0.0f;

    for (const auto x : s)
        peak = std::max (peak, std::abs (x));

    const auto scale = juce::Decibels::decibelsToGain ((float) phrasePeakDb) / peak;

    for (auto& x : s)
        x *= scale;

    return s;
}

class PresetGate : public ::testing::TestWithParam<juce::String> {};

TEST_P (PresetGate, LeavesANoteRingingAboveMinusFiftyDbfsAlone)
{
    constexpr size_t window = 480;          // 10 ms
    constexpr float ringingDb = -50.0f;

    // The open low E (its fundamental mostly under the input high-pass) and a lead note.
    for (const auto frequency : { 82.41, 493.88 })
    {
        SCOPED_TRACE (frequency);
        const auto note = sustainedNote (frequency);
        const auto gated = renderStereo ([&] (auto& p) { loadShippedPreset (p, GetParam()); }, note).left;
        // The reference render: the same preset and note, with only gateThreshold changed.
        // Comparing against it cancels everything else the preset does to the level.
        const auto open = renderStereo ([&] (auto& p)
                                        {
                                            loadShippedPreset (p, GetParam());
                                            setPlain (p, "gateThreshold", 0.0f);
                                        }, note).left;

        const auto level = [window] (const Signal& s, size_t start, bool peak)
        {
            double value = 0.0;

            // Dividing each square by the window length makes the sum a mean square, which the
            // square root below turns into RMS.
            for (auto i = start; i < start + window; ++i)
                value = peak ? std::max (value, (double) std::abs (s[i])) : value + (double) s[i] * s[i] / window;

            return juce::Decibels::gainToDecibels (peak ? value : std::sqrt (value), -200.0);
        };

        // Starts 20 ms in, past the attack, and stops at the first window whose input peak is
        // under -50 dBFS; from there on the gate may close.
        for (size_t start = 2 * window; start + window <= note.size(); start += window)
        {
            if (level (note, start, true) < ringingDb)
                break;

            // Stops the test at the first window that differs by more than 1 dB, so a cut note
            // gives one message instead of hundreds.
            ASSERT_NEAR (level (gated, start, false), level (open, start, false), 1.0)
                << "cut at " << (double) start / testRate << " s, input peak " << level (note, start, true) << " dBFS";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Shipped, PresetGate, ::testing::ValuesIn (shippedPresetFiles()), testName);

//==============================================================================
TEST (CleanPresets, StayUnderThreePercentThdWithRacksAndCabinetsOff)
{
    constexpr size_t settle = (size_t) (0.5 * testRate);
    int cleanPresets = 0;

    for (const auto& fileName : shippedPresetFiles())
    {
        if (! fileName.containsIgnoreCase ("clean"))
            continue;

        ++cleanPresets;
        const Settings racksAndCabinetsOff { { "cab1On", 0.0f },      { "cab2On", 0.0f },        { "delayRackOn", 0.0f },
                                             { "reverbRackOn", 0.0f }, { "chorusRackOn", 0.0f } };
        const auto out = renderStereo ([&] (auto& p)
                                       {
                                           loadShippedPreset (p, fileName);
                                           // Applied after the load, so the preset cannot switch a
                                           // rack or cabinet back on.
                                           applySettings (p, racksAndCabinetsOff);
                                       }, sine (220.0, -18.0f, 1.5)).left;
        const auto thd = totalHarmonicDistortion (out, 220.0, settle);

        std::cout << std::fixed << std::setprecision (2) << "[sound] " << fileName << ": THD " << 100.0 * thd
                  << " % on a -18 dBFS 220 Hz sine, racks and cabinets off\n";
        EXPECT_LT (thd, 0.03) << fileName;
    }

    // Presets are chosen by file name, so without this a round of renaming could leave the loop
    // with nothing to check and the test would still pass.
    EXPECT_GE (cleanPresets, 3);
}
} // namespace
