#include "standalone/audio/alsa/AlsaDeviceType.h"
#include "standalone/audio/devices/JackDeviceType.h"
#include "standalone/shell/HolderTestSupport.h"
#include "standalone/shell/StandaloneSettingsHost.h"
#include "ui/PictureStore.h"
#include "ui/UiTestSupport.h"

namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::StandaloneSettingsComponent;
using juce::gravlok_standalone::StandaloneSettingsHost;
using juce::gravlok_standalone::StyledAudioDeviceSelector;

FakeDeviceSetup deviceWith (int inputs, int outputs)
{
    FakeDeviceSetup setup;
    setup.inputChannels.clear();
    setup.outputChannels.clear();

    for (int i = 1; i <= inputs; ++i)
        setup.inputChannels.add ("In " + juce::String (i));

    for (int i = 1; i <= outputs; ++i)
        setup.outputChannels.add ("Out " + juce::String (i));

    return setup;
}

/** A holder on two fake drivers ("Fake" with the given device, "Other" with "Other Device") and
    the settings card over it. */
class SettingsPage : public ::testing::Test
{
protected:
    void build (FakeDeviceSetup device = {}, bool feedbackLoop = true, FakeAudioDeviceType::Devices moreDevices = {})
    {
        std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
        moreDevices.insert (moreDevices.begin(), { "Fake Device", device });
        types.push_back (std::make_unique<FakeAudioDeviceType> (driverName, std::move (moreDevices)));
        fakeType = dynamic_cast<FakeAudioDeviceType*> (types.front().get());
        types.push_back (std::make_unique<FakeAudioDeviceType> (otherDriverName, FakeAudioDeviceType::Devices { { "Other Device", otherDevice } }));
        const auto setup = preferredSetup();
        holder = std::make_unique<OrvStandalonePluginHolder> (&settings, false, juce::String(), &setup,
                                                              juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                                              std::move (types));
        juce::gravlok_standalone::configureStandaloneAudioDevice (holder->getDeviceOwner(), &settings, 1, 2);
        holder->potentialFeedbackLoop = feedbackLoop;
        card = std::make_unique<StandaloneSettingsComponent> (*holder, 1, 2);
    }

    void TearDown() override
    {
        card = nullptr;
        holder = nullptr;
    }

    /** The first driver's name ("ALSA" makes it the low-latency driver the rules prefer). */
    juce::String driverName = "Fake";

    /** The second driver's ("JACK" makes it the one the rules prefer while it lists its device)
        and its one device. */
    juce::String otherDriverName = "Other";
    FakeDeviceSetup otherDevice;

    /** Pulls the first driver's devices out (they fail to open as ALSA's do then) but the ones
        named, and closes the device, as the device watch leaves one that stopped working. */
    void pullOut (const juce::StringArray& staying)
    {
        auto now = fakeType->getDevices();

        for (auto& [name, device] : now)
            if (! staying.contains (name))
                device.openError = "No such device";

        fakeType->setDevices (now);
        devices().closeAudioDevice();
        selector().updateAllControls();
    }

    juce::String currentPair()
    {
        const auto setup = devices().getAudioDeviceSetup();
        return devices().getCurrentAudioDevice() != nullptr ? setup.outputDeviceName + " / " + setup.inputDeviceName : juce::String ("none");
    }

    juce::String savedPair()
    {
        const auto chosen = juce::gravlok_standalone::readChosenDevice (settings.getXmlValue (juce::gravlok_standalone::audioSetupKey).get());
        return chosen.output + " / " + chosen.input;
    }

    StyledAudioDeviceSelector& selector() { return card->getSelector(); }
    juce::AudioDeviceManager& devices() { return holder->deviceManager; }

    juce::StringArray keys()
    {
        auto all = settings.getAllProperties().getAllKeys();
        all.sort (false);
        return all;
    }

    /** Runs the message loop until the driver neither scans nor makes a device for half a second;
        false when it never settles. */
    bool pumpUntilDriverIdles()
    {
        const auto end = juce::Time::getMillisecondCounter() + 30000;

        while (juce::Time::getMillisecondCounter() < end)
        {
            const auto before = std::pair { fakeType->scans, fakeType->devicesMade };
            pumpMessages (500);

            if (before == std::pair { fakeType->scans, fakeType->devicesMade })
                return true;
        }

        return false;
    }

    /** The box's message, from what it gives a screen reader: its title, ". ", the message. */
    juce::String messageText()
    {
        auto* box = selector().getMessageBox();
        return box != nullptr ? box->getDescription().fromFirstOccurrenceOf ("!. ", false, false) : juce::String();
    }

    // Held as the program's editor under the page holds it: the card's shadow is made once, not
    // on every repaint of the meter.
    const std::shared_ptr<PictureStore> pictures = PictureStore::share();
    juce::PropertySet settings;
    FakeAudioDeviceType* fakeType = nullptr;
    std::unique_ptr<OrvStandalonePluginHolder> holder;
    std::unique_ptr<StandaloneSettingsComponent> card;
};

TEST_F (SettingsPage, CardLaysOutHeaderSelectorAndButtonsAndKeepsItAfterADeviceChange)
{
    build();
    EXPECT_EQ (card->getBounds().getWidth(), 644);
    EXPECT_EQ (card->getHeight(), 608);

    const auto check = [this]
    {
        EXPECT_EQ (selector().getBounds(), juce::Rectangle<int> (16, 48, 612, 496));
        EXPECT_EQ (card->getMuteButton().getBounds(), juce::Rectangle<int> (16, 552, 110, 32));
        EXPECT_EQ (card->getResetButton().getBounds(), juce::Rectangle<int> (256, 552, 132, 32));
        EXPECT_EQ (card->getCloseButton().getBounds(), juce::Rectangle<int> (518, 552, 110, 32));
        EXPECT_EQ (selector().getDriverTypeBox().getBounds(), juce::Rectangle<int> (612 - 184, 16, 168, 32));
        EXPECT_EQ (selector().getTestButton().getBounds(), juce::Rectangle<int> (612 - 94, 96, 78, 32));
        EXPECT_EQ (selector().getInputLevelMeter().getBounds(), juce::Rectangle<int> (612 - 126, 292, 110, 24));
    };

    check();
    selector().getBufferSizeBox().setSelectedId (256, juce::sendNotificationSync);   // refreshes, which resizes the selector
    EXPECT_EQ (devices().getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    check();

    const auto image = uitest::snapshot (*card);
    uitest::writePng (image, "standalone-settings-card.png");
}

TEST_F (SettingsPage, WithoutFeedbackRiskThereIsNoMuteAndResetCentres)
{
    build ({}, false);
    EXPECT_FALSE (card->hasMuteButton());
    EXPECT_EQ (card->getResetButton().getBounds(), juce::Rectangle<int> (16 + (518 - 16 - 132) / 2, 552, 132, 32));
}

TEST_F (SettingsPage, MuteSwitchFollowsTheHoldersValue)
{
    build();
    EXPECT_EQ (card->getMuteButton().getButtonText(), "MUTED");
    card->getMuteButton().onClick();
    EXPECT_FALSE ((bool) holder->shouldMuteInput.getValue());
    EXPECT_EQ (card->getMuteButton().getButtonText(), "LIVE");
    EXPECT_FALSE (card->getMuteButton().getToggleState());

    holder->shouldMuteInput = true;   // the banner's switch
    EXPECT_TRUE (uitest::pumpUntil ([this] { return card->getMuteButton().getButtonText() == "MUTED"; }));
}

TEST_F (SettingsPage, GridsShowTwoChannelsPerRowAndScrollPastFourRows)
{
    build (deviceWith (9, 3));
    auto& outputs = selector().getOutputGrid();
    auto& inputs = selector().getInputGrid();

    ASSERT_EQ (outputs.getNumButtons(), 3);
    EXPECT_EQ (outputs.getButton (1)->getBounds(), juce::Rectangle<int> (201, 0, 144, 24));
    EXPECT_EQ (outputs.getButton (2)->getBounds(), juce::Rectangle<int> (0, 30, 144, 24));
    EXPECT_EQ (outputs.getButton (2)->getButtonText(), "Out 3");
    EXPECT_EQ (outputs.getHeight(), 54);
    EXPECT_TRUE (outputs.getButton (0)->getToggleState());
    EXPECT_TRUE (outputs.getButton (1)->getToggleState());
    EXPECT_FALSE (outputs.getButton (2)->getToggleState());

    ASSERT_EQ (inputs.getNumButtons(), 9);
    EXPECT_EQ (inputs.getButton (8)->getBounds(), juce::Rectangle<int> (0, 120, 144, 24));
    EXPECT_EQ (inputs.getBounds().getWidth(), 396);
    EXPECT_EQ (inputs.getHeight(), 144);
    EXPECT_GT (inputs.getHeight(), selector().getInputViewport().getMaximumVisibleHeight()) << "the fifth row scrolls";
    EXPECT_EQ ((int) inputs.getButton (4)->getProperties()["channelIndex"], 4);

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (inputs.getButton (i)->getToggleState(), i == 0) << i;
}

TEST_F (SettingsPage, OutputClicksKeepBetweenOneAndTheMaximumOn)
{
    build (deviceWith (2, 3));
    const auto outputBits = [this] { return devices().getAudioDeviceSetup().outputChannels; };
    const auto bits = [] (std::initializer_list<int> on) { juce::BigInteger b; for (auto i : on) b.setBit (i); return b; };

    selector().channelToggled (2, false);
    EXPECT_EQ (outputBits(), bits ({ 0, 1 })) << "a third output is refused";
    selector().channelToggled (1, false);
    EXPECT_EQ (outputBits(), bits ({ 0 }));
    selector().channelToggled (0, false);
    EXPECT_EQ (outputBits(), bits ({ 0 })) << "the last one stays on";
    selector().channelToggled (2, false);
    EXPECT_EQ (outputBits(), bits ({ 0, 2 }));
    EXPECT_TRUE (selector().getOutputGrid().getButton (2)->getToggleState());
}

TEST_F (SettingsPage, InputClickSelectsExactlyThatChannelAndRemembersIt)
{
    build (deviceWith (4, 2));
    selector().getInputGrid().getButton (2)->onClick();

    juce::BigInteger expected;
    expected.setBit (2);
    EXPECT_EQ (devices().getAudioDeviceSetup().inputChannels, expected);
    EXPECT_EQ (settings.getValue (juce::gravlok_standalone::makeLastInputKey ("Fake", "Fake Device")), "In 3");
    EXPECT_TRUE (selector().getInputGrid().getButton (2)->getToggleState());
    EXPECT_FALSE (selector().getInputGrid().getButton (0)->getToggleState());
}

TEST_F (SettingsPage, ChoosingADriverSavesItsDeviceAsTheSetup)
{
    using namespace juce::gravlok_standalone;
    build();
    holder->saveAudioDeviceState();
    settings.setValue ("windowX", 12);
    settings.setValue ("recordingsFolderPath", "/tmp/takes");
    const auto before = keys();
    ASSERT_TRUE (before.contains (audioSetupKey));

    selector().getDriverTypeBox().setSelectedId (2, juce::sendNotificationSync);   // "Other"
    EXPECT_TRUE (deliverPeriod (currentFakeDevice (devices())));   // saved once it plays
    EXPECT_TRUE (pumpMessagesUntil ([this] { return readChosenDevice (settings.getXmlValue (audioSetupKey).get()).type == "Other"; }));

    EXPECT_EQ (devices().getCurrentAudioDeviceType(), "Other");
    EXPECT_EQ (settings.getValue (preferredDriverKey), "Other");

    auto expected = before;
    expected.add (preferredDriverKey);
    expected.add (makeLastInputKey ("Other", "Other Device"));   // the rules remember the new device's input
    expected.add (makeDriverSetupKey ("Other"));   // beside the first driver's, kept for a switch back
    expected.sort (false);
    EXPECT_EQ (keys(), expected);
    EXPECT_EQ (readChosenDevice (settings.getXmlValue (audioSetupKey).get()), (ChosenDevice { "Other", "Other Device", "Other Device" }));
    EXPECT_EQ (readChosenDevice (readDriverSetup (&settings, "Fake").get()), (ChosenDevice { "Fake", "Fake Device", "Fake Device" }));
    EXPECT_EQ (selector().getOutputDeviceBox().getText(), "Other Device");

    selector().getDriverTypeBox().setSelectedId (2, juce::sendNotificationSync);   // the current one: nothing
    EXPECT_EQ (keys(), expected);
}

TEST_F (SettingsPage, ResetAudioKeepsTheDriverAndForgetsRememberedInputsOnly)
{
    using namespace juce::gravlok_standalone;
    build();
    holder->saveAudioDeviceState();
    holder->shouldMuteInput = false;
    settings.setValue (preferredDriverKey, "Fake");
    // Two in a row: a removal must not skip the key that takes the place of the one removed.
    settings.setValue (makeLastInputKey ("Gone", "Old Card"), "In 2");
    settings.setValue (makeLastInputKey ("Gone", "Other Card"), "In 1");
    settings.setValue ("windowY", 40);
    const auto before = keys();

    card->getResetButton().onClick();

    auto expected = before;
    expected.removeString (makeLastInputKey ("Gone", "Old Card"));
    expected.removeString (makeLastInputKey ("Gone", "Other Card"));
    expected.sort (false);
    EXPECT_EQ (keys(), expected) << "the current device's input is remembered again by the rules";
    EXPECT_EQ (readChosenDevice (settings.getXmlValue (audioSetupKey).get()), (ChosenDevice { "Fake", "Fake Device", "Fake Device" }))
        << "the device that plays stays saved";
    EXPECT_TRUE (settings.containsKey (makeLastInputKey ("Fake", "Fake Device")));
    EXPECT_FALSE ((bool) holder->shouldMuteInput.getValue()) << "the mute stays";
    EXPECT_EQ (settings.getValue (preferredDriverKey), "Fake") << "the driver picked stays";
    EXPECT_EQ (devices().getCurrentAudioDeviceType(), "Fake") << "no low-latency driver here: the driver stays";
}

// A device that stopped working comes back with RESET AUDIO, whatever its driver.
TEST_F (SettingsPage, ResetAudioOpensTheDeviceInUseAgain)
{
    driverName = "ALSA";
    build();

    for (const auto closedBefore : { false, true })
    {
        if (closedBefore)
            devices().closeAudioDevice();   // as the device watch leaves a device that stopped working

        const auto made = fakeType->devicesMade;
        card->getResetButton().onClick();

        EXPECT_EQ (fakeType->devicesMade, made + 1) << "closed before: " << closedBefore;
        ASSERT_NE (currentFakeDevice (devices()), nullptr) << "closed before: " << closedBefore;
        EXPECT_TRUE (currentFakeDevice (devices())->isOpen());
        EXPECT_TRUE (currentFakeDevice (devices())->isPlaying());
        EXPECT_EQ (devices().getCurrentAudioDeviceType(), "ALSA");
        EXPECT_EQ (devices().getCurrentAudioDevice()->getName(), "Fake Device");
    }
}

TEST_F (SettingsPage, NonStandardDriverBufferIsShownAsCurrent)
{
    auto device = deviceWith (1, 2);
    device.bufferSizes = { 128, 256, 480 };
    device.fixedBufferSize = 480;
    build (device);

    auto& box = selector().getBufferSizeBox();
    EXPECT_EQ (box.getNumItems(), 2);
    EXPECT_EQ (box.getItemText (0), "128 samples");
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Current driver buffer: 480 samples");
    EXPECT_EQ (selector().getSampleRateBox().getText(), "48000 Hz");
}

TEST_F (SettingsPage, WithoutADeviceTheListsSaySoAndControlsAreOff)
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.push_back (std::make_unique<FakeAudioDeviceType> ("Fake", FakeAudioDeviceType::Devices {}));
    const auto setup = preferredSetup();
    holder = std::make_unique<OrvStandalonePluginHolder> (&settings, false, juce::String(), &setup,
                                                          juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                                          std::move (types));
    card = std::make_unique<StandaloneSettingsComponent> (*holder, 1, 2);

    EXPECT_EQ (selector().getOutputDeviceBox().getTextWhenNothingSelected(), "No device");
    EXPECT_EQ (selector().getSampleRateBox().getTextWhenNothingSelected(), "No sample rates");
    EXPECT_EQ (selector().getBufferSizeBox().getTextWhenNothingSelected(), "No buffer sizes");
    EXPECT_FALSE (selector().getSampleRateBox().isEnabled());
    EXPECT_FALSE (selector().getTestButton().isEnabled());
    EXPECT_FALSE (selector().getOutputDeviceBox().isEnabled());
    EXPECT_FALSE (selector().getOutputViewport().isVisible());
    EXPECT_FALSE (selector().getLabel (3).isVisible());
    EXPECT_TRUE (selector().getDriverTypeBox().isEnabled());
}

TEST_F (SettingsPage, DeviceErrorsShowOneWarningBoxAtATime)
{
    FakeDeviceSetup broken;
    broken.openError = "The device is busy.";
    build ({}, true, { { "Broken Device", broken } });
    EXPECT_EQ (selector().getMessageBox(), nullptr);

    selector().getOutputDeviceBox().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (uitest::pumpUntil ([this] { return selector().getMessageBox() != nullptr; }));
    auto* box = dynamic_cast<juce::AlertWindow*> (selector().getMessageBox());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Error when trying to open audio device!");
    EXPECT_EQ (selector().getOutputDeviceBox().getText(), devices().getAudioDeviceSetup().outputDeviceName)
        << "the lists show what the device manager has";

    selector().getOutputDeviceBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return selector().getMessageBox() != box; })) << "a later error replaces the earlier box";
    EXPECT_NE (selector().getMessageBox(), nullptr);

    selector().getOutputDeviceBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_NE (devices().getCurrentAudioDevice(), nullptr) << "a working device opens again";
}

// A listed device that cannot open, alone on its driver: opening the page tries it once and
// shows its error once, while the device manager's change messages come and go; the box stays
// until OK, Return or Escape dismisses it, and nothing is tried again then either.
TEST_F (SettingsPage, ADeviceThatCannotOpenIsTriedOnceAndItsErrorStaysUntilDismissed)
{
    FakeDeviceSetup broken;
    broken.openError = "The device is busy.";
    const std::function<void (juce::AlertWindow&)> dismissals[] = {
        [] (juce::AlertWindow& box) { box.triggerButtonClick ("OK"); },
        [] (juce::AlertWindow& box) { static_cast<juce::Component&> (box).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); },
        [] (juce::AlertWindow& box) { static_cast<juce::Component&> (box).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); },
    };

    for (const auto& dismiss : dismissals)
    {
        build (broken);
        const auto madeBeforePage = fakeType->devicesMade;
        card = nullptr;
        card = std::make_unique<StandaloneSettingsComponent> (*holder, 1, 2);
        EXPECT_EQ (fakeType->devicesMade, madeBeforePage + 1) << "opening the page tries the device once";

        ASSERT_TRUE (uitest::pumpUntil ([this] { return selector().getMessageBox() != nullptr; }));
        auto* box = dynamic_cast<juce::AlertWindow*> (selector().getMessageBox());
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getName(), "Error when trying to open audio device!");
        EXPECT_EQ (messageText(), "The audio device \"Fake Device\" could not be opened.\nThe device is busy.\n\n"
                                  "No audio device is open: choose another device or driver.");

        const auto made = fakeType->devicesMade;
        ASSERT_TRUE (pumpUntilDriverIdles()) << "the page keeps scanning or opening: " << fakeType->devicesMade - made << " more devices";
        EXPECT_EQ (fakeType->devicesMade, made) << "tried again without a user action";
        EXPECT_EQ (selector().getMessageBox(), box) << "the box was built again";
        EXPECT_TRUE (box->isCurrentlyModal());

        dismiss (*box);
        EXPECT_TRUE (uitest::pumpUntil ([this] { return selector().getMessageBox() == nullptr; }));
        EXPECT_TRUE (pumpUntilDriverIdles());
        EXPECT_EQ (fakeType->devicesMade, made);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        TearDown();
    }
}

// A device the user chooses that cannot open, or that opens without a channel (what the ALSA
// driver makes of one side of a pair it cannot reach): what played before plays again, and the
// box names both. Choosing it again is a new action: it is tried again, once.
TEST_F (SettingsPage, ChoosingADeviceThatCannotOpenNamesItAndTheDeviceUsedInstead)
{
    FakeDeviceSetup busy, withoutOutputs;
    busy.openError = "The device is busy.";
    withoutOutputs.outputChannels.clear();
    const std::pair<FakeDeviceSetup, juce::String> cases[] = {
        { busy, "The device is busy." },
        { withoutOutputs, "The driver found no channels on it: the device behind it may be missing, or in use by another program." },
    };

    for (const auto& [broken, reason] : cases)
    {
        build ({}, true, { { "Broken Device", broken } });

        for (int round = 0; round < 2; ++round)
        {
            const auto made = fakeType->devicesMade;
            selector().getOutputDeviceBox().setSelectedId (2, juce::sendNotificationSync);

            ASSERT_TRUE (uitest::pumpUntil ([this] { return selector().getMessageBox() != nullptr; }));
            EXPECT_EQ (messageText(), "The audio device \"Broken Device\" could not be opened.\n" + reason + "\n\n"
                                      "Using \"Fake Device\" instead.");
            ASSERT_NE (devices().getCurrentAudioDevice(), nullptr);
            EXPECT_EQ (devices().getCurrentAudioDevice()->getName(), "Fake Device");
            EXPECT_EQ (devices().getCurrentAudioDevice()->getActiveOutputChannels().countNumberOfSetBits(), 2);
            EXPECT_EQ (selector().getOutputDeviceBox().getText(), "Fake Device");
            EXPECT_TRUE (pumpUntilDriverIdles());
            EXPECT_EQ (fakeType->devicesMade, made + 2) << "the chosen device and the one before, once each";
            selector().getMessageBox()->exitModalState (0);
            EXPECT_TRUE (uitest::pumpUntil ([this] { return selector().getMessageBox() == nullptr; }));
        }

        TearDown();
    }
}

// A JACK client chosen in the page opens in the background, and the server refuses it after the
// page's open returned: the box names it and why once that answer comes, and what played before
// plays again, as for a choice that failed at once.
TEST_F (SettingsPage, AChosenDeviceThatFailsAfterItsOpenReturnedGetsTheBox)
{
    juce::gravlok_standalone::JackServerRead server ([]
    {
        return juce::gravlok_standalone::JackServerRead::Answer (juce::gravlok_standalone::JackServerRead::Ports {
            { "system:capture_1", true, true, true }, { "system:playback_1", false, true, true },
            { "refusing:capture_1", true, true, true }, { "refusing:playback_1", false, true, true } });
    });
    FakeDeviceSetup refusing;
    refusing.openError = "Cannot connect to server socket";
    auto jack = std::make_unique<juce::gravlok_standalone::JackDeviceType> (
        std::make_unique<FakeAudioDeviceType> ("JACK", FakeAudioDeviceType::Devices { { "system", {} }, { "refusing", refusing } }), server);
    jack->scanForDevices();
    ASSERT_TRUE (uitest::pumpUntil ([&] { return jack->getDeviceNames (false).contains ("refusing"); }));

    saveChosenDevice (settings, "JACK", "system", "1", "11");
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.push_back (std::move (jack));
    holder = std::make_unique<OrvStandalonePluginHolder> (&settings, false, juce::String(), nullptr,
                                                          juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }),
                                                          std::move (types));
    card = std::make_unique<StandaloneSettingsComponent> (*holder, 1, 2);
    ASSERT_TRUE (uitest::pumpUntil ([this] { return devices().getCurrentAudioDevice() != nullptr && devices().getCurrentAudioDevice()->isPlaying()
                                                    && ! juce::gravlok_standalone::JackDeviceType::isStillOpening (*devices().getCurrentAudioDevice()); }));
    selector().updateAllControls();
    EXPECT_EQ (selector().getMessageBox(), nullptr);

    auto& outputs = selector().getOutputDeviceBox();

    for (int i = 0; i < outputs.getNumItems(); ++i)
        if (outputs.getItemText (i) == "refusing")
            outputs.setSelectedItemIndex (i, juce::sendNotificationSync);

    ASSERT_TRUE (uitest::pumpUntil ([this] { return selector().getMessageBox() != nullptr; }));
    EXPECT_EQ (messageText(), "The audio device \"refusing\" could not be opened.\nCannot connect to server socket\n\n"
                              "Using \"system\" instead.");
    EXPECT_EQ (devices().getAudioDeviceSetup().outputDeviceName, "system");
    selector().getMessageBox()->exitModalState (0);
    EXPECT_TRUE (uitest::pumpUntil ([this] { return selector().getMessageBox() == nullptr; }));
    card = nullptr;
    holder = nullptr;
}

// "Fake Device" plays as input and output on a driver that lists them apart, as ALSA does, and is
// pulled out: a choice of another device in either box plays it, the other box moving along (it
// held the device that no longer plays), with no box over the page and a line that says so.
TEST_F (SettingsPage, AfterAPullOutAChoiceInEitherBoxPlaysAndTakesTheOtherBoxAlong)
{
    for (const auto isInput : { false, true })
    {
        settings.clear();
        build ({}, true, { { "Other Card", {} } });
        fakeType->setSeparateInputsAndOutputs (true);
        ASSERT_EQ (currentPair(), "Fake Device / Fake Device");
        pullOut ({ "Other Card" });

        (isInput ? selector().getInputDeviceBox() : selector().getOutputDeviceBox()).setSelectedId (2, juce::sendNotificationSync);

        EXPECT_EQ (currentPair(), "Other Card / Other Card") << "input box: " << isInput;
        ASSERT_NE (currentFakeDevice (devices()), nullptr);
        EXPECT_TRUE (currentFakeDevice (devices())->isPlaying());
        EXPECT_EQ (selector().getChoiceNote().getText(), juce::String ("Fake Device does not play: the ")
                                                             + (isInput ? "output" : "input") + " moved to Other Card too.");
        EXPECT_TRUE (selector().getChoiceNote().isVisible());
        EXPECT_TRUE (deliverPeriod (currentFakeDevice (devices())));
        EXPECT_TRUE (pumpMessagesUntil ([this] { return savedPair() == "Other Card / Other Card"; })) << "the choice is not kept once it plays";
        pumpMessages (300);
        EXPECT_EQ (selector().getMessageBox(), nullptr) << messageText();

        if (! isInput)
            uitest::writePng (uitest::snapshot (*card), "standalone-settings-moved-device.png");

        TearDown();
    }
}

// The other box holds a device of its own that no longer plays: the choice opens beside it
// first, then, that failing, with the other box moved along; the error box, when the choice
// itself does not open, names it with its own reason.
TEST_F (SettingsPage, AChoiceBesideAFailedDeviceInTheOtherBoxPlaysOrNamesItsOwnReason)
{
    for (const auto chosenWorks : { true, false })
    {
        FakeDeviceSetup busy;
        busy.openError = "The device is busy.";
        settings.clear();
        build ({}, true, { { "Mic", {} }, { "Other Card", chosenWorks ? FakeDeviceSetup {} : busy } });
        fakeType->setSeparateInputsAndOutputs (true);
        selector().getInputDeviceBox().setSelectedId (2, juce::sendNotificationSync);   // "Mic"
        ASSERT_EQ (currentPair(), "Fake Device / Mic");
        pullOut ({ "Other Card" });   // Mic as well

        selector().getOutputDeviceBox().setSelectedId (3, juce::sendNotificationSync);   // "Other Card"

        if (chosenWorks)
        {
            EXPECT_EQ (currentPair(), "Other Card / Other Card");
            EXPECT_EQ (selector().getChoiceNote().getText(), "Mic does not play: the input moved to Other Card too.");
        }
        else
        {
            ASSERT_TRUE (uitest::pumpUntil ([this] { return selector().getMessageBox() != nullptr; }));
            EXPECT_EQ (messageText(), "The audio device \"Other Card\" could not be opened.\nThe device is busy.\n\n"
                                      "No audio device is open: choose another device or driver.");
            EXPECT_FALSE (selector().getChoiceNote().isVisible());
        }

        TearDown();
    }
}

// After a pull-out, no sequence of choices and RESET AUDIO loses the saved device: the settings
// hold the device the player last chose that played, which RESET opens again.
TEST_F (SettingsPage, ChoicesAndResetAfterAPullOutKeepTheSavedDevice)
{
    using namespace juce::gravlok_standalone;
    driverName = "ALSA";

    for (const auto otherWorks : { true, false })
    {
        settings.clear();
        build ({}, true, { { "Other Card", {} } });
        fakeType->setSeparateInputsAndOutputs (true);
        holder->saveAudioDeviceState();
        ASSERT_EQ (savedPair(), "Fake Device / Fake Device");
        pullOut (otherWorks ? juce::StringArray { "Other Card" } : juce::StringArray {});

        for (const auto& [isInput, id] : { std::pair { false, 2 }, std::pair { true, 2 }, std::pair { false, 1 }, std::pair { true, 1 } })
        {
            (isInput ? selector().getInputDeviceBox() : selector().getOutputDeviceBox()).setSelectedId (id, juce::sendNotificationSync);

            if (auto* box = selector().getMessageBox())
                box->exitModalState (0);
        }

        // The choice that played is the saved one.
        if (otherWorks)
        {
            EXPECT_TRUE (deliverPeriod (currentFakeDevice (devices())));
            EXPECT_TRUE (pumpMessagesUntil ([this] { return savedPair() == "Other Card / Other Card"; }));
        }

        card->getResetButton().onClick();
        holder->saveAudioDeviceState();   // the quit's

        const auto expected = otherWorks ? "Other Card / Other Card" : "Fake Device / Fake Device";
        EXPECT_EQ (savedPair(), expected) << "other works: " << otherWorks;
        EXPECT_EQ (currentPair(), otherWorks ? expected : "none");
        TearDown();
    }
}

// RESET AUDIO while the JACK server the rules prefer hangs (it lists its clients, but opens
// nothing): the ALSA device that played plays on, after refreshes too, and stays saved.
TEST_F (SettingsPage, ResetAudioKeepsAWorkingDeviceWhenThePreferredDriverOpensNothing)
{
    using namespace juce::gravlok_standalone;
    driverName = "ALSA";
    otherDriverName = "JACK";
    otherDevice.openError = "The JACK server does not answer.";
    settings.setValue (preferredDriverKey, "ALSA");
    build();
    ASSERT_EQ (devices().getCurrentAudioDeviceType(), "ALSA");
    ASSERT_EQ (currentPair(), "Fake Device / Fake Device");

    card->getResetButton().onClick();
    selector().updateAllControls();
    pumpMessages (300);

    EXPECT_EQ (devices().getCurrentAudioDeviceType(), "ALSA");
    EXPECT_EQ (currentPair(), "Fake Device / Fake Device");
    ASSERT_NE (currentFakeDevice (devices()), nullptr);
    EXPECT_TRUE (currentFakeDevice (devices())->isPlaying());
    EXPECT_TRUE (deliverPeriod (currentFakeDevice (devices())));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return readChosenDevice (settings.getXmlValue (audioSetupKey).get()) == ChosenDevice { "ALSA", "Fake Device", "Fake Device" }; }));
}

/** A holder playing ALSA's "Fake Device" (picked at the start, nothing saved) beside a JACK
    server listing "system", which holds its answers while hung; the settings page over it. */
struct AlsaBesideJackServer
{
    AlsaBesideJackServer()
    {
        using namespace juce::gravlok_standalone;
        auto jackDriver = std::make_unique<FakeAudioDeviceType> ("JACK", FakeAudioDeviceType::Devices { { "system", {} } });
        jackDevices = jackDriver.get();
        auto jack = std::make_unique<JackDeviceType> (std::move (jackDriver), server);
        jack->scanForDevices();
        EXPECT_TRUE (uitest::pumpUntil ([&] { return jack->getDeviceNames (false).contains ("system"); }));

        settings.setValue (preferredDriverKey, "ALSA");
        holder = makeHolder (&settings, alsaAndJack (std::move (jack)));
        card = std::make_unique<StandaloneSettingsComponent> (*holder, 1, 2);
    }

    ~AlsaBesideJackServer()
    {
        card = nullptr;
        holder = nullptr;
        letGo->signal();
        EXPECT_TRUE (uitest::pumpUntil ([this] { return ! server.isAsking(); }));
    }

    /** RESET AUDIO with the driver picked (empty: none), once every question of the start is
        answered: the reset's is the first the server holds while hung. */
    void resetAudio (const juce::String& pick, bool hangs)
    {
        using juce::gravlok_standalone::preferredDriverKey;
        EXPECT_TRUE (uitest::pumpUntil ([this] { return ! server.isAsking(); }));
        hung->store (hangs);

        if (pick.isEmpty())
            settings.removeValue (preferredDriverKey);
        else
            settings.setValue (preferredDriverKey, pick);

        card->getResetButton().onClick();
    }

    bool playsAlsa()
    {
        auto* device = currentFakeDevice (holder->deviceManager);
        return holder->deviceManager.getCurrentAudioDeviceType() == "ALSA" && device != nullptr && device->isPlaying();
    }

    /** The ALSA device plays a period, and the settings hold it as the player's. */
    bool savesAlsa()
    {
        using namespace juce::gravlok_standalone;
        return deliverPeriod (currentFakeDevice (holder->deviceManager))
            && pumpMessagesUntil ([this] { return readChosenDevice (settings.getXmlValue (audioSetupKey).get()) == ChosenDevice { "ALSA", "Fake Device", "Fake Device" }; });
    }

    const std::shared_ptr<std::atomic<bool>> hung = std::make_shared<std::atomic<bool>> (false);
    const std::shared_ptr<juce::WaitableEvent> letGo = std::make_shared<juce::WaitableEvent> (true);
    juce::gravlok_standalone::JackServerRead server { [hung = hung, letGo = letGo]
    {
        using juce::gravlok_standalone::JackServerRead;

        if (hung->load())
            letGo->wait();

        return JackServerRead::Answer (JackServerRead::Ports { { "system:capture_1", true, true, true }, { "system:playback_1", false, true, true } });
    } };
    FakeAudioDeviceType* jackDevices = nullptr;
    juce::PropertySet settings;
    std::unique_ptr<OrvStandalonePluginHolder> holder;
    std::unique_ptr<StandaloneSettingsComponent> card;
};

// RESET AUDIO on an ALSA device playing before the first answer (nothing picked, nothing saved),
// the rules preferring JACK: a server that answers the reset gets the sound; one that hangs (it
// listed its clients before, and opens nothing now) leaves the ALSA device playing and saved.
TEST (SettingsPageOnJack, ResetAudioLeavesAPlayingDeviceForJackOnlyOnceTheServerAnswered)
{
    using namespace juce::gravlok_standalone;

    for (const auto hangs : { false, true })
    {
        AlsaBesideJackServer s;
        auto& devices = s.holder->deviceManager;
        ASSERT_TRUE (s.playsAlsa()) << "hangs: " << hangs;
        s.resetAudio ({}, hangs);

        const auto playsJack = [&devices]
        {
            auto* device = devices.getCurrentAudioDevice();
            return devices.getCurrentAudioDeviceType() == "JACK" && device != nullptr && device->isPlaying()
                && ! JackDeviceType::isStillOpening (*device);
        };

        if (hangs)
        {
            ASSERT_TRUE (uitest::pumpUntil ([&s] { return s.server.isAsking(); }));
            pumpMessages (300);
            EXPECT_TRUE (s.playsAlsa());
            EXPECT_TRUE (s.savesAlsa());
        }
        else
        {
            EXPECT_TRUE (uitest::pumpUntil (playsJack));
            EXPECT_TRUE (deliverPeriod (s.jackDevices->lastMade.load()));   // a server block
            EXPECT_TRUE (pumpMessagesUntil ([&] { return readChosenDevice (s.settings.getXmlValue (audioSetupKey).get()) == ChosenDevice { "JACK", "system", "system" }; }));
        }
    }
}

// RESET AUDIO waiting on a server that hangs changes no driver: the pick from before (none, or
// JACK) is the pick again once the wait ends, at its deadline or as the page closes, and the
// answer coming after that moves nothing.
TEST (SettingsPageOnJack, ResetAudioGivesThePickBackWhenItsWaitForTheServerEnds)
{
    using namespace juce::gravlok_standalone;

    for (const juce::String pick : { "", "JACK" })
    {
        for (const auto pageCloses : { false, true })
        {
            const auto what = "pick \"" + pick + "\", page closes: " + juce::String (pageCloses ? "yes" : "no");
            AlsaBesideJackServer s;
            ASSERT_TRUE (s.playsAlsa()) << what;
            s.resetAudio (pick, true);
            ASSERT_TRUE (uitest::pumpUntil ([&s] { return s.server.isAsking(); })) << what;
            EXPECT_TRUE (s.playsAlsa()) << what << ": while waiting";
            EXPECT_TRUE (s.savesAlsa()) << what;

            const auto pickNow = [&s] { return s.settings.getValue (preferredDriverKey); };

            if (pageCloses)
                s.card = nullptr;

            EXPECT_TRUE (uitest::pumpUntil ([&] { return pickNow() == pick && s.settings.containsKey (preferredDriverKey) == pick.isNotEmpty(); }))
                << what << ": the pick is " << pickNow();

            s.letGo->signal();
            ASSERT_TRUE (uitest::pumpUntil ([&s] { return ! s.server.isAsking(); })) << what;
            EXPECT_EQ (pickNow(), pick) << what << ": after the late answer";

            EXPECT_TRUE (pick.isNotEmpty() || s.playsAlsa()) << what << ": after the late answer";
        }
    }
}

TEST (DeviceErrorText, NamesTheDeviceWhyAndWhatIsOpenNow)
{
    using juce::gravlok_standalone::StyledAudioDeviceSelector;
    struct Case { const char* failed; const char* reason; const char* open; const char* text; };
    const Case cases[] = {
        { "Broken", "Busy.\n", "", "The audio device \"Broken\" could not be opened.\nBusy.\n\nNo audio device is open: choose another device or driver." },
        { "Broken", "Busy.", "Works", "The audio device \"Broken\" could not be opened.\nBusy.\n\nUsing \"Works\" instead." },
        { "Card", "No such rate.", "Card", "The audio device \"Card\" could not be opened.\nNo such rate.\n\n\"Card\" is open again." },
        { "Missing", "no channels", "", "The audio device \"Missing\" could not be opened.\nThe driver found no channels on it: the device "
                                        "behind it may be missing, or in use by another program.\n\nNo audio device is open: choose another device or driver." },
        { "", "No such device: x", "", "The audio device could not be opened.\nNo such device: x\n\nNo audio device is open: choose another device or driver." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StyledAudioDeviceSelector::describeOpenFailure (c.failed, c.reason, c.open), c.text) << c.failed << " " << c.open;
}

//==============================================================================
TEST_F (SettingsPage, HostCentresTheCardAndAsksToCloseOnEscapeOrAClickOutside)
{
    build();
    int dismissals = 0;
    StandaloneSettingsHost host (std::move (card), [&dismissals] { ++dismissals; });
    host.setBounds (0, 0, 992, 769);
    EXPECT_EQ (host.getCard().getBounds(), juce::Rectangle<int> (174, 80, 644, 608));

    EXPECT_FALSE (host.keyPressed (juce::KeyPress ('x')));
    EXPECT_TRUE (host.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (dismissals, 1);

    const auto release = [&host] (juce::Point<float> at) { host.mouseUp (uitest::mouseEvent (host, at, {}, { 10.0f, 10.0f }, false)); };
    release ({ 400.0f, 300.0f });   // pressed on the dimmed area, released over the card
    EXPECT_EQ (dismissals, 1);
    release ({ 20.0f, 20.0f });
    EXPECT_EQ (dismissals, 2);

    host.getCard().getCloseButton().onClick();
    EXPECT_EQ (dismissals, 3);

    const auto image = uitest::snapshot (host);
    uitest::writePng (image, "standalone-settings-page.png");
    EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), 0x80000000u);
}
//==============================================================================
TEST (InputLevelMeter, FollowsARunningInputAndFallsWithoutOne)
{
    using juce::gravlok_standalone::StandaloneInputLevelMeter;
    struct Case { float shown, measured; bool running; float next; };
    const Case cases[] = {
        { 0.0f, 0.5f, true, 0.5f },     { 0.8f, 0.1f, true, 0.1f },   // running: what the input measures
        { 0.8f, 0.8f, false, 0.4f },    { 0.8f, 0.0f, false, 0.4f },  // stopped: the stale value is ignored
        { 1.9e-4f, 0.8f, false, 0.0f }, { 0.0f, 0.3f, false, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StandaloneInputLevelMeter::nextLevel (c.shown, c.measured, c.running), c.next)
            << c.shown << " " << c.measured << " " << c.running;

    EXPECT_FALSE (StandaloneInputLevelMeter::isInputRunning (nullptr));
}

// The device hangs while the guitar plays (it still says it plays), then the driver loses it:
// the measured level stays where it was, but the page's meter shows only what arrives and falls
// to nothing each time.
TEST_F (SettingsPage, InputMeterFallsWhenNoCallbackComesOrTheDeviceGoes)
{
    build();
    card->addToDesktop (0);
    card->setVisible (true);
    auto& meter = selector().getInputLevelMeter();
    auto* device = currentFakeDevice (devices());
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (juce::gravlok_standalone::StandaloneInputLevelMeter::isInputRunning (device));

    std::vector<float> input ((size_t) testBlockSize, 0.7f), left ((size_t) testBlockSize), right ((size_t) testBlockSize);
    const float* ins[] = { input.data() };
    float* outs[] = { left.data(), right.data() };

    const auto playUntilShown = [&]
    {
        return uitest::pumpUntil ([&]
        {
            device->process (ins, 1, outs, 2, testBlockSize);
            return meter.getLevel() > 0.5f;
        });
    };

    ASSERT_TRUE (playUntilShown());
    const auto hungAt = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return meter.getLevel() == 0.0f; })) << meter.getLevel();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - hungAt, 3000.0);
    EXPECT_TRUE (juce::gravlok_standalone::StandaloneInputLevelMeter::isInputRunning (device)) << "it still says it plays";

    ASSERT_TRUE (playUntilShown());

    // It halves every 50 ms tick: well under a second, given the ticks.
    devices().closeAudioDevice();
    EXPECT_TRUE (uitest::pumpUntil ([&] { return meter.getLevel() == 0.0f; })) << meter.getLevel();
    card->removeFromDesktop();
}
} // namespace

// The saved device listed but not answering as the page opens (ALSA lists what its configuration
// names): the banner says so, and the page opens with no box over it, naming the device.
TEST_F (SettingsPage, AMissingSavedDeviceOpensThePageWithoutABoxAndIsNamed)
{
    juce::XmlElement chosen ("DEVICESETUP");
    chosen.setAttribute ("deviceType", "Fake");
    chosen.setAttribute ("audioOutputDeviceName", "Fake Device");
    chosen.setAttribute ("audioInputDeviceName", "Fake Device");
    settings.setValue (juce::gravlok_standalone::audioSetupKey, &chosen);

    FakeDeviceSetup pulledOut;
    pulledOut.openError = "No such device";
    build (pulledOut);
    ASSERT_EQ (devices().getCurrentAudioDevice(), nullptr);

    card = nullptr;
    card = std::make_unique<StandaloneSettingsComponent> (*holder, 1, 2);
    pumpMessages (500);
    EXPECT_EQ (selector().getMessageBox(), nullptr) << "a box covers the page: " << messageText();
    EXPECT_EQ (selector().getOutputDeviceBox().getText(), "");
    EXPECT_EQ (selector().getOutputDeviceBox().getTextWhenNothingSelected(), "Fake Device (not playing)");
    EXPECT_EQ (selector().getInputDeviceBox().getTextWhenNothingSelected(), "Fake Device (not playing)");
    EXPECT_EQ (juce::gravlok_standalone::readChosenDevice (settings.getXmlValue (juce::gravlok_standalone::audioSetupKey).get()).output,
               "Fake Device");
    uitest::writePng (uitest::snapshot (*card), "standalone-settings-missing-device.png");
}

// The page on the program's ALSA driver, the suite's ALSA fixture as the default card: one whose
// periods are 1024 or 4096 frames. The buffer the page shows, the one saved, the processor's
// and the card's own are one, at the first start and for each size the page offers.
std::vector<std::unique_ptr<juce::AudioIODeviceType>> alsaTypeAlone()
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.push_back (std::make_unique<juce::gravlok_standalone::AlsaDeviceType>());
    return types;
}

/** The settings page over a holder on the program's ALSA driver alone, in a HOME of its own. */
struct PageOnAlsa : FixtureAlsaHome
{
    explicit PageOnAlsa (const std::function<juce::String (const juce::File& home)>& devices)
        : FixtureAlsaHome (devices),
          holder (&settings, false, juce::String(), &setup,
                  juce::Array<OrvStandalonePluginHolder::PluginInOuts> (OrvStandalonePluginHolder::PluginInOuts { 1, 2 }), alsaTypeAlone())
    {
        juce::gravlok_standalone::configureStandaloneAudioDevice (holder.getDeviceOwner(), &settings, 1, 2);
        card = std::make_unique<StandaloneSettingsComponent> (holder, 1, 2);
    }

    juce::PropertySet settings;
    const juce::AudioDeviceManager::AudioDeviceSetup setup = preferredSetup();
    OrvStandalonePluginHolder holder;
    std::unique_ptr<StandaloneSettingsComponent> card;
};

TEST (SettingsPageOnAlsa, TheBufferShownAndSavedIsThePeriodTheCardRuns)
{
    PageOnAlsa fixture ([] (const juce::File& home)
    {
        home.getChildFile ("present").create();
        return "pcm.!default { type gravlok_vanishing channels_min 2 period_sizes [ 1024 4096 ] presence \""
             + home.getChildFile ("present").getFullPathName() + "\" period_file \"" + home.getChildFile ("period").getFullPathName()
             + "\" hint { show on description \"Test card\" } }\n";
    });
    const auto period = fixture.home.getChildFile ("period");
    auto& holder = fixture.holder;
    auto& settings = fixture.settings;
    auto& box = fixture.card->getSelector().getBufferSizeBox();

    const auto expectOne = [&] (const juce::String& when)
    {
        ASSERT_TRUE (pumpMessagesUntil ([&] { return period.loadFileAsString().getIntValue() > 0; })) << when << ": never opened";
        auto* device = holder.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << when;
        const auto running = period.loadFileAsString().getIntValue();
        const auto shown = box.getSelectedId() != 0 ? box.getText() : box.getTextWhenNothingSelected();
        EXPECT_EQ (shown.fromLastOccurrenceOf (": ", false, false), juce::String (running) + " samples") << when << ", runs " << running;
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), running) << when;
        EXPECT_EQ (holder.processor->getBlockSize(), running) << when;

        // A choice is saved once it has played: a long period takes a while to deliver its first.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! holder.getDeviceListFollower().hasUnplayedChoice(); })) << when << ": never played";
        holder.saveAudioDeviceState();
        const auto saved = settings.getXmlValue (juce::gravlok_standalone::audioSetupKey);
        ASSERT_NE (saved, nullptr) << when;
        EXPECT_EQ (saved->getIntAttribute ("audioDeviceBufferSize", device->getDefaultBufferSize()), running) << when << ": saved";
    };

    expectOne ("the first start");
    ASSERT_GT (box.getNumItems(), 0);

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        const auto size = box.getItemId (i);

        if (size != holder.deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples())
            period.deleteFile();   // written again as the device opens at the new size
        box.setSelectedId (size, juce::sendNotificationSync);
        expectOne (juce::String (size) + " chosen");
    }
}

//==============================================================================
// A pair whose input stopped (the device watch lost it, as a hung card or one blocked in a call):
// a working output chosen opens beside it, and once the pair delivers nothing the input is taken
// along, the page saying so, and the choice plays and is kept; a pair that delivers keeps its input.
TEST_F (SettingsPage, AChoiceBesideAStuckDeviceTakesItAlongOnceThePairDeliversNothing)
{
    for (const auto pairDelivers : { false, true })
    {
        settings.clear();
        build ({}, true, { { "Mic", {} }, { "Other Card", {} } });
        fakeType->setSeparateInputsAndOutputs (true);
        selector().getInputDeviceBox().setSelectedId (2, juce::sendNotificationSync);   // "Mic"
        ASSERT_EQ (currentPair(), "Fake Device / Mic");
        holder->getDeviceWatch().deviceStopped (true);
        ASSERT_TRUE (holder->getDeviceWatch().isDeviceGone());

        selector().getOutputDeviceBox().setSelectedId (3, juce::sendNotificationSync);   // "Other Card"
        const auto deliver = [this]
        {
            std::vector<float> in (128), left (128), right (128);
            const float* ins[] = { in.data() };
            float* outs[] = { left.data(), right.data() };

            if (auto* device = currentFakeDevice (devices()))
                device->process (ins, 1, outs, 2, 128);
        };

        if (pairDelivers)
        {
            const auto end = juce::Time::getMillisecondCounter() + 4000;

            while (juce::Time::getMillisecondCounter() < end)
            {
                deliver();
                pumpMessages (20);
            }

            EXPECT_EQ (currentPair(), "Other Card / Mic") << "a pair that delivers lost its input";
            EXPECT_FALSE (selector().getChoiceNote().isVisible()) << selector().getChoiceNote().getText();
        }
        else
        {
            ASSERT_TRUE (uitest::pumpUntil ([this] { return currentPair() == "Other Card / Other Card"; })) << currentPair();
            EXPECT_EQ (selector().getChoiceNote().getText(), "Mic does not play: the input moved to Other Card too.");

            // Kept once it plays, as a choice of the player's is.
            EXPECT_TRUE (uitest::pumpUntil ([&] { deliver(); return savedPair() == "Other Card / Other Card"; })) << savedPair();
            ASSERT_NE (currentFakeDevice (devices()), nullptr);
            EXPECT_TRUE (currentFakeDevice (devices())->isPlaying());
        }

        EXPECT_EQ (selector().getMessageBox(), nullptr) << messageText();
        TearDown();
    }
}

// The page says what the strip says: a device the watch lost is named as stopped in both boxes
// and on the line under them, not shown as in use; and the line that a pulled-out input does not
// play goes, the page still open, once it plays again.
TEST_F (SettingsPage, AStoppedDeviceIsNamedSoAndALineGoesOnceItNoLongerHolds)
{
    build ({}, true, { { "Mic", {} }, { "Other Card", {} } });
    fakeType->setSeparateInputsAndOutputs (true);
    holder->getDeviceWatch().deviceStopped (true);   // pulled out, as the watch finds it

    ASSERT_TRUE (uitest::pumpUntil ([this] { return selector().getChoiceNote().isVisible(); })) << "the page says nothing";
    EXPECT_EQ (selector().getChoiceNote().getText(), "Fake Device has stopped: waiting for it to return.");

    for (auto* box : { &selector().getOutputDeviceBox(), &selector().getInputDeviceBox() })
    {
        EXPECT_EQ (box->getText(), "");
        EXPECT_EQ (box->getTextWhenNothingSelected(), "Fake Device (stopped)");
    }

    uitest::writePng (uitest::snapshot (*card), "standalone-settings-stopped-device.png");
    TearDown();

    settings.clear();
    build ({}, true, { { "Mic", {} }, { "Other Card", {} } });
    fakeType->setSeparateInputsAndOutputs (true);
    std::atomic<int> probes { 0 };
    selector().setProbe ([&probes] (juce::AudioIODevice& device, const juce::AudioDeviceManager::AudioDeviceSetup& setup, const std::atomic<bool>&)
    {
        ++probes;
        return device.open (setup.inputChannels, setup.outputChannels, 48000.0, 128).isEmpty();
    });
    selector().getInputDeviceBox().setSelectedId (2, juce::sendNotificationSync);   // "Mic"
    pullOut ({ "Other Card" });
    selector().getOutputDeviceBox().setSelectedId (3, juce::sendNotificationSync);   // "Other Card"
    const auto note = "Mic does not play: the input moved to Other Card too.";
    ASSERT_EQ (selector().getChoiceNote().getText(), note);

    // Still pulled out: asked again, and the line stays.
    const auto pumpLong = [] (const std::function<bool()>& condition)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + 30000; ! condition() && juce::Time::getMillisecondCounter() < end;)
            pumpMessages (10);

        return condition();
    };
    ASSERT_TRUE (pumpLong ([&probes] { return probes.load() >= 2; })) << "the device the line names is not asked again";
    EXPECT_EQ (selector().getChoiceNote().getText(), note);
    EXPECT_TRUE (selector().getChoiceNote().isVisible());

    auto now = fakeType->getDevices();

    for (auto& [name, device] : now)
        device.openError = {};

    fakeType->setDevices (now);
    EXPECT_TRUE (pumpLong ([this] { return ! selector().getChoiceNote().isVisible(); })) << "the line stays though Mic plays again";
    EXPECT_EQ (currentPair(), "Other Card / Other Card");
}

namespace
{
/** A card of the suite's ALSA fixture: there while the folder's "present" is, the fault (a key of
    the fixture's taking a file) on while "<id>.<fault>" is, its status in "<id>.status". */
juce::String fixtureCard (const juce::File& folder, const juce::String& id, const juce::String& description, const juce::String& fault)
{
    return "pcm." + id + " { type gravlok_vanishing presence \"" + folder.getChildFile ("present").getFullPathName()
         + "\" " + fault + " \"" + folder.getChildFile (id + "." + fault).getFullPathName() + "\" status \""
         + folder.getChildFile (id + ".status").getFullPathName() + "\" hint { show on description \"" + description + "\" } }\n";
}
} // namespace

// On the program's ALSA driver and three cards of the suite's fixture: the input on a card that
// then hangs, the output on another; a third card chosen as the output plays, the hung input
// taken along, where the pair opened beside the hung card played nothing.
TEST (SettingsPageOnAlsa, AWorkingOutputChosenBesideAHungInputPlays)
{
    PageOnAlsa fixture ([] (const juce::File& home)
    {
        home.getChildFile ("present").create();
        return "pcm.!default { type gravlok_vanishing presence \"" + home.getChildFile ("absent").getFullPathName() + "\" }\n"
             + fixtureCard (home, "hung", "Hung card", "hold") + fixtureCard (home, "out", "Out card", "hold")
             + fixtureCard (home, "other", "Other card", "hold");
    });
    const auto folder = fixture.home;
    auto& holder = fixture.holder;
    auto& selector = fixture.card->getSelector();

    const auto frames = [&folder] (const juce::String& id)
    {
        return folder.getChildFile (id + ".status").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
    };
    const auto choose = [&] (juce::ComboBox& box, const juce::String& name)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == name)
                return box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);

        FAIL() << name << " is not listed";
    };
    const auto plays = [&] (const juce::String& id)
    {
        const auto before = frames (id);
        return pumpMessagesUntil ([&] { return frames (id) > before + 24000; });
    };
    const auto pair = [&]
    {
        const auto now = holder.deviceManager.getAudioDeviceSetup();
        return holder.deviceManager.getCurrentAudioDevice() != nullptr ? now.outputDeviceName + " / " + now.inputDeviceName : juce::String ("none");
    };

    ASSERT_TRUE (pumpMessagesUntil ([&] { return selector.getOutputDeviceBox().getNumItems() >= 3; })) << "the cards are not listed";
    choose (selector.getOutputDeviceBox(), "Out card");
    choose (selector.getInputDeviceBox(), "Hung card");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return pair() == "Out card / Hung card"; })) << pair();
    ASSERT_TRUE (plays ("out")) << "the pair does not play";

    ASSERT_TRUE (folder.getChildFile ("hung.hold").create());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return holder.getDeviceWatch().isDeviceGone(); })) << "the hang was not noticed";

    choose (selector.getOutputDeviceBox(), "Other card");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return pair() == "Other card / Other card"; })) << pair();

    // The list follower works for the pair taken along, never for the one that played nothing
    // (it would open that again, before the pair taken along has played on a slow machine).
    const auto unplayed = holder.getDeviceListFollower().getUnplayedChoice();
    EXPECT_TRUE (unplayed.isEmpty() || unplayed.input == "Other card") << unplayed.output << " / " << unplayed.input;
    EXPECT_TRUE (plays ("other")) << "the working output plays nothing";
    EXPECT_EQ (selector.getChoiceNote().getText(), "Hung card does not play: the input moved to Other card too.");
    folder.getChildFile ("hung.hold").deleteFile();
}

// A card stuck in its open (a plug-in waiting on a dead server) beside the input that played, then
// another card: that one plays while the stuck open still waits, and the page stops saying it opens.
TEST (SettingsPageOnAlsa, AChoiceMadeWhileAnotherCardIsStuckInItsOpenPlays)
{
    PageOnAlsa fixture ([] (const juce::File& home)
    {
        home.getChildFile ("present").create();
        return fixtureCard (home, "!default", "Home card", "open_hold") + fixtureCard (home, "stuck", "Stuck card", "open_hold")
             + fixtureCard (home, "good", "Good card", "open_hold");
    });
    const auto folder = fixture.home;
    auto& selector = fixture.card->getSelector();
    const auto release = folder.getChildFile ("stuck.open_hold");

    const auto frames = [&folder] (const juce::String& id)
    {
        return folder.getChildFile (id + ".status").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
    };
    const auto choose = [&] (const juce::String& name)
    {
        auto& box = selector.getOutputDeviceBox();

        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == name)
                return box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);

        FAIL() << name << " is not listed";
    };

    ASSERT_TRUE (pumpMessagesUntil ([&] { return frames ("!default") > 24000 && selector.getOutputDeviceBox().getNumItems() >= 3; }))
        << "the first card does not play";
    ASSERT_TRUE (release.create());
    choose ("Stuck card");

    // The first card's output has closed once it stands still: the stuck card's open, beside the
    // first card's input (kept), is under way then.
    auto lastFrames = frames ("!default");
    auto lastMove = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        if (const auto now = frames ("!default"); now != std::exchange (lastFrames, now))
            lastMove = juce::Time::getMillisecondCounter();

        return juce::Time::getMillisecondCounter() - lastMove > 500;
    })) << "the first card plays on";

    choose ("Good card");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return frames ("good") > 24000; })) << "the working card plays nothing while the other is stuck";
    EXPECT_FALSE (selector.getChoiceNote().getText().contains ("is opening")) << selector.getChoiceNote().getText();
    release.deleteFile();
}

// A card there when listed and gone (or busy) by the time its streams open, after the page's open
// returned: the box says it did not open and why, and the card that played before plays again.
TEST (SettingsPageOnAlsa, AChoiceThatFailsAfterItsOpenReturnedOpensWhatPlayedBefore)
{
    PageOnAlsa fixture ([] (const juce::File& home)
    {
        home.getChildFile ("present").create();
        home.getChildFile ("gone.present").create();
        return fixtureCard (home, "!default", "Home card", "hold") + "pcm.gone { type gravlok_vanishing presence \""
             + home.getChildFile ("gone.present").getFullPathName() + "\" hint { show on description \"Gone card\" } }\n";
    });
    const auto folder = fixture.home;
    auto& selector = fixture.card->getSelector();
    auto& devices = fixture.holder.deviceManager;
    const auto homeFrames = [&folder]
    {
        return folder.getChildFile ("!default.status").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
    };

    // Its properties read while it is there: the page's open of it returns at once.
    ASSERT_TRUE (pumpMessagesUntil ([&]
    {
        const std::unique_ptr<juce::AudioIODevice> gone (devices.getCurrentDeviceTypeObject()->createDevice ("Gone card", "Gone card"));
        return homeFrames() > 24000 && gone != nullptr && ! gone->getAvailableSampleRates().isEmpty();
    })) << "the cards do not answer";
    ASSERT_TRUE (folder.getChildFile ("gone.present").deleteFile());

    auto& outputs = selector.getOutputDeviceBox();

    for (int i = 0; i < outputs.getNumItems(); ++i)
        if (outputs.getItemText (i) == "Gone card")
            outputs.setSelectedId (outputs.getItemId (i), juce::sendNotificationSync);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return selector.getMessageBox() != nullptr; })) << "no box";
    const auto text = selector.getMessageBox()->getDescription();
    EXPECT_TRUE (text.contains ("The audio device \"Gone card\" could not be opened.")) << text;
    EXPECT_TRUE (text.contains ("Using \"Home card\" instead.")) << text;
    EXPECT_EQ (devices.getAudioDeviceSetup().outputDeviceName, "Home card");

    const auto before = homeFrames();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return homeFrames() > before + 24000; })) << "what played before does not play again";
    EXPECT_FALSE (selector.getChoiceNote().getText().contains ("stopped")) << selector.getChoiceNote().getText();
    selector.getMessageBox()->exitModalState (0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return selector.getMessageBox() == nullptr; }));
}

namespace
{
using namespace standalonetest;
using juce::gravlok_standalone::StandaloneSettingsComponent;

/** ALSA with cards "A" and "B", and JACK with the given clients (none: no server). */
std::vector<std::unique_ptr<juce::AudioIODeviceType>> alsaCardsAndJack (FakeAudioDeviceType::Devices jackClients, FakeAudioDeviceType** jack = nullptr,
                                                                        FakeAudioDeviceType** alsa = nullptr)
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.push_back (std::make_unique<FakeAudioDeviceType> ("ALSA", FakeAudioDeviceType::Devices { { "A", {} }, { "B", {} } }));
    types.push_back (std::make_unique<FakeAudioDeviceType> ("JACK", std::move (jackClients)));

    if (jack != nullptr)
        *jack = dynamic_cast<FakeAudioDeviceType*> (types.back().get());

    if (alsa != nullptr)
        *alsa = dynamic_cast<FakeAudioDeviceType*> (types.front().get());

    return types;
}

bool playsAlsaB (juce::AudioDeviceManager& devices)
{
    auto* device = currentFakeDevice (devices);
    return devices.getCurrentAudioDeviceType() == "ALSA" && device != nullptr && device->getName() == "B" && device->isPlaying();
}

// A JACK server running at the start, or appearing later, beside the ALSA card the player chose
// (the driver box untouched): SETTINGS opened and refreshed, and RESET AUDIO, leave the card
// playing and saved.
TEST (SettingsPageBesideJack, AChosenAlsaCardKeepsPlayingWhenAServerRuns)
{
    using namespace juce::gravlok_standalone;

    for (const auto atStart : { true, false })
    {
        juce::PropertySet settings;
        saveChosenDevice (settings, "ALSA", "B", "1", "11");
        FakeAudioDeviceType* jack = nullptr;
        auto holder = makeHolder (&settings, alsaCardsAndJack (atStart ? FakeAudioDeviceType::Devices { { "system", {} } }
                                                                       : FakeAudioDeviceType::Devices {}, &jack));
        auto& devices = holder->deviceManager;
        ASSERT_TRUE (playsAlsaB (devices)) << "at start: " << atStart;
        ASSERT_TRUE (deliverPeriod (currentFakeDevice (devices)));

        jack->setDevices ({ { "system", {} } });
        auto card = std::make_unique<StandaloneSettingsComponent> (*holder, 1, 2);
        card->getSelector().updateAllControls();
        EXPECT_TRUE (playsAlsaB (devices)) << "at start: " << atStart;

        card->getResetButton().onClick();
        pumpMessages (100);
        EXPECT_TRUE (playsAlsaB (devices)) << "at start: " << atStart;
        EXPECT_EQ (readChosenDevice (settings.getXmlValue (audioSetupKey).get()), (ChosenDevice { "ALSA", "B", "B" }));
        EXPECT_FALSE (settings.containsKey (preferredDriverKey));

        card = nullptr;
        holder = nullptr;
    }
}

// JACK picked without a server: the ALSA card that played stays saved, the next start says why
// nothing plays, and ALSA picked again plays that card.
TEST (SettingsPageBesideJack, PickingJackWithoutAServerKeepsTheAlsaCardForTheWayBack)
{
    using namespace juce::gravlok_standalone;
    juce::PropertySet settings;
    saveChosenDevice (settings, "ALSA", "B", "1", "11");

    {
        auto holder = makeHolder (&settings, alsaCardsAndJack ({}));
        ASSERT_TRUE (playsAlsaB (holder->deviceManager));
        ASSERT_TRUE (deliverPeriod (currentFakeDevice (holder->deviceManager)));
        StandaloneSettingsComponent card (*holder, 1, 2);
        card.getSelector().getDriverTypeBox().setSelectedId (2, juce::sendNotificationSync);   // "JACK"
        EXPECT_EQ (holder->deviceManager.getCurrentAudioDeviceType(), "JACK");
        EXPECT_EQ (holder->deviceManager.getCurrentAudioDevice(), nullptr);
    }   // the quit

    // The start plays nothing in the meantime: no ALSA card is opened before JACK says it has no server.
    FakeAudioDeviceType* alsa = nullptr;
    auto holder = makeHolder (&settings, alsaCardsAndJack ({}, nullptr, &alsa));
    auto& devices = holder->deviceManager;
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (alsa->devicesMade, 0);
    holder->getDeviceListFollower().check();
    EXPECT_EQ (holder->getDeviceListFollower().getMissingDeviceStatus(), "No JACK server is running: start one, or choose ALSA in SETTINGS.");

    StandaloneSettingsComponent card (*holder, 1, 2);
    card.getSelector().getDriverTypeBox().setSelectedId (1, juce::sendNotificationSync);   // "ALSA"
    EXPECT_TRUE (playsAlsaB (devices));
    EXPECT_TRUE (deliverPeriod (currentFakeDevice (devices)));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return readChosenDevice (settings.getXmlValue (audioSetupKey).get()) == ChosenDevice { "ALSA", "B", "B" }; }));
}

// A start on JACK, picked or the saved device's, with no server: no ALSA card plays in its place,
// the framework's default included, and the strip says why nothing plays; with one, JACK plays.
TEST (SettingsPageBesideJack, AStartOnJackOpensNoAlsaCardInItsPlace)
{
    using namespace juce::gravlok_standalone;

    for (const auto picked : { true, false })
    {
        juce::PropertySet settings;
        saveChosenDevice (settings, "JACK", "system", "1", "11");

        if (picked)
            settings.setValue (preferredDriverKey, "JACK");

        FakeAudioDeviceType* alsa = nullptr;
        auto holder = makeHolder (&settings, alsaCardsAndJack ({}, nullptr, &alsa));
        auto& devices = holder->deviceManager;
        holder->getDeviceListFollower().check();
        EXPECT_EQ (alsa->devicesMade, 0) << "picked: " << picked;
        EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK") << "picked: " << picked;
        EXPECT_EQ (devices.getCurrentAudioDevice(), nullptr) << "picked: " << picked;
        EXPECT_TRUE (holder->getDeviceListFollower().getMissingDeviceStatus().startsWith ("No JACK server is running"))
            << holder->getDeviceListFollower().getMissingDeviceStatus();
    }

    // JACK picked with only an ALSA card saved, and a server running: JACK plays, the card is not opened first.
    juce::PropertySet settings;
    saveChosenDevice (settings, "ALSA", "B", "1", "11");
    settings.setValue (preferredDriverKey, "JACK");
    FakeAudioDeviceType* alsa = nullptr;
    auto holder = makeHolder (&settings, alsaCardsAndJack ({ { "system", {} } }, nullptr, &alsa));
    auto& devices = holder->deviceManager;
    EXPECT_EQ (alsa->devicesMade, 0);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return devices.getCurrentAudioDevice() != nullptr; })) << "JACK does not play";
}
} // namespace
