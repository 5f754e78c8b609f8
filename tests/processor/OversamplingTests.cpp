#include "SoundTestSupport.h"

#include "processor/StateTree.h"
#include "support/AliasingFigure.h"
#include "support/AllocationCounter.h"
#include "support/SanitizerBuild.h"

#include <cstring>
#include <functional>
#include <iomanip>
#include <iostream>

// The drive section's oversampling as the processor runs it: "Off" plays exactly what it played
// before the choice existed, the host hears of the delay, the choice lives in the host's state
// and nowhere else, and a change while playing fades instead of clicking.
namespace
{
using namespace soundtest;
using AmpCore::OversamplingChoice;

/** FNV-1a over the bytes of both output channels. */
std::uint64_t hashOf (const StereoSignal& out)
{
    std::uint64_t hash = 14695981039346656037ull;

    for (const auto* channel : { &out.left, &out.right })
    {
        for (const auto x : *channel)
        {
            unsigned char bytes[sizeof (float)];
            std::memcpy (bytes, &x, sizeof (float));

            for (const auto b : bytes)
                hash = (hash ^ b) * 1099511628211ull;
        }
    }

    return hash;
}

/** Notes low and high, loud and soft, so every stage of the drive section is heard. */
Signal playedNotes()
{
    Signal s (sine (110.0, -6.0f, 1.2));
    const auto high = sine (1318.5, -14.0f, 1.2);
    const auto bend = sine (2503.0, -20.0f, 1.2);

    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (s[i] + high[i] + bend[i]) * (float) std::exp (-1.5 * (double) i / testRate);

    return s;
}

struct OffCase
{
    const char* preset;
    std::uint64_t hash;
};

// Made with the processing as it was before the drive section could run oversampled, except
// that the chorus now takes its first settings at once after prepare: its rate no longer glides
// up from 0 (Clean Arpeggio), and its mix no longer keeps the racks running, with their own
// output gain, through the first 23 ms of a rig whose racks are off (Default, HEAVY 1).
constexpr OffCase offCases[] {
    { "Default.orv", 0xe7536bd8e5177a7dull },
    { "HEAVY 1.orv", 0xfac89c2df8e638b9ull },
    { "Big Lead.orv", 0xac00f72a6480031cull },
    { "Clean Arpeggio.orv", 0xc8fc7750585ebcb2ull },
};
} // namespace

TEST (OversamplingOff, PlaysByteForByteWhatThePresetsPlayedBefore)
{
    if (testsupport::sanitizerBuild)
        GTEST_SKIP() << "sanitizer build: the hashes are the Release build's bits, and other optimisation gives other bits";

    for (const auto& c : offCases)
    {
        const auto out = renderStereo ([&] (auto& p)
        {
            loadShippedPreset (p, c.preset);
            p.setOversampling (AmpCore::OversamplingChoice::off);
        }, playedNotes());

        EXPECT_EQ (hashOf (out), c.hash) << c.preset << " 0x" << std::hex << hashOf (out);
    }
}

//==============================================================================
TEST (OversamplingLatency, TheHostIsToldTheResamplersDelayForEachChoiceAndRate)
{
    struct Case
    {
        double rate;
        int off, x2, x4, x8;
    };

    // From 88.2 kHz the factors halve to stay at or below 192 kHz; at 192 kHz every choice runs at 1.
    const Case cases[] { { 44100.0, 0, 3, 4, 4 }, { 48000.0, 0, 3, 4, 4 }, { 88200.0, 0, 3, 3, 3 },
                         { 96000.0, 0, 3, 3, 3 }, { 192000.0, 0, 0, 0, 0 } };

    for (const auto& c : cases)
    {
        const int expected[] { c.off, c.x2, c.x4, c.x8 };

        for (size_t i = 0; i < AmpCore::oversamplingChoices.size(); ++i)
        {
            const auto choice = AmpCore::oversamplingChoices[i];
            EXPECT_EQ (AmpCore::oversamplingLatency (choice, c.rate), expected[i]) << c.rate << " " << AmpCore::oversamplingName (choice);

            GravlokAudioProcessor processor;
            processor.setOversampling (choice);
            processor.prepareToPlay (c.rate, 256);
            EXPECT_EQ (processor.getLatencySamples(), expected[i]) << c.rate << " " << AmpCore::oversamplingName (choice);

            // A change after prepare tells the host at once.
            const auto other = choice == OversamplingChoice::off ? OversamplingChoice::x4 : OversamplingChoice::off;
            processor.setOversampling (other);
            EXPECT_EQ (processor.getLatencySamples(), AmpCore::oversamplingLatency (other, c.rate));
            processor.releaseResources();
        }
    }
}

//==============================================================================
namespace
{
struct SineFit
{
    double amplitude, phase;
};

/** Amplitude and phase of the sine at hz over the last 0.25 s of s (whole cycles at integer hz). */
SineFit fitSine (const Signal& s, double hz)
{
    const auto length = (size_t) (0.25 * testRate);
    double c = 0.0, q = 0.0;

    for (auto i = s.size() - length; i < s.size(); ++i)
    {
        const auto w = juce::MathConstants<double>::twoPi * hz * (double) i / testRate;
        c += s[i] * std::cos (w);
        q += s[i] * std::sin (w);
    }

    return { 2.0 * std::hypot (c, q) / (double) length, std::atan2 (c, q) };
}
} // namespace

TEST (OversamplingLatency, WithTheAmplifierBypassedTheOutputIsOffsDelayedByWhatTheHostIsTold)
{
    // Pedals, amplifier, equaliser and racks out: what is left is linear, and the way down past
    // the amplifier carries it.
    constexpr double hz = 300.0;
    const auto in = sine (hz, -20.0f, 0.6);

    const auto renderAt = [&] (OversamplingChoice choice)
    {
        return renderStereo ([&] (auto& p)
        {
            p.setOversampling (choice);
            applySettings (p, { { "tabBypassPedals", 1.0f }, { "tabBypassAmp", 1.0f }, { "tabBypassSfx", 1.0f },
                                { "cabEqBypass", 1.0f } });
        }, in).left;
    };

    const auto off = fitSine (renderAt (OversamplingChoice::off), hz);

    for (const auto choice : { OversamplingChoice::x2, OversamplingChoice::x4, OversamplingChoice::x8 })
    {
        const auto fit = fitSine (renderAt (choice), hz);
        const auto lag = std::remainder (off.phase - fit.phase, juce::MathConstants<double>::twoPi)
                         / (juce::MathConstants<double>::twoPi * hz) * testRate;

        EXPECT_GT (off.amplitude, 0.01);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (fit.amplitude / off.amplitude), 0.0, 0.05) << AmpCore::oversamplingName (choice);
        EXPECT_NEAR (lag, AmpCore::oversamplingLatency (choice, testRate), 0.5) << AmpCore::oversamplingName (choice);
    }
}

//==============================================================================
namespace
{
juce::MemoryBlock savedState (GravlokAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** A fresh processor, set away from choice, that restores state. */
OversamplingChoice restoredChoice (const juce::MemoryBlock& state, OversamplingChoice awayFrom)
{
    GravlokAudioProcessor processor;
    processor.setOversampling (awayFrom == OversamplingChoice::off ? OversamplingChoice::x8 : OversamplingChoice::off);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (processor.parameters.state.getProperty (StateTags::oversampling).toString(),
               AmpCore::oversamplingName (processor.getOversampling()));
    return processor.getOversampling();
}
} // namespace

TEST (OversamplingState, EveryChoiceSurvivesTheHostsSaveAndRestore)
{
    for (const auto choice : AmpCore::oversamplingChoices)
    {
        GravlokAudioProcessor processor;
        processor.setOversampling (choice);
        EXPECT_EQ (restoredChoice (savedState (processor), choice), choice) << AmpCore::oversamplingName (choice);
    }
}

TEST (OversamplingState, AMissingOrUnknownStoredValueReadsAsTheDefault)
{
    GravlokAudioProcessor processor;
    processor.setOversampling (OversamplingChoice::x2);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (savedState (processor).getData(), (int) savedState (processor).getSize());
    ASSERT_NE (xml, nullptr);

    const char* const storedValues[] { "", "16x", "fast", "4 x", "-1", nullptr };

    for (const auto* stored : storedValues)
    {
        if (stored == nullptr)
            xml->removeAttribute (StateTags::oversampling);
        else
            xml->setAttribute (StateTags::oversampling, stored);

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        EXPECT_EQ (restoredChoice (state, AmpCore::defaultOversampling), AmpCore::defaultOversampling)
            << (stored == nullptr ? "missing" : stored);
    }
}

TEST (OversamplingState, TheChoiceNeverEntersAPresetDocument)
{
    GravlokAudioProcessor processor;
    processor.setOversampling (OversamplingChoice::x8);

    EXPECT_FALSE (processor.createPresetDocument (processor.parameters.copyState()).contains ("oversampling"));

    // The clean snapshot the host state carries is a preset document too.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (savedState (processor).getData(), (int) savedState (processor).getSize());
    ASSERT_NE (xml, nullptr);
    const auto* preset = xml->getChildByName (StateTags::presetDocument.toString());
    ASSERT_NE (preset, nullptr);
    EXPECT_FALSE (preset->toString().contains ("oversampling"));
}

//==============================================================================
namespace
{
struct SwitchRun
{
    double stepBefore = 0.0, switchStep = 0.0, stepAfter = 0.0;
    std::int64_t allocations = 0;
    int latencyAfter = -1;
};

/** A preset playing a sustained -12 dBFS note at from, then change made while it plays: the
    largest sample-to-sample step while it plays before and after and across the change, and the
    audio thread's allocations from the change on. */
SwitchRun changeWhilePlaying (const char* preset, OversamplingChoice from, const std::function<void (GravlokAudioProcessor&)>& change,
                              int block)
{
    GravlokAudioProcessor processor;
    EXPECT_TRUE (setLayout (processor, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    loadShippedPreset (processor, preset);
    processor.setOversampling (from);
    processor.prepareToPlay (testRate, block);

    const auto blocks = (size_t) (1.4 * testRate) / (size_t) block;
    const auto switchBlock = (size_t) (0.6 * testRate) / (size_t) block;
    const auto settledBlock = (size_t) (1.2 * testRate) / (size_t) block;
    const auto note = sine (329.63, -12.0f, (double) (blocks * (size_t) block) / testRate);
    Signal out (note.size());
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    SwitchRun run;

    for (size_t b = 0; b < blocks; ++b)
    {
        const auto start = b * (size_t) block;

        if (b == switchBlock)
            change (processor);

        buffer.clear();
        buffer.copyFrom (0, 0, note.data() + start, block);

        {
            const testsupport::ScopedAllocationCount count;
            processor.processBlock (buffer, midi);
            run.allocations += b >= switchBlock ? count.allocations() : 0;
        }

        std::copy_n (buffer.getReadPointer (0), block, out.begin() + (std::ptrdiff_t) start);
    }

    const auto largestStep = [&] (size_t fromBlock, size_t toBlock)
    {
        double step = 0.0;

        for (auto i = fromBlock * (size_t) block; i < toBlock * (size_t) block; ++i)
            step = std::max (step, (double) std::abs (out[i] - out[i - 1]));

        return step;
    };

    const auto settledFor = (size_t) (0.15 * testRate) / (size_t) block;
    run.stepBefore = largestStep (switchBlock - settledFor, switchBlock);
    run.switchStep = largestStep (switchBlock, settledBlock);
    run.stepAfter = largestStep (settledBlock, blocks);
    run.latencyAfter = processor.getLatencySamples();
    processor.releaseResources();
    return run;
}

/** HEAVY 1 changing from one choice to another while it plays. */
SwitchRun switchWhilePlaying (OversamplingChoice from, OversamplingChoice to, int block)
{
    return changeWhilePlaying ("HEAVY 1.orv", from, [to] (auto& p) { p.setOversampling (to); }, block);
}
} // namespace

TEST (OversamplingSwitch, AChangeWhilePlayingAllocatesNothingAndStepsNoFurtherThanTheSignal)
{
    const std::pair<OversamplingChoice, OversamplingChoice> changes[] {
        { OversamplingChoice::off, OversamplingChoice::x4 }, { OversamplingChoice::x4, OversamplingChoice::x8 },
        { OversamplingChoice::x8, OversamplingChoice::x2 }, { OversamplingChoice::x2, OversamplingChoice::off },
    };

    for (const auto block : { 64, 128, 256 })
    {
        for (const auto& [from, to] : changes)
        {
            const auto run = switchWhilePlaying (from, to, block);
            const auto label = AmpCore::oversamplingName (from) + " to " + AmpCore::oversamplingName (to) + ", block " + juce::String (block);

            EXPECT_EQ (run.allocations, 0) << label;
            EXPECT_GT (std::min (run.stepBefore, run.stepAfter), 0.01) << label;
            EXPECT_LE (run.switchStep, std::max (run.stepBefore, run.stepAfter) * 1.01) << label;
            EXPECT_EQ (run.latencyAfter, AmpCore::oversamplingLatency (to, testRate)) << label;
        }
    }
}

// The oversampled amplifier skips the paths a settled fade leaves unheard; they start from rest
// when their fade opens, which must step no further than the same switch does at Off.
TEST (OversamplingSwitch, TheAmplifiersFadedSwitchesWakeTheirSkippedPathsWithoutAStep)
{
    const std::pair<const char*, float> switches[] { { "amp7170Bright", 1.0f }, { "amp7170Djent", 1.0f },
                                                     { "amp7170PowerAmp6L6", 0.0f } };

    for (const auto& [id, value] : switches)
    {
        const auto flip = [id = id, value = value] (auto& p) { applySettings (p, { { id, value } }); };
        const auto off = changeWhilePlaying ("Default.orv", OversamplingChoice::off, flip, 128);
        const auto run = changeWhilePlaying ("Default.orv", AmpCore::defaultOversampling, flip, 128);

        EXPECT_EQ (run.allocations, 0) << id;
        EXPECT_GT (run.stepAfter, 0.01) << id;
        EXPECT_LE (run.switchStep, off.switchStep * 1.05) << id;
    }
}

//==============================================================================
namespace
{
/** The gain at hz of the amplifier alone (cabinets, racks and pedals out) for a -50 dBFS sine,
    where a clean preset's stages are close to linear. */
double smallSignalGainDb (const char* preset, OversamplingChoice choice, double hz)
{
    const auto in = sine (hz, -50.0f, 0.6);
    const auto out = renderStereo ([&] (auto& p)
    {
        loadShippedPreset (p, preset);
        p.setOversampling (choice);
        applySettings (p, { { "tabBypassCab", 1.0f }, { "tabBypassSfx", 1.0f }, { "tabBypassPedals", 1.0f } });
    }, in).left;

    // Whole cycles of the sine over the last 0.25 s: its amplitude, whatever the delay.
    const auto length = (size_t) (0.25 * testRate);
    const auto start = out.size() - length;
    double c = 0.0, q = 0.0, ci = 0.0, qi = 0.0;

    for (size_t i = start; i < out.size(); ++i)
    {
        const auto w = juce::MathConstants<double>::twoPi * hz * (double) i / testRate;
        c += out[i] * std::cos (w);
        q += out[i] * std::sin (w);
        ci += in[i] * std::cos (w);
        qi += in[i] * std::sin (w);
    }

    return juce::Decibels::gainToDecibels (std::hypot (c, q) / std::hypot (ci, qi));
}
} // namespace

// Above 10 kHz the host-rate designs' warping of the stages before the power valves shows: the
// oversampled amplifier is up to 0.6 dB brighter at 16 kHz, before the cabinets take that range far down.
TEST (OversamplingLevel, TheAmplifiersSmallSignalResponseStaysWithinHalfADecibelOfOffToTenKilohertz)
{
    for (const auto* preset : { "Clean Arpeggio.orv", "HIGHER PLACE CLEAN.orv" })
    {
        for (const auto hz : { 100.0, 400.0, 1000.0, 2500.0, 5000.0, 10000.0 })
        {
            const auto off = smallSignalGainDb (preset, OversamplingChoice::off, hz);

            for (const auto choice : { OversamplingChoice::x2, OversamplingChoice::x4, OversamplingChoice::x8 })
                EXPECT_NEAR (smallSignalGainDb (preset, choice, hz), off, 0.5)
                    << preset << " " << hz << " Hz " << AmpCore::oversamplingName (choice);
        }
    }
}

//==============================================================================
namespace
{
/** The figure for a -12 dBFS tone through a shipped preset with its three racks off. */
double aliasingFigure (const char* preset, double toneHz, OversamplingChoice choice)
{
    const auto out = renderStereo ([&] (auto& p)
    {
        loadShippedPreset (p, preset);
        p.setOversampling (choice);
        applySettings (p, { { "delayRackOn", 0.0f }, { "chorusRackOn", 0.0f }, { "reverbRackOn", 0.0f } });
    }, sine (toneHz, -12.0f, 1.5));

    juce::AudioBuffer<float> buffer (2, (int) out.left.size());
    buffer.copyFrom (0, 0, out.left.data(), buffer.getNumSamples());
    buffer.copyFrom (1, 0, out.right.data(), buffer.getNumSamples());
    return testsupport::aliasingFigureDb (buffer, testRate, toneHz);
}
} // namespace

TEST (OversamplingFigure, FoldedPartialsSitFarBelowTheHarmonics)
{
    for (const auto* preset : { "Default.orv", "Big Lead.orv", "HEAVY 1.orv", "Modern Rhythm Tone.orv" })
    {
        for (const auto tone : { 997.0, 2503.0, 4999.0 })
        {
            const auto highest = tone > 4000.0;
            const auto off = aliasingFigure (preset, tone, OversamplingChoice::off);
            const auto chosen = aliasingFigure (preset, tone, AmpCore::defaultOversampling);
            const auto x8 = aliasingFigure (preset, tone, OversamplingChoice::x8);
            const auto label = juce::String (preset) + " " + juce::String (tone) + " Hz";

            std::cout << std::fixed << std::setprecision (1) << "[aliasing] " << label << ": Off " << off << ", "
                      << AmpCore::oversamplingName (AmpCore::defaultOversampling) << " " << chosen << ", 8x " << x8 << " dB\n";
            EXPECT_LE (chosen, highest ? -24.0 : -28.0) << label;
            EXPECT_LE (chosen, off - 8.0) << label;
            EXPECT_LE (x8, highest ? -30.0 : -34.0) << label;
        }
    }
}
