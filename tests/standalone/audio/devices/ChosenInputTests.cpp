/*
 * Checks that, of the inputs a device delivers, the one remembered in the settings is what reaches
 * the processor, the meters and the dry take. Plain tests cover the slot lookup and the level
 * meter, and the fixture's tests drive a whole holder through a fake device. There build() has to
 * run first, as it creates both the harness under test and a reference harness. The reference is
 * fed silence, so any difference between the two outputs means that the played input got through.
 */
#include "standalone/audio/devices/ChosenInputDevice.h"
#include "standalone/shell/HolderTestSupport.h"

namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::ChosenInputDevice;
using juce::gravlok_standalone::InputLevel;

juce::BigInteger bits (std::initializer_list<int> set)
{
    juce::BigInteger b;

    for (auto bit : set)
        b.setBit (bit);

    return b;
}

TEST (ChosenInput, SlotIsTheChannelsPlaceAmongTheDeliveredOnes)
{
    // The slot counts the active channels below the wanted one: with 1, 3 and 6 active, channel 6
    // has two below it and gets slot 2. A channel that is inactive, negative or beyond the highest
    // active one gives -1.
    const struct { std::initializer_list<int> active; int channel, slot; } cases[] = {
        { { 0 }, 0, 0 }, { { 0, 1 }, 0, 0 }, { { 0, 1 }, 1, 1 }, { { 1 }, 1, 0 }, { { 1, 3, 6 }, 6, 2 },
        { { 1 }, 0, -1 }, { { 0 }, 1, -1 }, { {}, 0, -1 }, { { 0, 1 }, -1, -1 }, { { 0, 1 }, 70, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ChosenInputDevice::findSlot (bits (c.active), c.channel), c.slot) << c.channel;
}

TEST (ChosenInput, LevelFollowsPeaksFallsLikeTheFrameworksAndReadsNothingAsSilence)
{
    InputLevel level;
    EXPECT_EQ (level.get(), 0.0f);

    const std::vector<float> loud { 0.1f, -0.6f, 0.2f }, quiet (1000, 0.0f);
    level.measure (loud.data(), (int) loud.size());
    // The peak is the second of three samples, taken by magnitude, so the quieter third one has
    // already let it fall by one factor.
    EXPECT_FLOAT_EQ (level.get(), 0.6f * 0.99992f);

    level.measure (quiet.data(), (int) quiet.size());
    // The 1000 silent samples add to that first fall, which makes 1001 factors in all and leaves
    // about 0.554.
    EXPECT_NEAR (level.get(), 0.6f * std::pow (0.99992f, 1001.0f), 1.0e-5f);

    // A null buffer drops the level to zero at once instead of letting it fall.
    level.measure (nullptr, 128);
    EXPECT_EQ (level.get(), 0.0f);
}

//==============================================================================
/** A holder on a two-input fake device whose driver, like JACK, delivers every input that has a
    connection. The settings remember which input was chosen. */
class TwoInputDriver : public ::testing::Test
{
protected:
    // The choice is remembered before the device is configured, because the configuring reads from
    // the same settings. The reference gets no settings at all. Calling this again replaces both
    // harnesses, so each table case starts with fresh processors.
    void build (const char* chosenName)
    {
        harness = std::make_unique<HolderHarness> (&settings);
        juce::gravlok_standalone::rememberInputChannel (harness->holder->deviceManager, &settings, chosenName);
        juce::gravlok_standalone::configureStandaloneAudioDevice (harness->holder->getDeviceOwner(), &settings, 1, 2);
        harness->goLive();
        reference = std::make_unique<HolderHarness>();
        reference->goLive();
    }

    /** Plays the guitar into one device input (0 or 1) while the driver delivers the connected
        ones; true when the outputs differ from the processor's answer to silence. */
    bool heard (std::initializer_list<int> connected, int playedOn)
    {
        // Both restart alike, so both processors play on from the same point.
        harness->device().switchInputsLikeJack (bits (connected));
        reference->device().switchInputsLikeJack (bits ({ 0 }));
        const auto delivered = bits (connected);
        // One unbroken sine is cut into blocks below, so its phase runs on from block to block.
        const auto guitar = exactSine (testBlockSize * numBlocks, 330.0);
        const std::vector<float> silence ((size_t) testBlockSize);
        auto differs = false;

        for (int b = 0; b < numBlocks; ++b)
        {
            // Holds pointers for the delivered inputs only, packed without gaps: with just input 1
            // connected, its samples arrive at index 0. A device channel number is therefore not
            // an index into this array.
            std::vector<const float*> ins;

            for (int channel = 0; channel < 2; ++channel)
                if (delivered[channel])
                    ins.push_back (channel == playedOn ? guitar.data() + b * testBlockSize : silence.data());

            std::vector<float> l (testBlockSize), r (testBlockSize);
            float* outs[] = { l.data(), r.data() };
            EXPECT_TRUE (harness->device().process (ins.data(), (int) ins.size(), outs, 2, testBlockSize));

            std::vector<float> left, right;
            reference->process (silence.data(), testBlockSize, left, right);
            // One differing block settles the result, but the loop still plays all 30; false means
            // that every block matched on both outputs.
            differs = differs || l != left || r != right;
        }

        return differs;
    }

    static constexpr int numBlocks = 30;
    juce::PropertySet settings;
    std::unique_ptr<HolderHarness> harness, reference;
};

TEST_F (TwoInputDriver, OnlyTheChosenInputReachesTheProcessorAndTheMeters)
{
    const struct { const char* chosen; std::initializer_list<int> connected; int playedOn; bool heard; } cases[] = {
        { "In 1", { 0 }, 0, true },
        { "In 1", { 0, 1 }, 1, false },   // a source on the other port
        { "In 1", { 0, 1 }, 0, true },
        { "In 1", { 1 }, 1, false },      // the chosen port has no connection
        { "In 2", { 0, 1 }, 1, true },
        { "In 2", { 0, 1 }, 0, false },
        { "In 2", { 1 }, 1, true },
        { "In 2", { 0 }, 0, false },
    };

    for (const auto& c : cases)
    {
        build (c.chosen);
        const auto what = juce::String (c.chosen) + ", played on " + juce::String (c.playedOn + 1);
        // Has to come before the meter checks, as it plays the audio that the meters measure.
        EXPECT_EQ (heard (c.connected, c.playedOn), c.heard) << what;
        EXPECT_EQ (harness->processor().getMainBusNumInputChannels(), 1) << "laid out for one input: " << what;
        EXPECT_EQ (harness->processor().inputMeter.load() > 0.0f, c.heard) << "the processor's own input meter: " << what;
        EXPECT_EQ (harness->holder->getInputLevel().get() > 0.1f, c.heard) << "the settings page's meter: " << what;
        // Choosing an input leaves the device's own active channels as the driver set them; the
        // selection happens after delivery.
        EXPECT_EQ (harness->device().getActiveInputChannels(), bits (c.connected));
    }
}

TEST_F (TwoInputDriver, TheDryTakeIsTheChosenInputAlone)
{
    build ("In 1");
    ScopedFolder takes;
    ASSERT_EQ (harness->holder->startRecording (takes.folder), juce::String());

    // The second input joins after the take has started, so the take must stay at one channel
    // although the device now delivers two.
    harness->device().switchInputsLikeJack (bits ({ 0, 1 }));
    // Two different pitches, so that a swapped or mixed channel would fail the sample comparison
    // below.
    const auto chosen = exactSine (testBlockSize, 220.0), other = exactSine (testBlockSize, 440.0);
    std::vector<float> l (testBlockSize), r (testBlockSize);
    const float* ins[] = { chosen.data(), other.data() };
    float* outs[] = { l.data(), r.data() };
    ASSERT_TRUE (harness->device().process (ins, 2, outs, 2, testBlockSize));
    ASSERT_TRUE (stopTake (*harness->holder));

    // Exactly one block was played, so the file must hold testBlockSize samples, equal to the
    // chosen input without any tolerance.
    const auto di = readWav (juce::gravlok_standalone::TakeRecorder::diFileFor (takes.folder, 1));
    ASSERT_EQ (di.samples.getNumChannels(), 1);
    ASSERT_EQ (di.samples.getNumSamples(), testBlockSize);
    EXPECT_TRUE (std::equal (chosen.begin(), chosen.end(), di.samples.getReadPointer (0)));
}

TEST_F (TwoInputDriver, PlaysWithoutAllocatingWhateverTheDriverDelivers)
{
    build ("In 2");
    const std::vector<float> input ((size_t) testBlockSize, 0.25f);
    std::vector<float> l (testBlockSize), r (testBlockSize);

    // In turn: the chosen input beside the other one, the other one alone, and nothing delivered.
    for (const auto& connected : { bits ({ 0, 1 }), bits ({ 0 }), bits ({}) })
    {
        harness->device().switchInputsLikeJack (connected);
        const float* ins[] = { input.data(), input.data() };
        float* outs[] = { l.data(), r.data() };
        // Starts counting only once the buffers exist and the ports are switched. The holder's
        // callback is called directly, which keeps the fake device's process() out of the count.
        const testsupport::ScopedAllocationCount count;
        harness->holder->audioDeviceIOCallbackWithContext (ins, connected.countNumberOfSetBits(), outs, 2, testBlockSize, {});
        EXPECT_EQ (count.allocations(), 0);
    }
}
} // namespace
