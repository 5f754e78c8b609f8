/*
 * Checks the rules that shape an audio device for the standalone application: which driver, buffer
 * size, input channel and outputs are used, what is stored, and what the player is told. The pure
 * decisions are run from tables of cases, one struct per rule, each row holding inputs and the
 * expected answer. The rules that need a device run on a real juce::AudioDeviceManager with fake
 * drivers: a fixture registers the drivers, opens the manager, selects a device, calls configure()
 * and then reads back both the device and the settings. The JACK fixture adds a port list that the
 * rules query and a way to imitate connections changed from outside. The last test leaves the
 * fakes and reads a temporary ALSA configuration, so it has to change HOME and put it back.
 */
#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/FakeAudioDevice.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"

#include <gtest/gtest.h>

using namespace juce::gravlok_standalone;
using standalonetest::FakeAudioDeviceType;
using standalonetest::FakeDeviceSetup;

namespace
{
// Builds a channel mask from channel numbers counted from 0: bits ({ 0, 1 }) is binary 11, the
// first two channels. An empty list gives zero, which the tables use for no channels at all.
juce::BigInteger bits (std::initializer_list<int> indices)
{
    juce::BigInteger result;

    for (auto i : indices)
        result.setBit (i);

    return result;
}

//==============================================================================
struct BufferCase { int current, setup; std::vector<int> offered; int expected; };

// The struct is the parameter type, so a new case is one more row and needs no new test body.
class BufferSizeRule : public ::testing::TestWithParam<BufferCase> {};

TEST_P (BufferSizeRule, PicksTheDocumentedSize)
{
    // The parameter lives as long as the test instance, so a reference to it is enough here.
    const auto& c = GetParam();
    EXPECT_EQ (chooseBufferSize (c.current, c.setup, juce::Array<int> (c.offered.data(), (int) c.offered.size())), c.expected);
}

// Together the rows fix an order of precedence: the running size if offered, then the saved size
// if offered, then 128, then the smallest standard size. In the row with 100 saved and { 100, 128
// } offered, the saved size wins although 128 is there too. In the 1024 row the saved 128 is not
// offered and neither is the fallback of 128, so the shortest standard size is left. With nothing
// offered and nothing known the answer is 0.
INSTANTIATE_TEST_SUITE_P (Cases, BufferSizeRule, ::testing::Values (
    BufferCase { 441, 128, { 441 }, 441 },              // a non-standard size the device runs at stays
    BufferCase { 100, 0, { 64, 128, 256 }, 128 },       // current not offered, nothing saved: 128
    BufferCase { 100, 0, { 64, 256 }, 64 },             // ... else the smallest standard size
    BufferCase { 0, 96, { 96, 480 }, 96 },              // no standard size, no current: the saved size
    BufferCase { 480, 96, { 96, 480 }, 480 },           // no standard size: the current one stays
    BufferCase { 0, 256, { 128, 256 }, 256 },           // the saved standard size
    BufferCase { 0, 100, { 100, 128 }, 100 },           // the saved size the device offers
    BufferCase { 0, 128, { 1024, 2048, 4096 }, 1024 },  // a card of long periods only: its shortest standard one
    BufferCase { 0, 0, {}, 0 }));

TEST (StandardBufferSizes, AreTheOfferedStandardOnesAscendingWithoutRepeats)
{
    // The input is unsorted, holds 128 twice and includes 96 and 6144, which are offered but not
    // counted as standard. A result that kept the device's order, the repeat or either odd size
    // would fail the comparison, since juce::Array compares element by element.
    EXPECT_EQ (getStandardBufferSizes ({ 2048, 96, 16, 128, 128, 4096, 6144 }), (juce::Array<int> { 16, 128, 2048, 4096 }))
        << "a card of long periods offers what it runs, 4096 too";
}

//==============================================================================
struct OutputCase { juce::BigInteger requested; int deviceOutputs, maxOutputs; juce::BigInteger expected; };

class OutputChannelRule : public ::testing::TestWithParam<OutputCase> {};

// The device's own number of outputs and the caller's maximum both limit the result, and the lower
// channels win when something has to go.
TEST_P (OutputChannelRule, KeepsAtMostTheMaximumOfTheLowestChannels)
{
    const auto& c = GetParam();
    EXPECT_EQ (chooseOutputChannels (c.requested, c.deviceOutputs, c.maxOutputs), c.expected);
}

// Channels 0 to 2 requested with a maximum of 2 lose the highest one. An empty request does not
// mean silence: it becomes the first two channels, or channel 0 alone on a device with a single
// output. A request for 2 and 3 on three outputs keeps 2 by itself, because channel 3 does not
// exist and no other channel is added to replace it. Without outputs the result is empty.
INSTANTIATE_TEST_SUITE_P (Cases, OutputChannelRule, ::testing::Values (
    OutputCase { bits ({ 0, 1, 2 }), 4, 2, bits ({ 0, 1 }) },
    OutputCase { bits ({}), 4, 2, bits ({ 0, 1 }) },
    OutputCase { bits ({}), 1, 2, bits ({ 0 }) },
    OutputCase { bits ({ 2, 3 }), 3, 2, bits ({ 2 }) },
    OutputCase { bits ({ 0, 1 }), 0, 2, bits ({}) }));

//==============================================================================
struct InputCase { int remembered; juce::BigInteger active, requested; int deviceInputs, expected; };

class InputChannelRule : public ::testing::TestWithParam<InputCase> {};

// The answer is a single channel number rather than a mask, even when several channels are active
// or requested.
TEST_P (InputChannelRule, PicksOneChannel)
{
    const auto& c = GetParam();
    EXPECT_EQ (chooseInputChannel (c.remembered, c.active, c.requested, c.deviceInputs), c.expected);
}

// A remembered channel of -1 stands for nothing remembered. A mask is used as an answer in these
// rows if it holds exactly one channel that the device has: in the third row { 0, 1 } is
// ambiguous, so the requested { 3 } decides. In the last row both masks are single, but 6 and 5
// lie beyond a device with four inputs, so channel 0 is taken.
INSTANTIATE_TEST_SUITE_P (Cases, InputChannelRule, ::testing::Values (
    InputCase { 2, bits ({ 0 }), bits ({ 1 }), 4, 2 },        // the remembered channel comes back first
    InputCase { 5, bits ({ 1 }), bits ({ 0 }), 4, 1 },        // ... unless the device lacks it: the active one
    InputCase { -1, bits ({ 0, 1 }), bits ({ 3 }), 4, 3 },    // two active: the setup's single channel
    InputCase { -1, bits ({ 0, 1 }), bits ({ 0, 1 }), 4, 0 }, // nothing single: channel 0
    InputCase { -1, bits ({ 6 }), bits ({ 5 }), 4, 0 }));     // channels the device lacks do not count

TEST (LastInputKey, HashesDriverAndDevice)
{
    // The literal ending pins the key's text. A stored input is found again only if the same
    // driver and device give the same key, so a change in how the key is formed would lose what
    // players have already stored.
    EXPECT_TRUE (makeLastInputKey ("ASIO", "A").endsWith ("a116a3ec61"));
    EXPECT_TRUE (makeLastInputKey ("ASIO", "A").startsWith ("gravlokStandaloneLastInput_"));
    // Two devices of one driver must not share a remembered input.
    EXPECT_NE (makeLastInputKey ("ALSA", "A"), makeLastInputKey ("ALSA", "B"));
}

//==============================================================================
struct PlayedCase { const char* name; const char* type; const char* output; const char* input; bool described; };

// Covers the merge of what is playing into a state that may belong to another device.
class PlayedDeviceRule : public ::testing::TestWithParam<PlayedCase> {};

TEST_P (PlayedDeviceRule, DescribesOnlyTheDeviceTheStateNames)
{
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", "JACK");
    state.setAttribute ("audioOutputDeviceName", "Card");
    state.setAttribute ("audioInputDeviceName", "Card");
    // This outdated mask is here to be replaced when the device matches, and to survive untouched
    // when it does not.
    state.setAttribute ("audioDeviceOutChans", "0");
    // The whole state is kept as text, so the cases that do not match catch any attribute added,
    // changed or removed.
    const auto before = state.toString();

    juce::AudioDeviceManager::AudioDeviceSetup played;
    played.outputDeviceName = GetParam().output;
    played.inputDeviceName = GetParam().input;
    played.sampleRate = 44100.0;
    played.bufferSize = 256;
    played.inputChannels = bits ({ 3 });
    played.outputChannels = bits ({ 1, 2 });
    describePlayedDevice (state, GetParam().type, played);

    // Driver, output and input must all match before anything is written. Otherwise the rate and
    // channels of a substitute device would be recorded under the name of the saved one.
    if (! GetParam().described)
    {
        EXPECT_EQ (state.toString(), before);
        return;
    }

    EXPECT_EQ (state.getDoubleAttribute ("audioDeviceRate"), 44100.0);
    EXPECT_EQ (state.getIntAttribute ("audioDeviceBufferSize"), 256);
    // Masks are stored in base 2 with the highest channel on the left: channel 3 alone is "1000",
    // and channels 1 and 2 are "110".
    EXPECT_EQ (state.getStringAttribute ("audioDeviceInChans"), "1000");
    EXPECT_EQ (state.getStringAttribute ("audioDeviceOutChans"), "110");
}

// Each row that is not described differs from the matching one in a single field, so a check
// missing for that field shows up by itself. The lambda turns the row's name into the test's name,
// which must be unique in the suite and hold no spaces.
INSTANTIATE_TEST_SUITE_P (Cases, PlayedDeviceRule, ::testing::Values (
    PlayedCase { "SameDevice", "JACK", "Card", "Card", true },
    PlayedCase { "OtherDriver", "ALSA", "Card", "Card", false },
    PlayedCase { "OtherOutputDevice", "JACK", "Sink", "Card", false },
    PlayedCase { "OtherInputDevice", "JACK", "Card", "Source", false }),
    [] (const auto& info) { return std::string (info.param.name); });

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

    // The fake drivers must be registered before initialise(), because the manager creates the
    // platform's real drivers when its list is still empty. No saved state is passed and falling
    // back to a default device is allowed, so the manager opens a device by its own choice. At
    // least two outputs are asked for, and four when four channels are needed.
    void open (const Drivers& drivers, int channelsNeeded = 1)
    {
        for (const auto& driver : drivers)
            manager.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (driver.first, driver.second));

        manager.initialise (channelsNeeded, std::max (2, channelsNeeded), nullptr, true);
    }

    // Stands for the player choosing a device and its inputs. The assertion leaves only this
    // helper when it fails, and the calling test goes on with the failure recorded.
    void selectDevice (const juce::String& name, juce::BigInteger inputs)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = setup.inputDeviceName = name;
        // With the default flag left on, the manager would choose the input channels itself and
        // the mask set below would have no effect.
        setup.useDefaultInputChannels = false;
        setup.inputChannels = inputs;
        ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
    }

    // Runs the rules for one input and at most two outputs. The returned text is an error message,
    // empty on success.
    juce::String configure() { return configureStandaloneAudioDevice (owner, &settings, 1, 2); }

    // The manager comes before the owner because members are constructed in the order of
    // declaration and the owner is built from it.
    juce::AudioDeviceManager manager;
    juce::gravlok_standalone::DeviceOwner owner { manager };
    juce::PropertySet settings;
};

// Starts from a device opened too wide and checks that the rules narrow it and store the result.
TEST_F (RulesFixture, ShapesTheDeviceToOneInputAndTwoOutputs)
{
    open ({ { "ALSA", { { "A", fourInputs() } } } }, 4);
    // Guards the starting point: with a single input already active, the checks below would pass
    // without the rules doing anything.
    ASSERT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 4);

    EXPECT_TRUE (configure().isEmpty());

    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    // Four active inputs single out none and nothing is remembered, so channel 0 is the answer.
    EXPECT_EQ (device->getActiveInputChannels(), bits ({ 0 }));
    EXPECT_EQ (device->getActiveOutputChannels(), bits ({ 0, 1 }));
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 64);   // offered and running: it stays
    // What is stored is the channel's name, not its number.
    EXPECT_EQ (settings.getValue (makeLastInputKey ("ALSA", "A")), "Guitar");
}

// Goes from device A to B and back, to show that the two memories are separate and that a
// remembered input outranks the channel the device was reopened with.
TEST_F (RulesFixture, TheRememberedInputComesBackWithItsDevice)
{
    open ({ { "ALSA", { { "A", fourInputs() }, { "B", fourInputs() } } } });

    // Nothing is stored yet, so the single active channel 3 is taken as the choice and its name is
    // written.
    selectDevice ("A", bits ({ 3 }));        // the player's guitar is on Hi-Z
    configure();
    EXPECT_EQ (settings.getValue (makeLastInputKey ("ALSA", "A")), "Hi-Z");

    selectDevice ("B", bits ({ 1 }));
    configure();
    EXPECT_EQ (settings.getValue (makeLastInputKey ("ALSA", "B")), "Mic");

    // Channel 0 is active now, but the stored name has to be read before anything is written. If
    // the active channel were stored first, Hi-Z would be replaced by Guitar and lost.
    selectDevice ("A", bits ({ 0 }));        // reopened with the preferred setup's channel 0
    configure();
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels(), bits ({ 3 }));
    EXPECT_EQ (settings.getValue (makeLastInputKey ("ALSA", "A")), "Hi-Z");
}

// Names are matched exactly. Matching without regard to case would find Hi-Z and give channel 3
// instead of 0.
TEST_F (RulesFixture, ARememberedNameOfAnotherCaseIsNotFound)
{
    open ({ { "ALSA", { { "A", fourInputs() } } } });
    settings.setValue (makeLastInputKey ("ALSA", "A"), "hi-z");
    // Two channels are selected so that the active mask offers no answer of its own, and the
    // result shows whether the stored name was found.
    selectDevice ("A", bits ({ 1, 2 }));

    configure();

    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels(), bits ({ 0 }));
}

TEST_F (RulesFixture, ADriverThatRefusesTheInputRequestGetsTheRememberedChannel)
{
    auto refusing = fourInputs();
    // Both refusals are used up before the result is read, so the remembered channel comes from a
    // further request. A rule that gave up after one attempt would fail here.
    refusing.refusedInputRequests = 2;   // opening, and the request of the input rule
    open ({ { "ALSA", { { "A", refusing } } } });
    settings.setValue (makeLastInputKey ("ALSA", "A"), "Line");

    EXPECT_TRUE (configure().isEmpty());

    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels(), bits ({ 2 }));
    // With the flag off the manager holds the explicit channel. Left on, a later reopening would
    // go back to the default inputs.
    EXPECT_FALSE (manager.getAudioDeviceSetup().useDefaultInputChannels);
}

/** The driver rule: a stored preferred driver that exists, else the saved device's, else a running
    JACK server, else ALSA; the saved setup and the preference are never rewritten. */
struct DriverCase
{
    const char* name;
    // A server that is not running is modelled as a JACK driver that exists but lists no devices.
    // The listing order varies so that the order of registration cannot pass for the rule.
    bool jackListedFirst, jackRunning;
    const char* preferred;   // empty: none stored
    const char* savedType;   // the saved device "A" is this driver's; empty: a setup naming none
    const char* expectedType;
    const char* expectedDevice;
};

// GoogleTest finds this by argument type and shows the case's name in failure messages instead of
// the raw bytes of the struct.
void PrintTo (const DriverCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so only the parameter interface is added.
// Deriving from TestWithParam as well would bring in a second Test base.
class DriverRule : public RulesFixture, public ::testing::WithParamInterface<DriverCase> {};

TEST_P (DriverRule, PicksThePreferredDriverElseTheSavedOnesElseJackElseAlsa)
{
    // The manager opens first with its own choice of driver, and the preference and the saved
    // setup are stored afterwards. The driver found at the end is therefore the work of
    // configure(), not of the opening.
    const auto& c = GetParam();
    const Drivers::value_type alsa { "ALSA", { { "A", {} } } };
    const Drivers::value_type jack { "JACK", c.jackRunning ? FakeAudioDeviceType::Devices { { "system", {} } }
                                                           : FakeAudioDeviceType::Devices {} };
    open (c.jackListedFirst ? Drivers { jack, alsa } : Drivers { alsa, jack });

    // Without a preference the key is left out altogether, which is the state of a first start.
    if (juce::String (c.preferred).isNotEmpty())
        settings.setValue (preferredDriverKey, c.preferred);

    juce::XmlElement saved ("DEVICESETUP");

    if (juce::String (c.savedType).isNotEmpty())
    {
        saved.setAttribute ("deviceType", c.savedType);
        saved.setAttribute ("audioOutputDeviceName", "A");
        saved.setAttribute ("audioInputDeviceName", "A");
    }

    // This is stored even when it has no attributes, so the rules also meet a setup that names
    // neither driver nor device.
    settings.setValue (audioSetupKey, &saved);

    configure();

    EXPECT_EQ (manager.getCurrentAudioDeviceType(), c.expectedType);
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), c.expectedDevice);
    const auto kept = settings.getXmlValue (audioSetupKey);
    ASSERT_NE (kept, nullptr);
    // The comparison also minds the order of attributes, so a setup that was rebuilt with the same
    // values in another order counts as changed.
    EXPECT_TRUE (kept->isEquivalentTo (&saved, false)) << "the saved device is the player's, whatever plays";
    // A missing key reads as an empty string, so this line also proves that no preference was
    // written where none was stored.
    EXPECT_EQ (settings.getValue (preferredDriverKey), c.preferred);
}

// In the case of a missing preference without a server, ASIO is not registered, no device is saved
// and JACK lists nothing, which leaves ALSA with its device A. In the last row ASIO is passed over
// again, but the saved ALSA device now decides before the running server is considered.
INSTANTIATE_TEST_SUITE_P (Cases, DriverRule, ::testing::Values (
    DriverCase { "PreferredAndCurrent", false, true, "ALSA", "", "ALSA", "A" },
    DriverCase { "NoPreferenceRunningJack", false, true, "", "", "JACK", "system" },
    DriverCase { "PreferredOverRunningJack", true, true, "ALSA", "", "ALSA", "A" },
    DriverCase { "MissingPreferenceNoJackServer", false, false, "ASIO", "", "ALSA", "A" },
    DriverCase { "SavedAlsaDeviceOverRunningJack", true, true, "", "ALSA", "ALSA", "A" },
    DriverCase { "MissingPreferenceSavedAlsaDevice", true, true, "ASIO", "ALSA", "ALSA", "A" }),
    [] (const auto& info) { return std::string (info.param.name); });

/** The decision itself: the player's choices (a driver picked, a device saved) against what is
    present. */
struct DecisionCase
{
    const char* name;
    const char* picked;
    const char* saved;
    // The drivers that list a device at the moment. The drivers that exist at all are fixed to
    // ALSA and JACK in the test body, and the difference between the two lists is what the cases
    // explore.
    juce::StringArray listing;
    const char* expected;
};

void PrintTo (const DecisionCase& c, std::ostream* os) { *os << c.name; }

// Needs no manager and no settings, because the decision depends on its four inputs alone.
class DriverDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P (DriverDecision, ThePlayersChoiceBeatsTheServerRule)
{
    const auto& c = GetParam();
    EXPECT_EQ (decideDriver ({ c.picked, c.saved, { "ALSA", "JACK" }, c.listing }), c.expected);
}

// A picked or saved driver has to exist, but it need not list a device: a saved JACK without its
// server still gives JACK, so the choice stays and is silent instead of being replaced by ALSA.
// ASIO is in neither list and is skipped, after which the next rule applies: the saved ALSA in one
// row, the running server in the other. With nothing picked, saved or listed the answer is empty.
INSTANTIATE_TEST_SUITE_P (Cases, DriverDecision, ::testing::Values (
    DecisionCase { "FirstStartBesideAServer", "", "", { "ALSA", "JACK" }, "JACK" },
    DecisionCase { "FirstStartWithoutAServer", "", "", { "ALSA" }, "ALSA" },
    DecisionCase { "NothingAnywhere", "", "", {}, "" },
    DecisionCase { "SavedAlsaBesideAServer", "", "ALSA", { "ALSA", "JACK" }, "ALSA" },
    DecisionCase { "SavedAlsaMissingBesideAServer", "", "ALSA", { "JACK" }, "ALSA" },
    DecisionCase { "SavedJackServerGone", "", "JACK", { "ALSA" }, "JACK" },
    DecisionCase { "PickedJackWithoutAServer", "JACK", "ALSA", { "ALSA" }, "JACK" },
    DecisionCase { "PickedAlsaBesideAServer", "ALSA", "JACK", { "ALSA", "JACK" }, "ALSA" },
    DecisionCase { "PickedDriverMissing", "ASIO", "ALSA", { "ALSA", "JACK" }, "ALSA" },
    DecisionCase { "SavedDriverMissing", "", "ASIO", { "ALSA", "JACK" }, "JACK" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SilentDriver, SaysWhatIsMissingAndWhatElsePlays)
{
    // The second argument holds the drivers that list a device, and an alternative is suggested
    // only if there is one.
    EXPECT_EQ (describeSilentDriver ("JACK", { "ALSA" }), "No JACK server is running: start one, or choose ALSA in SETTINGS.");
    EXPECT_EQ (describeSilentDriver ("JACK", {}), "No JACK server is running: start one.");
    EXPECT_EQ (describeSilentDriver ("ALSA", { "JACK" }), "No ALSA device is there: connect one, or choose JACK in SETTINGS.");
    // A driver that lists a device itself is not silent, and without a driver there is nothing to
    // describe. Both give an empty text.
    EXPECT_EQ (describeSilentDriver ("JACK", { "ALSA", "JACK" }), "");
    EXPECT_EQ (describeSilentDriver ("", { "ALSA" }), "");
}

// Follows one settings set from the single stored setup to one setup per driver.
TEST (DriverSetup, EachDriverKeepsItsOwnAndAnOlderFilesSetupIsItsDrivers)
{
    juce::PropertySet settings;
    juce::XmlElement alsa ("DEVICESETUP"), jack ("DEVICESETUP");
    alsa.setAttribute ("deviceType", "ALSA");
    alsa.setAttribute ("audioOutputDeviceName", "B");
    jack.setAttribute ("deviceType", "JACK");
    jack.setAttribute ("audioOutputDeviceName", "system");

    // Only the common key is filled here. It has to answer for ALSA because its own deviceType
    // says so, and must not be handed out as JACK's setup.
    settings.setValue (audioSetupKey, &alsa);   // as an older file holds it
    EXPECT_EQ (readChosenDevice (readDriverSetup (&settings, "ALSA").get()).output, "B");
    EXPECT_EQ (readDriverSetup (&settings, "JACK"), nullptr);

    // Writing the JACK setup replaces the common one, which was the sole place that held ALSA's.
    // The ALSA setup must be kept under its driver before that happens, or device B would be gone
    // in the check below.
    writeChosenSetup (settings, jack);
    EXPECT_EQ (readChosenDevice (settings.getXmlValue (audioSetupKey).get()).type, "JACK") << "the latest choice";
    EXPECT_EQ (readChosenDevice (readDriverSetup (&settings, "ALSA").get()).output, "B");
    EXPECT_EQ (readChosenDevice (readDriverSetup (&settings, "JACK").get()).output, "system");
    EXPECT_EQ (readDriverSetup (nullptr, "ALSA"), nullptr);
}

//==============================================================================
/** Ports as the servers list them, in their order. */
juce::gravlok_standalone::JackPort source (const char* name, bool physical = false, bool audio = true) { return { name, true, physical, audio }; }
// The second field tells the directions apart: a source is something the application can listen
// to, a sink something it can play to. MIDI ports are built with the last argument false.
juce::gravlok_standalone::JackPort sink (const char* name, bool physical = false, bool audio = true) { return { name, false, physical, audio }; }

using Ports = std::vector<juce::gravlok_standalone::JackPort>;

/** PipeWire 0.3.65 under pw-jack, as jack_lsp -p -t shows a null sink and a virtual source of one
    description: one client, the sink's ports first; only the input ports are physical. */
Ports pipeWireMergedClient()
{
    // Channels are counted per client and direction. The sources are monitor_FL 0, monitor_FR 1,
    // capture_FL 2 and capture_FR 3, and the sinks are playback_FL 0, playback_FR 1, input_FL 2
    // and input_FR 3. The right answer is therefore input 2 with outputs 0 and 1.
    return { sink ("Built-in Audio Analog Stereo:playback_FL", true), sink ("Built-in Audio Analog Stereo:playback_FR", true),
             source ("Built-in Audio Analog Stereo:monitor_FL"), source ("Built-in Audio Analog Stereo:monitor_FR"),
             sink ("Built-in Audio Analog Stereo:input_FL", true), sink ("Built-in Audio Analog Stereo:input_FR", true),
             source ("Built-in Audio Analog Stereo:capture_FL"), source ("Built-in Audio Analog Stereo:capture_FR") };
}

// The channel numbers expected here are positions among the client's ports of one direction, not
// positions in the whole list. An input channel of -1 goes with an empty client name when there is
// nothing to listen to.
struct PortsCase
{
    const char* name;
    Ports ports;
    const char* inputClient;
    int inputChannel;
    const char* outputClient;
    juce::BigInteger outputChannels;
};

void PrintTo (const PortsCase& c, std::ostream* os) { *os << c.name; }

class JackPortRule : public ::testing::TestWithParam<PortsCase> {};

// Input and output are chosen apart from each other and may belong to different clients.
TEST_P (JackPortRule, ListensToACaptureAndPlaysToPlayback)
{
    const auto& c = GetParam();
    const auto choice = chooseJackPorts (c.ports);
    EXPECT_EQ (choice.inputClient, c.inputClient);
    EXPECT_EQ (choice.inputChannel, c.inputChannel);
    EXPECT_EQ (choice.outputClient, c.outputClient);
    EXPECT_EQ (choice.outputChannels, c.outputChannels);
}

// MIDI ports are never chosen but still take up channel numbers: in the MIDI case
// system:midi_capture_1 is channel 0, so capture_1 is 1, and the two playback ports are 1 and 2.
// Monitors are passed over, since they carry what is being played. The application's own ports are
// passed over too, also with a number added to the client name. When those and MIDI are all that
// is left, no input is chosen rather than a monitor, while the output is still found.
INSTANTIATE_TEST_SUITE_P (Servers, JackPortRule, ::testing::Values (
    PortsCase { "JackdSystem",
                { source ("system:capture_1", true), source ("system:capture_2", true),
                  sink ("system:playback_1", true), sink ("system:playback_2", true) },
                "system", 0, "system", bits ({ 0, 1 }) },
    PortsCase { "PipeWireMergedClientMonitorsFirst", pipeWireMergedClient(),
                "Built-in Audio Analog Stereo", 2, "Built-in Audio Analog Stereo", bits ({ 0, 1 }) },
    PortsCase { "PhysicalCaptureAfterAMonitor",
                { source ("Card:monitor_FL"), source ("Card:capture_FL", true), sink ("Card:playback_FL", true) },
                "Card", 1, "Card", bits ({ 0 }) },
    PortsCase { "SeparatelyNamedSinkFirst",
                { sink ("Speakers:playback_FL", true), sink ("Speakers:playback_FR", true),
                  source ("Speakers:monitor_FL"), source ("Speakers:monitor_FR"),
                  sink ("Mic:input_MONO", true), source ("Mic:capture_MONO") },
                "Mic", 0, "Speakers", bits ({ 0, 1 }) },
    PortsCase { "VirtualSourceBeforeTheSink",   // its physical inputs feed the input: never outputs
                { sink ("Mic:input_FL", true), sink ("Mic:input_FR", true), source ("Mic:capture_FL"),
                  sink ("Speakers:playback_FL", true), sink ("Speakers:playback_FR", true), source ("Speakers:monitor_FL") },
                "Mic", 0, "Speakers", bits ({ 0, 1 }) },
    PortsCase { "MidiPortsFirst",
                { source ("Midi-Bridge:Midi Through Port-0 (capture)", true, false),
                  source ("system:midi_capture_1", true, false), sink ("system:midi_playback_1", true, false),
                  source ("system:capture_1", true), sink ("system:playback_1", true), sink ("system:playback_2", true) },
                "system", 1, "system", bits ({ 1, 2 }) },
    PortsCase { "NoPhysicalCapturePort",
                { sink ("Speakers:playback_FL", true), source ("Speakers:monitor_FL"),
                  source ("GRAVLOK:out_1"), sink ("GRAVLOK:in_1"), source ("Metronome:out") },
                "Metronome", 0, "Speakers", bits ({ 0 }) },
    PortsCase { "OwnClientNumberedByTheServer",   // its name still held by a client of an earlier device
                { sink ("Speakers:playback_FL", true), source ("GRAVLOK-01:out_1"), sink ("GRAVLOK-01:in_1"),
                  source ("Metronome:out") },
                "Metronome", 0, "Speakers", bits ({ 0 }) },
    PortsCase { "NothingToListenTo",
                { sink ("Speakers:playback_FL", true), source ("Speakers:monitor_FL"), source ("GRAVLOK:out_1"),
                  source ("Keys:midi_out", false, false) },
                "", -1, "Speakers", bits ({ 0 }) },
    PortsCase { "NoServer", {}, "", -1, "", bits ({}) }),
    [] (const auto& info) { return std::string (info.param.name); });

struct ClientCase { const char* client; int expected; };

// Here the client is already decided and only the channel is looked for, unlike in the rule above,
// which picks the client as well.
class JackClientInputRule : public ::testing::TestWithParam<ClientCase> {};

TEST_P (JackClientInputRule, TakesTheClientsBestAudioSource)
{
    const Ports ports { source ("Sink:monitor_FL"), source ("Sink:monitor_FR"),
                        source ("Card:midi_in", true, false), source ("Card:monitor_FL"), source ("Card:capture_FL"),
                        source ("Keys:midi_out", false, false),
                        source ("Interface:line_1"), source ("Interface:capture_1", true) };
    EXPECT_EQ (chooseJackInputChannel (ports, GetParam().client), GetParam().expected);
}

// Card's sources are midi_in 0, monitor_FL 1 and capture_FL 2, so the first one that is neither
// MIDI nor a monitor is 2. For Interface the physical capture_1 wins over line_1, which comes
// before it. An unknown client and one with MIDI alone both give -1.
INSTANTIATE_TEST_SUITE_P (Cases, JackClientInputRule, ::testing::Values (
    ClientCase { "Interface", 1 },   // physical first
    ClientCase { "Card", 2 },        // not a monitor, not MIDI
    ClientCase { "Sink", 0 },        // a client of monitors only: the player chose it
    ClientCase { "Keys", -1 },       // MIDI only
    ClientCase { "Gone", -1 }));

TEST (JackMidiChannels, AreTheClientsMidiPortsInChannelOrder)
{
    const Ports ports { source ("system:capture_1", true), source ("system:midi_capture_1", true, false),
                        sink ("system:midi_playback_1", true, false), source ("system:capture_2", true),
                        sink ("system:playback_1", true) };
    // The sources of the client are capture_1, midi_capture_1 and capture_2, so the MIDI one is
    // channel 1. The sinks are counted afresh, which makes midi_playback_1 channel 0. The last
    // argument selects the direction.
    EXPECT_EQ (findJackMidiChannels (ports, "system", true), bits ({ 1 }));
    EXPECT_EQ (findJackMidiChannels (ports, "system", false), bits ({ 0 }));
    EXPECT_TRUE (findJackMidiChannels (ports, "other", true).isZero());
}

//==============================================================================
/** The rules on a fake JACK driver whose ports the test lists. */
struct JackRulesFixture : public RulesFixture
{
    void openJack (const juce::String& client, FakeDeviceSetup setup)
    {
        auto type = std::make_unique<FakeAudioDeviceType> ("JACK", FakeAudioDeviceType::Devices { { client, std::move (setup) } });
        // The plain pointer is taken before the move, because the manager owns the driver
        // afterwards and the local pointer is empty.
        jack = type.get();
        manager.addAudioDeviceType (std::move (type));
        manager.initialise (1, 2, nullptr, true);
    }

    // The port list is fetched through a callback that reads the member when it is called, so a
    // test can change the ports between two runs.
    juce::String configureJack() { return configureStandaloneAudioDevice (owner, &settings, 1, 2, [this] { return ports; }); }

    // Needs an open device of the fake type. It is looked up anew on every call, since applying a
    // setup can replace the device and leave an earlier reference dangling.
    standalonetest::FakeAudioDevice& device() { return dynamic_cast<standalonetest::FakeAudioDevice&> (*manager.getCurrentAudioDevice()); }

    /** A patchbay's change: the driver reports its connections, the device manager takes them. */
    void connectElsewhere (const juce::BigInteger& inputs)
    {
        // The device must hold its new channels before the notification goes out, because the
        // manager reads them from the device when it is told of the change.
        device().switchInputsLikeJack (inputs);
        jack->notifyChannelsChanged();
    }

    // Not owned, and null until openJack() has run. Tests that open their drivers with open()
    // cannot use connectElsewhere().
    FakeAudioDeviceType* jack = nullptr;
    Ports ports;
};

// The names are the port names of the merged client without the client part, in the same order, so
// channel numbers from the port rule fit this device directly.
FakeDeviceSetup mergedClient()
{
    FakeDeviceSetup setup;
    setup.inputChannels = { "monitor_FL", "monitor_FR", "capture_FL", "capture_FR" };
    setup.outputChannels = { "playback_FL", "playback_FR", "input_FL", "input_FR" };
    return setup;
}

TEST_F (JackRulesFixture, AFirstStartListensToTheCaptureNotTheMonitor)
{
    ports = pipeWireMergedClient();
    openJack ("Built-in Audio Analog Stereo", mergedClient());
    // Makes sure that the device starts on the wrong channel, so that the move to channel 2 below
    // is the rule's doing.
    ASSERT_EQ (device().getActiveInputChannels(), bits ({ 0 }));   // the framework's pick: monitor_FL

    EXPECT_TRUE (configureJack().isEmpty());

    EXPECT_EQ (device().getActiveInputChannels(), bits ({ 2 }));
    EXPECT_EQ (device().getActiveOutputChannels(), bits ({ 0, 1 }));
    EXPECT_EQ (settings.getValue (makeLastInputKey ("JACK", "Built-in Audio Analog Stereo")), "capture_FL");

    // The player's own choice of the monitor stays.
    settings.setValue (makeLastInputKey ("JACK", "Built-in Audio Analog Stereo"), "monitor_FL");
    // The stored name is monitor_FL, channel 0. Monitors are passed over when the rules search for
    // an input, but not when one is remembered.
    selectDevice ("Built-in Audio Analog Stereo", bits ({ 0 }));
    EXPECT_TRUE (configureJack().isEmpty());
    EXPECT_EQ (device().getActiveInputChannels(), bits ({ 0 }));
}

struct TrailingCase { const char* name; const char* rememberedInput; int expectedInput; };

void PrintTo (const TrailingCase& c, std::ostream* os) { *os << c.name; }

// Runs with two drivers, so that the rules have to change the driver and the channels in one go.
class JackSwitchRule : public JackRulesFixture, public ::testing::WithParamInterface<TrailingCase> {};

// A server that answers after the start finds another driver open: PipeWire's JACK connects the
// ports of the switch's open one by one, after it returns.
TEST_P (JackSwitchRule, ASwitchToJackAsksForBothOutputsThoughTheyConnectLater)
{
    ports = pipeWireMergedClient();
    auto trailing = mergedClient();
    // The device reports one active output right after it opens. A rule that took its request from
    // the active channels would ask for { 0 } and leave the right side silent.
    trailing.activeOutputsOnOpen = 1;
    open ({ { "ALSA", { { "A", {} } } }, { "JACK", { { "Built-in Audio Analog Stereo", trailing } } } });
    // ALSA has to be playing first, otherwise no switch takes place and the test proves nothing.
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), "ALSA");

    if (juce::String (GetParam().rememberedInput).isNotEmpty())
        settings.setValue (makeLastInputKey ("JACK", "Built-in Audio Analog Stereo"), GetParam().rememberedInput);

    EXPECT_TRUE (configureJack().isEmpty());

    ASSERT_EQ (manager.getCurrentAudioDeviceType(), "JACK");
    // The requested masks are compared, not the active ones, because the active outputs still lag
    // behind at this point.
    EXPECT_EQ (device().requestedOutputs, bits ({ 0, 1 }));
    EXPECT_EQ (device().requestedInputs, bits ({ GetParam().expectedInput }));
}

// Without a memory the port rule gives capture_FL, channel 2. The remembered capture_FR is channel
// 3, so the two cases cannot be confused.
INSTANTIATE_TEST_SUITE_P (Cases, JackSwitchRule, ::testing::Values (
    TrailingCase { "FirstStart", "", 2 },
    TrailingCase { "InputRemembered", "capture_FR", 3 }),
    [] (const auto& info) { return std::string (info.param.name); });

struct PatchCase { const char* name; juce::BigInteger patched; };

void PrintTo (const PatchCase& c, std::ostream* os) { *os << c.name; }

// Checks that connections made outside the application are neither undone nor mistaken for a new
// choice.
class JackPatchRule : public JackRulesFixture, public ::testing::WithParamInterface<PatchCase> {};

TEST_P (JackPatchRule, APatchMadeElsewhereStays)
{
    ports = { source ("system:capture_1", true), source ("system:capture_2", true),
              source ("system:capture_3", true), source ("system:capture_4", true),
              sink ("system:playback_1", true), sink ("system:playback_2", true) };
    openJack ("system", fourInputs());
    ASSERT_TRUE (configureJack().isEmpty());
    ASSERT_EQ (device().getActiveInputChannels(), bits ({ 0 }));
    // A copy taken after the rules have settled, used at the end to show that patching inputs
    // leaves the outputs alone.
    const auto opens = manager.getAudioDeviceSetup();

    // Several rounds are needed because a rule that stored the patch, or asked for the remembered
    // channel again, might do its damage only on the next run.
    for (auto round = 0; round < 3; ++round)   // the settings page runs the rules on every change
    {
        connectElsewhere (GetParam().patched);
        EXPECT_TRUE (configureJack().isEmpty());
        EXPECT_EQ (device().getActiveInputChannels(), GetParam().patched);
        EXPECT_EQ (manager.getAudioDeviceSetup().inputChannels, GetParam().patched);   // what the page shows
    }

    // The case that moves to channel 3 is the telling one. A single active input is normally
    // stored as the choice, which would write Hi-Z here, yet the memory must stay at Guitar.
    EXPECT_EQ (settings.getValue (makeLastInputKey ("JACK", "system")), "Guitar");   // still the chosen channel
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels, opens.outputChannels);
}

INSTANTIATE_TEST_SUITE_P (Cases, JackPatchRule, ::testing::Values (
    PatchCase { "Disconnected", bits ({}) },
    PatchCase { "AnotherPortAdded", bits ({ 0, 2 }) },
    PatchCase { "MovedToAnotherPort", bits ({ 3 }) }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (RulesFixture, WithoutSettingsTheRulesStillApply)
{
    open ({ { "ALSA", { { "A", fourInputs() } } } });
    selectDevice ("A", bits ({ 1, 2 }));

    // With null settings nothing can be remembered or stored, and the two active inputs give no
    // single answer, so input 0 is used. An output maximum of 0 still leaves output 0 open, as the
    // check below shows.
    EXPECT_TRUE (configureStandaloneAudioDevice (owner, nullptr, 1, 0).isEmpty());

    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveInputChannels(), bits ({ 0 }));
    EXPECT_EQ (manager.getCurrentAudioDevice()->getActiveOutputChannels(), bits ({ 0 }));
    EXPECT_TRUE (makeLastInputKey (manager, nullptr).isEmpty());
}
//==============================================================================
/** A setup the device manager saves, naming its driver and devices. */
std::unique_ptr<juce::XmlElement> savedState (const char* type, const char* output, const char* input)
{
    // Holds just the three names that identify a setup. Tests that need a rate, a buffer size or
    // channels add those attributes themselves.
    auto state = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    state->setAttribute ("deviceType", type);
    state->setAttribute ("audioOutputDeviceName", output);
    state->setAttribute ("audioInputDeviceName", input);
    return state;
}

// The expected answer is true when the saved state has to stay, and false when the current one may
// take its place.
struct KeepCase
{
    const char* name;
    bool hasSaved;
    const char* savedType;
    const char* savedDevice;
    const char* currentType;
    const char* currentDevice;
    bool kept;
};

void PrintTo (const KeepCase& c, std::ostream* os) { *os << c.name; }

class SavedStateKept : public ::testing::TestWithParam<KeepCase> {};

TEST_P (SavedStateKept, OnlyWhileAnotherDevicePlaysInTheSavedOnesPlace)
{
    const auto& c = GetParam();
    // Nothing saved is passed on as a null pointer, not as an empty element. The last row of the
    // table covers an element that names no device.
    const auto saved = c.hasSaved ? savedState (c.savedType, c.savedDevice, c.savedDevice) : nullptr;
    EXPECT_EQ (keepsSavedState (saved.get(), *savedState (c.currentType, c.currentDevice, c.currentDevice)), c.kept);
}

// The saved state is kept if it names a device and the current state differs from it in driver or
// device. The row with another driver uses the device name system on both sides, so comparing
// device names alone would wrongly let the ALSA state replace the JACK one. A current state
// without a device also leaves the saved one in place.
INSTANTIATE_TEST_SUITE_P (Cases, SavedStateKept, ::testing::Values (
    KeepCase { "NothingSaved", false, "", "", "ALSA", "Interface", false },
    KeepCase { "TheSavedDevicePlays", true, "ALSA", "Interface", "ALSA", "Interface", false },
    KeepCase { "AnotherDevicePlays", true, "ALSA", "Interface", "ALSA", "Default ALSA Output", true },
    KeepCase { "NothingPlays", true, "ALSA", "Interface", "ALSA", "", true },
    KeepCase { "AnotherDriverPlays", true, "JACK", "system", "ALSA", "system", true },
    KeepCase { "ASavedStateNamingNoDevice", true, "ALSA", "", "ALSA", "Interface", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (MissingDeviceStatus, NamesTheMissingDeviceOrSideAndWhatPlaysInstead)
{
    struct Case { ChosenDevice chosen, playing; bool opening; const char* text; };
    const ChosenDevice interface { "ALSA", "Interface", "Interface" }, standIn { "ALSA", "Default ALSA Output", "Default ALSA Output" };
    // The text depends on which sides of the chosen pair are playing. With Interface chosen for
    // both and Interface and Mic playing, the output matches, so only the input is reported. Since
    // one name covers both sides there, the text has to say which side is meant, while for
    // Speakers and Mic the name Mic is enough. The opening flag takes precedence over all of this,
    // even when the chosen device is already the one playing.
    const Case cases[] = {
        { interface, standIn, false, "Interface is not connected: playing through Default ALSA Output." },
        { interface, {}, false, "Interface is not connected: nothing to play through." },
        { interface, interface, false, "" },
        { {}, standIn, false, "" },
        // The device plays on one side: the missing side is named, never the device as what plays instead.
        { interface, { "ALSA", "Interface", "Mic" }, false, "The input of Interface is not connected: playing through Interface with the input Mic." },
        { interface, { "ALSA", "Speakers", "Interface" }, false, "The output of Interface is not connected: playing through Speakers with the input Interface." },
        { { "ALSA", "Speakers", "Mic" }, { "ALSA", "Speakers", "Default ALSA Input" }, false,
          "Mic is not connected: playing through Speakers with the input Default ALSA Input." },
        { { "ALSA", "Speakers", "Mic" }, {}, false, "Speakers with the input Mic is not connected: nothing to play through." },
        // There, but still opening (or its properties still coming): never "not connected".
        { interface, {}, true, "Interface is opening; it plays once it has." },
        { interface, interface, true, "Interface is opening; it plays once it has." },
        { interface, standIn, true, "Interface is opening: playing through Default ALSA Output until it has." },
        { { "ALSA", "Speakers", "Mic" }, {}, true, "Speakers with the input Mic is opening; it plays once it has." },
    };

    // The rows have no names, so the failure message spells out both device pairs and the flag to
    // tell which one failed.
    for (const auto& c : cases)
        EXPECT_EQ (describeMissingDevice (c.chosen, c.playing, c.opening), c.text)
            << c.chosen.output << "/" << c.chosen.input << " - " << c.playing.output << "/" << c.playing.input << " " << c.opening;
}

TEST (MovedDeviceNote, SaysWhichDeviceDidNotPlayAndWhereTheSideWent)
{
    // The fields are the side, the device it left, the device it went to and the expected text. An
    // empty destination means the side is unused now, which needs a sentence of its own.
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        { "input", "Interface", "Speakers", "Interface does not play: the input moved to Speakers too." },
        { "output", "Interface", "Mic", "Interface does not play: the output moved to Mic too." },
        { "input", "Interface", "", "Interface does not play: no input is used now." },
    };

    for (const auto& [side, from, to, text] : cases)
        EXPECT_EQ (describeMovedDevice (side, from, to), text) << side << " " << from << " " << to;
}

// Reads a state with output channels but no input channels, so both ways of setting the default
// flags are seen.
TEST (ChosenSetup, IsReadAsTheFrameworkReadsItsState)
{
    auto state = savedState ("ALSA", "Out", "In");
    state->setAttribute ("audioDeviceRate", 44100.0);
    state->setAttribute ("audioDeviceBufferSize", 256);
    state->setAttribute ("audioDeviceOutChans", "110");
    const auto setup = readChosenSetup (*state);

    EXPECT_EQ (setup.outputDeviceName, "Out");
    EXPECT_EQ (setup.inputDeviceName, "In");
    EXPECT_EQ (setup.sampleRate, 44100.0);
    EXPECT_EQ (setup.bufferSize, 256);
    EXPECT_EQ (setup.outputChannels, bits ({ 1, 2 }));
    // The flag follows from whether the attribute is present: the saved "110" turns the default
    // off for outputs, and the missing input attribute leaves it on.
    EXPECT_FALSE (setup.useDefaultOutputChannels);
    EXPECT_TRUE (setup.useDefaultInputChannels) << "no input channels saved: the driver's";
    EXPECT_EQ (readChosenDevice (state.get()), (ChosenDevice { "ALSA", "Out", "In" }));
    // A null state gives an empty device, so callers can pass on the result of a lookup that found
    // nothing.
    EXPECT_TRUE (readChosenDevice (nullptr).isEmpty());
}
} // namespace

//==============================================================================
// At 128 frames PulseAudio's ALSA plug-in kept up with 30 to 45 % of real time: a first start
// through a sound server's plug-in, by name or as ALSA's default, plays at 512.
namespace
{
TEST (FirstStartBuffer, IsLargerThroughASoundServersAlsaPlugIn)
{
    const juce::TemporaryFile home;
    // juce::TemporaryFile supplies a unique path without creating anything there, so the directory
    // has to be made before a file can be put in it.
    home.getFile().createDirectory();
    // Defines one name for each situation: the default routed to PulseAudio, a named PipeWire
    // plug-in and a plain hardware card.
    home.getFile().getChildFile (".asoundrc").replaceWithText ("pcm.!default { type pulse }\n"
                                                               "pcm.pipewire { type pipewire }\n"
                                                               "pcm.card { type hw card 0 }\n");
    // Kept so that HOME can be restored for the tests that run later in the same process.
    const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    // alsa-lib caches its global configuration, and without this call a tree loaded earlier with
    // the real HOME would go on being used.
    snd_config_update_free_global();   // read again, with this HOME's .asoundrc

    struct Case { const char* input; const char* output; int expected; };

    // The output side decides: pipewire as input with card as output gives 0, while an empty input
    // with the default output gives the larger size. A result of 0 means that no special size is
    // called for, and a name missing from the configuration gives the same.
    const Case cases[] = {
        { "default", "default", juce::gravlok_standalone::soundServerBufferSize },
        { "pipewire", "pipewire", juce::gravlok_standalone::soundServerBufferSize },
        { "", "default", juce::gravlok_standalone::soundServerBufferSize },
        { "card", "card", 0 },
        { "pipewire", "card", 0 },
        { "missing", "missing", 0 },
    };

    for (const auto& c : cases)
    {
        // Told with the device's properties, which come from a thread of their own.
        juce::gravlok_standalone::AlsaDevice device ("test", "ALSA", c.input, c.output);
        // The message loop has to run for the properties to arrive. Asking for the size before
        // then would test a device that does not know yet what its names lead to.
        ASSERT_TRUE (standalonetest::pumpMessagesUntil ([&] { return ! juce::gravlok_standalone::AlsaDevice::isStillOpening (device); }))
            << c.input << " / " << c.output;
        EXPECT_EQ (juce::gravlok_standalone::findFirstStartBufferSize (device), c.expected) << c.input << " / " << c.output;
    }

    // A device that is not an ALSA one must be accepted too and gives 0.
    standalonetest::FakeAudioDevice other ("Fake Device", "Fake", {});
    EXPECT_EQ (juce::gravlok_standalone::findFirstStartBufferSize (other), 0);

    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    // Drops the configuration built from the temporary directory, so that later users of ALSA load
    // theirs with the restored HOME.
    snd_config_update_free_global();
}
} // namespace
