/*
 * Checks how a standalone audio device gets its buffer size, channels, remembered input and
 * driver. The first tests feed tables of cases to the choosing functions; the later ones run
 * configureStandaloneAudioDevice on a real AudioDeviceManager filled with fake drivers. Those go
 * in a fixed order: open registers the drivers and opens a device, settings and selectDevice set
 * the starting state, the rules are applied, and the manager and property set are read back. Both
 * live in the fixture, so a remembered input carries over within one test but not into the next.
 */
#include "FakeAudioDevice.h"
#include "standalone/StandaloneDeviceRules.h"

#include <gtest/gtest.h>

using namespace juce::gravlok_standalone;
using standalonetest::FakeAudioDeviceType;
using standalonetest::FakeDeviceSetup;

namespace
{
juce::BigInteger bits (std::initializer_list<int> indices)
{
    juce::BigInteger result;

    for (auto i : indices)
        result.setBit (i);

    return result;
}

//==============================================================================
struct BufferCase { int current, setup; std::vector<int> offered; int expected; };

class BufferSizeRule : public ::testing::TestWithParam<BufferCase> {};

TEST_P (BufferSizeRule, PicksTheDocumentedSize)
{
    const auto& c = GetParam();
    EXPECT_EQ (chooseBufferSize (c.current, c.setup, juce::Array<int> (c.offered.data(), (int) c.offered.size())), c.expected);
}

// Read together, the rows give an order: an offered current size wins, then an offered saved one,
// then 128, then the smallest standard size. For 100, 0, { 64, 256 } the first three all fail, so
// 64 comes out. With nothing offered the answer is 0.
INSTANTIATE_TEST_SUITE_P (Cases, BufferSizeRule, ::testing::Values (
    BufferCase { 441, 128, { 441 }, 441 },              // a non-standard size the device runs at stays
    BufferCase { 100, 0, { 64, 128, 256 }, 128 },       // current not offered, nothing saved: 128
    BufferCase { 100, 0, { 64, 256 }, 64 },             // ... else the smallest standard size
    BufferCase { 0, 96, { 96, 480 }, 96 },              // no standard size, no current: the saved size
    BufferCase { 480, 96, { 96, 480 }, 480 },           // no standard size: the current one stays
    BufferCase { 0, 256, { 128, 256 }, 256 },           // the saved standard size
    BufferCase { 0, 100, { 100, 128 }, 100 },           // the saved size the device offers
    BufferCase { 0, 0, {}, 0 }));

TEST (StandardBufferSizes, AreTheOfferedStandardOnesAscendingWithoutRepeats)
{
    // 96 and 4096 drop out as non-standard and the second 128 as a repeat; 2048, 16 and 128 are
    // then sorted.
    EXPECT_EQ (getStandardBufferSizes ({ 2048, 96, 16, 128, 128, 4096 }), (juce::Array<int> { 16, 128, 2048 }));
}

//==============================================================================
struct OutputCase { juce::BigInteger requested; int deviceOutputs, maxOutputs; juce::BigInteger expected; };

class OutputChannelRule : public ::testing::TestWithParam<OutputCase> {};

TEST_P (OutputChannelRule, KeepsAtMostTheMaximumOfTheLowestChannels)
{
    const auto& c = GetParam();
    EXPECT_EQ (chooseOutputChannels (c.requested, c.deviceOutputs, c.maxOutputs), c.expected);
}

// An empty request falls back to the lowest channels, as many as both the device and the maximum
// allow. A partly valid request is not topped up: { 2, 3 } on three outputs loses channel 3, which
// is past the last index 2, and stays at one channel although two are allowed.
INSTANTIATE_TEST_SUITE_P (Cases, OutputChannelRule, ::testing::Values (
    OutputCase { bits ({ 0, 1, 2 }), 4, 2, bits ({ 0, 1 }) },
    OutputCase { bits ({}), 4, 2, bits ({ 0, 1 }) },
    OutputCase { bits ({}), 1, 2, bits ({ 0 }) },
    OutputCase { bits ({ 2, 3 }), 3, 2, bits ({ 2 }) },
    OutputCase { bits ({ 0, 1 }), 0, 2, bits ({}) }));

//==============================================================================
struct InputCase { int remembered; juce::BigInteger active, requested; int deviceInputs, expected; };

class InputChannelRule : public ::testing::TestWithParam<InputCase> {};

TEST_P (InputChannelRule, PicksOneChannel)
{
    const auto& c = GetParam();
    EXPECT_EQ (chooseInputChannel (c.remembered, c.active, c.requested, c.deviceInputs), c.expected);
}

// Channels are zero-based and -1 means none is remembered. On four inputs the valid indices are 0
// to 3, so a remembered 5 is passed over, and masks holding only 6 or 5 count as empty. The active
// and requested masks decide only when they hold exactly one channel.
INSTANTIATE_TEST_SUITE_P (Cases, InputChannelRule, ::testing::Values (
    InputCase { 2, bits ({ 0 }), bits ({ 1 }), 4, 2 },        // the remembered channel comes back first
    InputCase { 5, bits ({ 1 }), bits ({ 0 }), 4, 1 },        // ... unless the device lacks it: the active one
    InputCase { -1, bits ({ 0, 1 }), bits ({ 3 }), 4, 3 },    // two active: the setup's single channel
    InputCase { -1, bits ({ 0, 1 }), bits ({ 0, 1 }), 4, 0 }, // nothing single: channel 0
    InputCase { -1, bits ({ 6 }), bits ({ 5 }), 4, 0 }));     // channels the device lacks do not count

TEST (LastInputKey, HashesDriverAndDevice)
{
    // The literal ending pins the hash: if it changed, an input stored under the old key would no
    // longer be found.
    EXPECT_TRUE (makeLastInputKey ("ASIO", "A").endsWith ("a116a3ec61"));
    EXPECT_TRUE (makeLastInputKey ("ASIO", "A").startsWith ("gravlokStandaloneLastInput_"));
    EXPECT_NE (makeLastInputKey ("ALSA", "A"), makeLastInputKey ("ALSA", "B"));
}

//==============================================================================
FakeDeviceSetup fourInputs()
{
    FakeDeviceSetup setup;
    setup.inputChannels = { "Guitar", "Mic", "Line", "Hi-Z" };
    setup.outputChannels = { "L", "R", "Phones L", "Phones R" };
    return setup;
}

/** A device manager on fake drivers, opened with their defaults. */
struct RulesFixture : public ::testing::Test
{
    using Drivers = std::vector<std::pair<juce::String, FakeAudioDeviceType::Devices>>;

    // The fakes must be registered before initialise: a manager without any driver type creates
    // the platform's own and would reach for real hardware.
    void open (const Drivers& drivers, int channelsNeeded = 1)
    {
        for (const auto& driver : drivers)
            manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (driver.first, driver.second));

        manager.initialise (channelsNeeded, std::max (2, channelsNeeded), nullptr, true);
    }

    void selectDevice (const juce::String& name, juce::BigInteger inputs)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = setup.inputDeviceName = name;
        // With this flag left on, the manager would replace the mask below with its own default
        // channels.
        setup.useDefaultInputChannels = false;
        setup.inputChannels = inputs;
        ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
    }

    // Applies the rules for one input and at most two outputs; an empty string means success.
    juce::String configure() { return configureStandaloneAudioDevice (manager, &settings, 1, 2); }

    juce::AudioDeviceManager manager;
    juce::PropertySet settings;
};

TEST_F (RulesFixture, ShapesTheDeviceToOneInputAndTwoOutputs)
{
    // Needing four channels makes the device start with all its inputs active, so the rule has
    // something to narrow. No input is remembered and no single one is active, so the choice falls
    // to channel 0.
    open ({ { "ALSA", { { "A", fourInputs() } } } }, 4);
    ASSERT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 4);

    EXPECT_TRUE (configure().isEmpty());

    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveInputChannels(), bits ({ 0 }));
    EXPECT_EQ (device->getActiveOutputChannels(), bits ({ 0, 1 }));
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 64);   // offered and running: it stays
    EXPECT_EQ (settings.getValue (makeLastInputKey ("ALSA", "A")), "Guitar");
}

TEST_F (RulesFixture, TheRememberedInputComesBackWithItsDevice)
{
    open ({ { "ALSA", { { "A", fourInputs() }, { "B", fourInputs() } } } });

    // Nothing is remembered yet, so the single active channel 3 is chosen and its name stored
    // under this device's own key.
    selectDevice ("A", bits ({ 3 }));        // the player's guitar is on Hi-Z
    configure();
    EXPECT_EQ (settings.getValue (makeLastInputKey ("ALSA", "A")), "Hi-Z");

    selectDevice ("B", bits ({ 1 }));
    configure();
    EXPECT_EQ (settings.getValue (makeLastInputKey ("ALSA", "B")), "Mic");

    // The active channel is now 0, but the stored Hi-Z outranks it. Storing the active channel
    // before looking up the old name would lose the player's choice here.
    selectDevice ("A", bits ({ 0 }));        // reopened with the preferred setup's channel 0
    configure();
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels(), bits ({ 3 }));
    EXPECT_EQ (settings.getValue (makeLastInputKey ("ALSA", "A")), "Hi-Z");
}

TEST_F (RulesFixture, ARememberedNameOfAnotherCaseIsNotFound)
{
    open ({ { "ALSA", { { "A", fourInputs() } } } });
    settings.setValue (makeLastInputKey ("ALSA", "A"), "hi-z");
    // Two active channels keep the active mask from deciding. A lookup that ignored case would
    // find channel 3, so ending on 0 shows that the name did not match.
    selectDevice ("A", bits ({ 1, 2 }));

    configure();

    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels(), bits ({ 0 }));
}

TEST_F (RulesFixture, ADriverThatRefusesTheInputRequestGetsTheRememberedChannel)
{
    auto refusing = fourInputs();
    refusing.refusedInputRequests = 2;   // opening, and the request of the input rule
    open ({ { "ALSA", { { "A", refusing } } } });
    settings.setValue (makeLastInputKey ("ALSA", "A"), "Line");

    EXPECT_TRUE (configure().isEmpty());

    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels(), bits ({ 2 }));
    // The channel has to come from an explicit mask: the manager's default for one input would be
    // channel 0, not Line at index 2.
    EXPECT_FALSE (manager.getAudioDeviceSetup().useDefaultInputChannels);
}

/** The driver rule: a stored preferred driver that exists, else a running JACK server, else
    ALSA; switching drops the saved setup, staying keeps it, and the preference is never rewritten. */
struct DriverCase
{
    const char* name;
    bool jackListedFirst, jackRunning;
    const char* preferred;   // empty: none stored
    const char* expectedType;
    const char* expectedDevice;
    bool savedSetupKept;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DriverCase; without it a failure would print the case as raw bytes.
void PrintTo (const DriverCase& c, std::ostream* os) { *os << c.name; }

class DriverRule : public RulesFixture, public ::testing::WithParamInterface<DriverCase> {};

TEST_P (DriverRule, PicksThePreferredDriverElseJackElseAlsa)
{
    const auto& c = GetParam();
    const Drivers::value_type alsa { "ALSA", { { "A", {} } } };
    // A JACK driver without a running server is modelled as one that is registered but lists no
    // devices.
    const Drivers::value_type jack { "JACK", c.jackRunning ? FakeAudioDeviceType::Devices { { "system", {} } }
                                                           : FakeAudioDeviceType::Devices {} };
    // The manager starts on the driver listed first, so the listing order decides whether the rule
    // has to switch.
    open (c.jackListedFirst ? Drivers { jack, alsa } : Drivers { alsa, jack });

    if (juce::String (c.preferred).isNotEmpty())
        settings.setValue (preferredDriverKey, c.preferred);

    // Only the presence of this key is checked afterwards, so the content can be minimal.
    settings.setValue (audioSetupKey, "<DEVICESETUP/>");

    configure();

    EXPECT_EQ (manager.getCurrentAudioDeviceType(), c.expectedType);
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), c.expectedDevice);
    EXPECT_EQ (settings.containsKey (audioSetupKey), c.savedSetupKept);
    // A missing key reads as an empty string, so this also holds for the row without a preference
    // and shows that none was written.
    EXPECT_EQ (settings.getValue (preferredDriverKey), c.preferred);
}

// In the third row the manager starts on JACK and the stored ALSA exists, so it switches and the
// saved setup goes. In the fourth, ASIO is not registered and JACK has no device, so the manager
// stays on ALSA and the setup is kept.
INSTANTIATE_TEST_SUITE_P (Cases, DriverRule, ::testing::Values (
    DriverCase { "PreferredAndCurrent", false, true, "ALSA", "ALSA", "A", true },
    DriverCase { "NoPreferenceRunningJack", false, true, "", "JACK", "system", false },
    DriverCase { "PreferredOverRunningJack", true, true, "ALSA", "ALSA", "A", false },
    DriverCase { "MissingPreferenceNoJackServer", false, false, "ASIO", "ALSA", "A", true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (RulesFixture, WithoutSettingsTheRulesStillApply)
{
    open ({ { "ALSA", { { "A", fourInputs() } } } });
    selectDevice ("A", bits ({ 1, 2 }));

    // A maximum of zero outputs still leaves output channel 0 active, as the check below shows.
    EXPECT_TRUE (configureStandaloneAudioDevice (manager, nullptr, 1, 0).isEmpty());

    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels(), bits ({ 0 }));
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveOutputChannels(), bits ({ 0 }));
    EXPECT_TRUE (makeLastInputKey (manager, nullptr).isEmpty());
}
} // namespace
