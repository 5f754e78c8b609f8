#include "SoundTestSupport.h"

#include <cmath>
#include <functional>
#include <ostream>

// A host releases and prepares a plug-in again all the time (transport start, a new block size
// or rate, an offline bounce). Afterwards it must play exactly what a fresh instance prepared
// the same way plays: nothing of the earlier run may carry over.
namespace
{
using namespace soundtest;
using AmpCore::OversamplingChoice;

struct Prepare
{
    double rate;
    int block;
};

struct Rig
{
    const char* name;
    std::function<void (GravlokAudioProcessor&)> setUp;
};

struct Row
{
    Rig rig;
    OversamplingChoice choice;
    const char* kind;
    std::vector<Prepare> before;   // each played, then released unless kept
    Prepare last;
    bool released = true;
};

void PrintTo (const Row& row, std::ostream* os)
{
    *os << row.rig.name << " " << AmpCore::oversamplingName (row.choice) << " " << row.kind << " at " << row.last.rate;
}

/** Plucked notes, one every 0.3 s, each with a few decaying harmonics: the gate, compressor,
    sag and every modulation are heard moving, up to the end. */
std::vector<float> pluckedNotes (double rate, double seconds)
{
    constexpr double notes[] { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 };
    std::vector<float> s ((size_t) (rate * seconds));

    for (size_t i = 0; i < s.size(); ++i)
    {
        const auto t = (double) i / rate;
        const auto index = (size_t) (t / 0.3);
        const auto since = t - 0.3 * (double) index;
        const auto hz = notes[index % std::size (notes)];
        double x = 0.0;

        for (int h = 1; h <= 4; ++h)
            x += std::sin (juce::MathConstants<double>::twoPi * hz * h * since) / h;

        s[i] = (float) (0.4 * x * std::exp (-6.0 * since));
    }

    return s;
}

/** Plays seconds of notes through an already prepared processor. */
StereoSignal play (GravlokAudioProcessor& processor, Prepare prepare, double seconds)
{
    return playThrough (processor, pluckedNotes (prepare.rate, seconds), prepare.block);
}

void setUp (GravlokAudioProcessor& processor, const Row& row)
{
    EXPECT_TRUE (setLayout (processor, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    row.rig.setUp (processor);
    processor.setOversampling (row.choice);
}

/** The difference from the reference from a sample on, in dB of the reference's energy there. */
double differenceDb (const StereoSignal& played, const StereoSignal& reference, size_t start)
{
    double error = 0.0, energy = 0.0;

    for (const auto& [a, b] : { std::pair { &played.left, &reference.left }, std::pair { &played.right, &reference.right } })
    {
        for (auto i = start; i < b->size(); ++i)
        {
            const auto d = (double) (*a)[i] - (double) (*b)[i];
            error += d * d;
            energy += (double) (*b)[i] * (*b)[i];
        }
    }

    return error > 0.0 ? 10.0 * std::log10 (error / juce::jmax (energy, 1.0e-30)) : -400.0;
}

constexpr double renderSeconds = 2.5;

class RePrepare : public ::testing::TestWithParam<Row> {};

TEST_P (RePrepare, PlaysAsAFreshInstance)
{
    const auto& row = GetParam();

    GravlokAudioProcessor fresh;
    setUp (fresh, row);
    fresh.prepareToPlay (row.last.rate, row.last.block);
    const auto reference = play (fresh, row.last, renderSeconds);

    GravlokAudioProcessor reused;
    setUp (reused, row);

    for (const auto& earlier : row.before)
    {
        reused.prepareToPlay (earlier.rate, earlier.block);
        play (reused, earlier, 1.0);

        if (row.released)
            reused.releaseResources();
    }

    reused.prepareToPlay (row.last.rate, row.last.block);
    EXPECT_EQ (reused.getLatencySamples(), fresh.getLatencySamples());
    const auto played = play (reused, row.last, renderSeconds);

    ASSERT_GT (juce::FloatVectorOperations::findMaximum (reference.left.data(), (int) reference.left.size()), 0.001f);

    // The last second must match past any tail's residue; nothing may differ from the start either.
    const auto lastSecond = differenceDb (played, reference, reference.left.size() - (size_t) row.last.rate);
    const auto whole = differenceDb (played, reference, 0);
    ::testing::Test::RecordProperty ("lastSecondDb", juce::String (lastSecond, 1).toStdString());
    ::testing::Test::RecordProperty ("wholeDb", juce::String (whole, 1).toStdString());
    EXPECT_LE (lastSecond, -100.0);
    EXPECT_LE (whole, -100.0);
}

Rig withSwitch (const char* name, const char* id)
{
    return { name, [id] (GravlokAudioProcessor& p) { setPlain (p, id, 1.0f); } };
}

Rig shipped (const char* file)
{
    return { file, [file] (GravlokAudioProcessor& p) { loadShippedPreset (p, file); } };
}

RollingPlayHead rollingPlayHead;

/** Every rack on, the delay synced to the host, the room up, with the transport rolling. */
Rig rolling()
{
    return { "rolling", [] (GravlokAudioProcessor& p)
    {
        p.setPlayHead (&rollingPlayHead);
        setPlain (p, "shortRoomMix", 0.3f);

        for (const auto* id : { "chorusRackOn", "delayRackOn", "delayRackSync", "reverbRackOn" })
            setPlain (p, id, 1.0f);
    } };
}

std::vector<Row> rows()
{
    const Rig rigs[] { withSwitch ("chorus", "chorusRackOn"), withSwitch ("delay", "delayRackOn"),
                       shipped ("Mid N Roll.orv"), { "Default", [] (GravlokAudioProcessor&) {} }, rolling() };
    std::vector<Row> table;

    for (const auto& rig : rigs)
    {
        for (auto choice : { OversamplingChoice::off, AmpCore::defaultOversampling })
        {
            table.push_back ({ rig, choice, "same", { { 48000.0, 512 } }, { 48000.0, 512 } });
            table.push_back ({ rig, choice, "block", { { 48000.0, 128 } }, { 48000.0, 512 } });
            table.push_back ({ rig, choice, "rate", { { 48000.0, 512 }, { 44100.0, 256 } }, { 48000.0, 512 } });
            table.push_back ({ rig, choice, "unreleased", { { 48000.0, 512 } }, { 48000.0, 512 }, false });
        }
    }

    // Shipped rigs through the oversampled drive: 4x up to 48 kHz, 2x at 96 kHz, 1x at 192 kHz.
    for (const auto* file : { "HEAVY 1.orv", "Clean Arpeggio.orv", "Big Lead.orv" })
    {
        table.push_back ({ shipped (file), AmpCore::defaultOversampling, "same", { { 44100.0, 256 } }, { 44100.0, 256 } });
        table.push_back ({ shipped (file), AmpCore::defaultOversampling, "rate", { { 48000.0, 512 }, { 96000.0, 512 } }, { 48000.0, 512 } });
    }

    for (const auto rate : { 22050.0, 96000.0, 192000.0 })
        table.push_back ({ shipped ("HEAVY 1.orv"), AmpCore::defaultOversampling, "same", { { rate, 512 } }, { rate, 512 } });

    return table;
}

INSTANTIATE_TEST_SUITE_P (Rigs, RePrepare, ::testing::ValuesIn (rows()));
} // namespace
