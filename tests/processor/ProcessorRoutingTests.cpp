/*
 * Follows a sine from the input channels to the outputs for each layout and mode, to show which
 * engine feeds which side. Each test builds one or more rigs, runs 0.2 s through them and compares
 * channels of the last block. Rigs start at the same phase and run the same number of blocks, so
 * their outputs can be compared sample by sample.
 */
#include "ProcessorTestSupport.h"

namespace
{
using namespace processortest;

constexpr double testRate = 48000.0;
constexpr int testBlock = 480;

/** A processor with the amplifier bypassed, so the channel engines pass the guitar through
    their input stage only and the routing is easy to see. */
struct RoutingRig
{
    // Layout and parameters are set before the prepare, so it already sees the final channel
    // counts and mode. The layout check is an EXPECT because a fatal assertion cannot return from
    // a constructor.
    RoutingRig (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out, bool stereoMode)
    {
        EXPECT_TRUE (setLayout (processor, in, out));
        setPlain (processor, "tabBypassAmp", 1.0f);
        setPlain (processor, "monoStereoMode", stereoMode ? 1.0f : 0.0f);
        processor.prepareToPlay (testRate, testBlock);
    }

    /** Runs 0.2 s of a sine scaled per input channel; returns the last block. */
    juce::AudioBuffer<float> run (std::initializer_list<float> inputScales)
    {
        // Processing is in place, so the buffer needs the wider side: mono in and stereo out takes
        // two channels.
        const auto channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, testBlock);
        juce::MidiBuffer midi;

        // The early blocks let ramps and filters settle. At 1000 Hz a block of 480 holds ten whole
        // cycles, so its peak is a true crest.
        for (int block = 0; block < 20; ++block)
        {
            fillSine (buffer, phase, frequency, testRate, 0.4f, inputScales);
            processor.processBlock (buffer, midi);
        }

        return buffer;
    }

    GravlokAudioProcessor processor;
    double phase = 0.0;
    double frequency = 1000.0;
};

float peak (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}

// Both buffers must have the same length, since the sample count of the first indexes the second.
float largestDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    auto largest = 0.0f;

    for (int i = 0; i < a.getNumSamples(); ++i)
        largest = std::max (largest, std::abs (a.getSample (channelA, i) - b.getSample (channelB, i)));

    return largest;
}

TEST (ProcessorRouting, MonoInMonoOutRunsOneEngineAndFoldsTheRackBack)
{
    RoutingRig dry (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), false);
    const auto plain = dry.run ({ 1.0f });
    EXPECT_GT (peak (plain, 0), 0.1f);
    expectFiniteWithin (plain, 4.0f);

    RoutingRig wet (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), false);
    // Switched on after the prepare, so the change has to be picked up by the running blocks. The
    // peak check guards against the two rack sides cancelling when folded to mono.
    setPlain (wet.processor, "chorusRackOn", 1.0f);
    setPlain (wet.processor, "chorusRackMix", 1.0f);
    const auto chorused = wet.run ({ 1.0f });
    expectFiniteWithin (chorused, 4.0f);
    EXPECT_GT (peak (chorused, 0), 0.05f);
    EXPECT_GT (largestDifference (plain, 0, chorused, 0), 1.0e-3f);
}

TEST (ProcessorRouting, MonoInStereoOutCarriesTheSameSamplesOnBothSides)
{
    RoutingRig rig (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false);
    const auto out = rig.run ({ 1.0f });

    EXPECT_GT (peak (out, 0), 0.1f);
    EXPECT_EQ (largestDifference (out, 0, out, 1), 0.0f);
}

TEST (ProcessorRouting, StereoModeSumsTheInputIntoOneEngine)
{
    RoutingRig summed (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true);
    const auto out = summed.run ({ 1.0f, 0.0f });

    EXPECT_GT (peak (out, 0), 0.05f);
    EXPECT_EQ (largestDifference (out, 0, out, 1), 0.0f);

    // The same as feeding (L + R) / 2 into the first engine directly.
    RoutingRig reference (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false);
    // Left at 1 and right at 0 average to 0.5, so the mono rig gets the sine at half scale. The
    // tolerance allows for rounding in the sum.
    const auto expected = reference.run ({ 0.5f });
    EXPECT_LT (largestDifference (out, 0, expected, 0), 1.0e-5f);
}

TEST (ProcessorRouting, MonoModeRunsEachChannelThroughItsOwnEngine)
{
    RoutingRig dual (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), false);
    const auto leftOnly = dual.run ({ 1.0f, 0.0f });

    EXPECT_GT (peak (leftOnly, 0), 0.1f);
    EXPECT_LT (peak (leftOnly, 1), 1.0e-3f);

    RoutingRig both (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), false);
    const auto same = both.run ({ 1.0f, 1.0f });
    EXPECT_LT (largestDifference (same, 0, same, 1), 1.0e-5f);
    // The left output must not depend on whether the right channel plays, which rules out
    // crosstalk and a shared engine state.
    EXPECT_LT (largestDifference (same, 0, leftOnly, 0), 1.0e-5f);
}

// Left enters at a peak of 0.4, about -8 dB and well over the -24 dB threshold, while right is
// silent. Right must stay at exactly no cut, yet the shared indicator still has to show the cut on
// the left.
TEST (ProcessorRouting, UnmudCutsEachChannelOnItsOwnInTheDualPath)
{
    RoutingRig dual (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), false);
    dual.frequency = 120.0;
    setPlain (dual.processor, "unmudOn", 1.0f);
    setPlain (dual.processor, "unmudThresh", -24.0f);
    const auto out = dual.run ({ 1.0f, 0.0f });

    expectFiniteWithin (out, 4.0f);
    EXPECT_LT (Access::unmud (dual.processor, 0).gainChangeDb, -1.0f);
    EXPECT_EQ (Access::unmud (dual.processor, 1).gainChangeDb, AmpCore::Unmud::noCutDb);
    EXPECT_GT (dual.processor.unmudIndicator.load(), 0.55f);
}

} // namespace
