/*
 * These table-driven tests pin down the pure planning functions of the ALSA driver, so they run
 * without opening a sound device. One group turns a requested channel mask and a device's channel
 * limits into a stream width and a list of callback slots. The others intersect the rates or block
 * sizes of an input and an output stream, choose a starting rate, and check the text produced when
 * the two sides conflict. An empty list puts no limit on the other side, and an empty string means
 * there is no conflict to report.
 */
#include "standalone/audio/alsa/AlsaStreamPlan.h"
#include "standalone/audio/ChannelBits.h"

#include <gtest/gtest.h>

// How the program's ALSA driver carries the channels asked of a stream, which rates two streams
// agree on, and which block sizes a device can run.
namespace
{
using standalonetest::bits;
using namespace juce::gravlok_standalone;

// Whole-number literals are accepted because each constant converts exactly to double, which lets
// the tables write 48000 without a decimal point.
juce::Array<double> rates (std::initializer_list<double> values)
{
    return juce::Array<double> (values);
}

TEST (AlsaStreamPlan, TheCallbackGetsExactlyTheChannelsReportedActive)
{
    // Bits and slots are zero-based channel indexes, while min, max and streamChannels are counts,
    // so bit 3 needs a stream of 4 channels.
    struct Case { juce::BigInteger asked; int min, max, streamChannels; juce::BigInteger active; std::vector<int> slots; const char* what; };

    // The width follows the highest requested channel that the device has, raised to min. With {
    // 0, 5 } and a max of 2, bit 5 is dropped, bit 0 remains and one channel is opened. With { 1 }
    // and limits of 1 to 8, the stream needs 2 channels although only one is active. When nothing
    // usable remains the width is 0, even if min is 2.
    const Case cases[] = {
        { bits ({ 1 }), 2, 2, 2, bits ({ 1 }), { 1 }, "input 2 of a fixed two-channel device: channel 1 is not active" },
        { bits ({ 0 }), 2, 2, 2, bits ({ 0 }), { 0 }, "input 1 of a fixed two-channel device" },
        { bits ({ 0 }), 1, 2, 1, bits ({ 0 }), { 0 }, "one channel where one is enough" },
        { bits ({ 1 }), 1, 8, 2, bits ({ 1 }), { 1 }, "the stream runs up to the channel asked" },
        { bits ({ 0, 1 }), 2, 2, 2, bits ({ 0, 1 }), { 0, 1 }, "both" },
        { bits ({ 0, 3 }), 1, 8, 4, bits ({ 0, 3 }), { 0, 3 }, "a gap: the callback's second slot is channel 4" },
        { bits ({ 2 }), 4, 4, 4, bits ({ 2 }), { 2 }, "a fixed four-channel device" },
        { bits ({ 0, 5 }), 1, 2, 1, bits ({ 0 }), { 0 }, "a channel the device does not have is left out" },
        { bits ({ 5 }), 1, 2, 0, {}, {}, "only channels the device does not have: no stream" },
        { {}, 2, 2, 0, {}, {}, "nothing asked: no stream" },
        { bits ({ 0 }), 0, 0, 0, {}, {}, "a device without channels" },
    };

    for (const auto& c : cases)
    {
        const auto plan = planAlsaChannels (c.asked, c.min, c.max);
        EXPECT_EQ (plan.streamChannels, c.streamChannels) << c.what;
        EXPECT_EQ (plan.active, c.active) << c.what;
        EXPECT_EQ (std::vector<int> (plan.slots.begin(), plan.slots.end()), c.slots) << c.what;
        // One slot per active bit keeps the callback's channel count equal to the reported mask,
        // also when the stream itself is wider.
        EXPECT_EQ (plan.slots.size(), plan.active.countNumberOfSetBits()) << c.what;
    }
}

TEST (AlsaStreamPlan, TwoStreamsOfferOnlyTheRatesBothShare)
{
    struct Case { juce::Array<double> input, output, shared; const char* what; };

    // An empty result here comes from two filled lists without a common rate; one empty list
    // returns the other unchanged.
    const Case cases[] = {
        { rates ({ 48000 }), rates ({ 44100, 48000, 96000 }), rates ({ 48000 }), "a guitar cable at 48 kHz beside a laptop card" },
        { rates ({ 44100 }), rates ({ 48000 }), {}, "they cannot agree" },
        { rates ({ 44100, 48000 }), rates ({ 44100, 48000 }), rates ({ 44100, 48000 }), "one card" },
        { {}, rates ({ 44100, 48000 }), rates ({ 44100, 48000 }), "no input" },
        { rates ({ 48000 }), {}, rates ({ 48000 }), "no output" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (shareAlsaRates (c.input, c.output), c.shared) << c.what;
}

TEST (AlsaStreamPlan, AFirstStartPrefers48kHz)
{
    struct Case { const char* what; juce::Array<double> rates; double preferred; };

    // 48000 wins wherever it is listed, even after 44100. Otherwise the first entry is expected,
    // and an empty list gives 0.0, which callers must not take for a usable rate.
    const Case cases[] = {
        { "a sound server's plug-in, any rate", { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0 }, 48000.0 },
        { "a card of 44.1 kHz alone", { 44100.0 }, 44100.0 },
        { "a card from 88.2 kHz", { 88200.0, 96000.0 }, 88200.0 },
        { "a low-rate device", { 8000.0, 16000.0 }, 8000.0 },
        { "no rate known yet", {}, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::gravlok_standalone::preferredAlsaRate (c.rates), c.preferred) << c.what;
}

TEST (AlsaStreamPlan, APairThatCannotAgreeIsToldByBothNames)
{
    const auto message = describeUnsharedRates ("hw:CARD=Cable", rates ({ 44100 }), "hw:CARD=PCH", rates ({ 48000, 96000 }));

    // The fragment "48000, 96000" also fixes the format: whole numbers, joined by a comma and a
    // space.
    for (const auto* part : { "hw:CARD=Cable", "hw:CARD=PCH", "44100", "48000, 96000" })
        EXPECT_TRUE (message.contains (part)) << part << " missing from: " << message;

    // A pair that agrees, or a stream that did not open to list its rates, is no conflict.
    EXPECT_EQ (describeUnsharedRates ("in", rates ({ 44100, 48000 }), "out", rates ({ 48000 })), juce::String());
    EXPECT_EQ (describeUnsharedRates ("in", {}, "out", rates ({ 48000 })), juce::String());
    EXPECT_EQ (describeUnsharedRates ("in", rates ({ 44100 }), "out", {}), juce::String());
}

TEST (AlsaStreamPlan, APairOffersOnlyThePeriodsBothStreamsRunAndSaysWhenTheyDiffer)
{
    struct Case { std::vector<int> input, output, shared; const char* what; };

    const Case cases[] = {
        { { 256, 512, 1024 }, { 512, 1024, 2048 }, { 512, 1024 }, "both run them" },
        { { 1024, 2048, 4096 }, { 128, 256, 512 }, {}, "none shared" },
        { {}, { 128, 256 }, { 128, 256 }, "no input listed" },
        { { 64 }, {}, { 64 }, "no output listed" },
    };

    for (const auto& c : cases)
    {
        // The size is cast because juce::Array takes an int count beside the pointer.
        const auto shared = shareAlsaBufferSizes (juce::Array<int> (c.input.data(), (int) c.input.size()),
                                                  juce::Array<int> (c.output.data(), (int) c.output.size()));
        EXPECT_EQ (std::vector<int> (shared.begin(), shared.end()), c.shared) << c.what;
    }

    // Unlike the rate message, this one compares a single period per stream, 1024 against 512,
    // rather than lists.
    const auto message = describeUnequalPeriods ("hw:CARD=Cable", 1024, "hw:CARD=PCH", 512);

    for (const auto* part : { "hw:CARD=Cable", "hw:CARD=PCH", "1024", "512" })
        EXPECT_TRUE (message.contains (part)) << part << " missing from: " << message;

    EXPECT_EQ (describeUnequalPeriods ("in", 256, "out", 256), juce::String());
}
} // namespace
