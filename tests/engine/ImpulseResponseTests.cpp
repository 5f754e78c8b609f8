// The factory cabinet responses must sound like miked guitar cabinets: measured here from the
// files themselves, read through the catalogue the way the convolvers read them.

#include "engine/FactoryCabs.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <cmath>
#include <map>

namespace
{
// 65536 points hold the longest response, 16579 samples, with zeros after it, and give bins about
// 0.73 Hz wide at 48 kHz.
constexpr int fftOrder = 16;
constexpr int fftSize = 1 << fftOrder;

struct Measured
{
    juce::String name;
    double sampleRate = 0.0;
    unsigned int numChannels = 0, bitsPerSample = 0;
    std::vector<float> samples;
    std::vector<double> power;   // |X|^2 per bin, 0..fftSize / 2

    /** Mean power in dB over the bins from low to high Hz. */
    double bandDb (double low, double high) const
    {
        const auto binHz = sampleRate / fftSize;
        // Rounding inwards keeps only bins inside the band: at 48 kHz, 20 to 50 Hz covers bins 28
        // to 68. The band must hold at least one bin, since the sum is divided by their number.
        const auto first = (size_t) std::ceil (low / binHz);
        const auto last = std::min ((size_t) std::floor (high / binHz), power.size() - 1);
        double sum = 0.0;
        for (auto bin = first; bin <= last; ++bin)
            sum += power[bin];
        return 10.0 * std::log10 (sum / (double) (last - first + 1) + 1.0e-30);
    }

    // A sixth of an octave to either side: 1000 Hz covers about 891 to 1122 Hz.
    double thirdOctaveDb (double centre) const { return bandDb (centre * std::pow (2.0, -1.0 / 6.0), centre * std::pow (2.0, 1.0 / 6.0)); }
};

Measured measure (const FactoryCab& cab)
{
    Measured m;
    m.name = cab.name;

    juce::WavAudioFormat wav;
    // The stream reads the resource in place (false means no copy), and the reader takes ownership
    // of it. The last argument has the stream deleted if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (cab.data, cab.size, false), true));
    // An unreadable file keeps its name and zero fields, so the format test reports it by name
    // through its channel count.
    if (reader == nullptr)
        return m;

    m.sampleRate = reader->sampleRate;
    m.numChannels = reader->numChannels;
    m.bitsPerSample = reader->bitsPerSample;

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    // Takes channel 0 alone, which is the whole file as long as the format test finds them mono.
    m.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());

    // The transform works in place and needs twice fftSize floats. Afterwards the first half holds
    // magnitudes, not complex values, which is why they are squared below.
    std::vector<float> fftData ((size_t) fftSize * 2, 0.0f);
    std::copy_n (m.samples.begin(), std::min (m.samples.size(), (size_t) fftSize), fftData.begin());
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (fftData.data(), true);
    for (int bin = 0; bin <= fftSize / 2; ++bin)
        m.power.push_back ((double) fftData[(size_t) bin] * fftData[(size_t) bin]);

    return m;
}

const std::vector<Measured>& measuredCatalogue()
{
    // Built on the first call and then shared, so the decoding and the 65536 point transforms run
    // once and not for each parameterised case.
    static const auto all = []
    {
        std::vector<Measured> result;
        for (const auto& cab : getFactoryCabs())
            result.push_back (measure (cab));
        return result;
    }();
    return all;
}

//==============================================================================
TEST (FactoryResponseFormat, MonoPcmAtTheirRatesBitDepthsAndLengths)
{
    const juce::StringArray at44k { "ARAGONITE", "LITHIUM II", "OBSIDIAN II", "STEEL II", "STEEL III", "TUNGSTEN I", "TUNGSTEN II" };
    ASSERT_EQ (measuredCatalogue().size(), 24u);

    for (const auto& m : measuredCatalogue())
    {
        SCOPED_TRACE (m.name);
        EXPECT_EQ (m.numChannels, 1u);
        EXPECT_EQ (m.sampleRate, at44k.contains (m.name) ? 44100.0 : 48000.0);
        EXPECT_EQ (m.bitsPerSample, m.name == "STEEL II" ? 16u : 24u);
        EXPECT_GE (m.samples.size(), 1412u);
        EXPECT_LE (m.samples.size(), 16579u);

        float peak = 0.0f;
        for (auto s : m.samples)
            peak = std::max (peak, std::abs (s));
        // The files are normalised to a peak of -1 dB, a gain of about 0.891; the tolerance allows
        // 0.881 to 0.902.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (peak), -1.0f, 0.1f);
    }
}

TEST (FactoryResponseFormat, ShortestAndLongestAsShipped)
{
    std::map<juce::String, size_t> lengths;
    for (const auto& m : measuredCatalogue())
        lengths[m.name] = m.samples.size();

    EXPECT_EQ (lengths["OBSIDIAN II"], 1412u);
    EXPECT_EQ (lengths["TUNGSTEN I"], 1412u);
    EXPECT_EQ (lengths["TUNGSTEN II"], 16579u);
}

//==============================================================================
class FactoryResponseShape : public ::testing::TestWithParam<int> {};

TEST_P (FactoryResponseShape, SoundsLikeAMikedGuitarCabinet)
{
    const auto& all = measuredCatalogue();
    // Ends the case before the index could run past a shorter catalogue.
    ASSERT_LT ((size_t) GetParam(), all.size());
    const auto& m = all[(size_t) GetParam()];
    SCOPED_TRACE (m.name);

    // The limits below are set against this level or another band of the same response, so the
    // file's own gain drops out.
    const auto body = m.bandDb (200.0, 2000.0);

    // The speakers stop radiating above 5-7 kHz.
    EXPECT_LE (m.thirdOctaveDb (10000.0), m.thirdOctaveDb (1000.0) - 25.0);
    EXPECT_LE (m.bandDb (12000.0, 18000.0), body - 30.0);

    // The box rolls the deep bass off below its resonance.
    EXPECT_LE (m.bandDb (20.0, 50.0), body - 10.0);
    EXPECT_LE (m.thirdOctaveDb (60.0), body);

    // A presence region, not a plain low-pass: 1.5-4 kHz stays near the body.
    EXPECT_GE (m.bandDb (1500.0, 4000.0), body - 6.0);
}

// The end is exclusive: indexes 0 to 23, matching the 24 entries the format test asks for.
INSTANTIATE_TEST_SUITE_P (Catalogue, FactoryResponseShape, ::testing::Range (0, 24));

/** Level-free 1/6-octave curve from 100 Hz to 8 kHz. */
std::vector<double> shapeOf (const Measured& m)
{
    std::vector<double> curve;
    for (int i = 0; i <= 120; ++i)
    {
        // 121 centres spaced evenly in pitch: i = 0 gives 100 Hz, i = 60 about 894 Hz and i = 120
        // gives 8000 Hz. They lie closer together than a band is wide, so neighbouring bands
        // overlap and leave no gap.
        const auto centre = 100.0 * std::pow (80.0, i / 120.0);
        curve.push_back (m.bandDb (centre * std::pow (2.0, -1.0 / 12.0), centre * std::pow (2.0, 1.0 / 12.0)));
    }

    double mean = 0.0;
    for (auto v : curve)
        mean += v / (double) curve.size();
    // Taking off the mean in dB removes the overall gain, so a louder copy of the same response
    // gives the same curve.
    for (auto& v : curve)
        v -= mean;
    return curve;
}

TEST (FactoryResponseVariety, EveryTwoResponsesDifferAudibly)
{
    std::vector<std::vector<double>> shapes;
    for (const auto& m : measuredCatalogue())
        shapes.push_back (shapeOf (m));

    // Starting b at a + 1 compares each pair once and no response with itself, 276 pairs for 24
    // responses.
    for (size_t a = 0; a < shapes.size(); ++a)
    {
        for (size_t b = a + 1; b < shapes.size(); ++b)
        {
            double largest = 0.0;
            for (size_t i = 0; i < shapes[a].size(); ++i)
                largest = std::max (largest, std::abs (shapes[a][i] - shapes[b][i]));

            // One point more than 1 dB apart is enough, while two copies at different levels would
            // come out near 0 and fail.
            EXPECT_GT (largest, 1.0) << measuredCatalogue()[a].name << " / " << measuredCatalogue()[b].name;
        }
    }
}

} // namespace
