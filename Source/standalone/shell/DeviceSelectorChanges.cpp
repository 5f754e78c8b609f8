#include "standalone/shell/StyledAudioDeviceSelector.h"

#include "standalone/shell/OrvStandalonePluginHolder.h"

#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/devices/DeviceOpening.h"
#include "standalone/audio/devices/JackDeviceType.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"

namespace juce::gravlok_standalone
{
namespace
{
/** The device the device manager has open. */
ChosenDevice findOpenDevice (AudioDeviceManager& deviceManager)
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    return deviceManager.getCurrentAudioDevice() != nullptr
             ? ChosenDevice { deviceManager.getCurrentAudioDeviceType(), setup.outputDeviceName, setup.inputDeviceName }
             : ChosenDevice {};
}

/** A rate or a buffer chosen for the saved device is the player's choice; a device playing in
    its place stays the program's. */
bool isChoiceWhatPlays (AudioDeviceManager& deviceManager, PropertySet* settings)
{
    const auto saved = settings != nullptr ? settings->getXmlValue (audioSetupKey) : nullptr;
    const auto openDevice = findOpenDevice (deviceManager);
    return ! openDevice.isEmpty() && (saved == nullptr || readChosenDevice (saved.get()) == openDevice);
}

constexpr DeviceProposal playerOpen { DeviceProposer::player, DeviceChange::openSetup };
constexpr DeviceProposal playerSwitch { DeviceProposer::player, DeviceChange::switchDriver };
} // namespace

void StyledAudioDeviceSelector::choose (const XmlElement* choice)
{
    if (watch != nullptr)
        watch->playerChose();

    if (auto* follower = OrvStandalonePluginHolder::findFollower (deviceManager))
        follower->choose (choice);
    else if (choice != nullptr && settings != nullptr)
        writeChosenSetup (*settings, *choice);
    else
        keepChosenDevice (deviceManager, settings);
}

void StyledAudioDeviceSelector::driverTypeComboChanged()
{
    if (isRefreshing)
        return;

    ++choicesMade;

    const auto names = getDriverTypeNames();
    const auto name = names[driverTypeBox.getSelectedId() - 1];

    if (name.isEmpty() || name == deviceManager.getCurrentAudioDeviceType())
        return;

    // The other driver's device stays saved, for a switch back. The pick replaces the one a RESET
    // held while it waited.
    pickBeforeReset.reset();

    if (settings != nullptr)
        settings->setValue (preferredDriverKey, name);

    setChoiceNote ({});

    {
        const ScopedValueSetter<bool> applying (isApplyingSetup, true);
        listWithoutDevice.reset();
        switchToDriverChoice (owner, DeviceProposer::player, settings, name);
        enforceDeviceRules();
    }

    // The driver is the player's choice, whether a device of it opened or not.
    choose();
    updateAllControls();
}

void StyledAudioDeviceSelector::deviceComboChanged (bool isInput)
{
    if (isRefreshing)
        return;

    setChoiceNote ({});
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    const auto separate = type != nullptr && type->hasSeparateInputsAndOutputs();
    const auto before = deviceManager.getAudioDeviceSetup();
    auto setup = before;
    auto outputName = getDeviceNames (false)[outputDeviceBox.getSelectedId() - 1];
    const auto inputName = getDeviceNames (true)[inputDeviceBox.getSelectedId() - 1];

    if (! separate && isInput)
        outputName = inputName;

    if (outputName.isNotEmpty())
        setup.outputDeviceName = outputName;

    if (! separate)
        setup.inputDeviceName = setup.outputDeviceName;
    else if (inputName.isNotEmpty())
        setup.inputDeviceName = inputName;

    if (! separate)
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    else if (isInput)
        setup.useDefaultInputChannels = true;
    else
        setup.useDefaultOutputChannels = true;

    const auto chosen = isInput ? setup.inputDeviceName : setup.outputDeviceName;
    const auto other = isInput ? setup.outputDeviceName : setup.inputDeviceName;
    std::optional<AudioDeviceManager::AudioDeviceSetup> withOtherMoved;

    // Nothing plays: the device in the other box (pulled out, failed, still opening) must not
    // keep the choice from playing. It moves along with the choice, to the same device where the
    // driver lists it on that side, else to none: at once where it was the device of both
    // boxes, else once the choice did not open beside it.
    if (separate && other.isNotEmpty() && other != chosen && ! isDevicePlaying())
    {
        auto moved = setup;
        const auto to = getDeviceNames (! isInput).contains (chosen) ? chosen : String();
        (isInput ? moved.outputDeviceName : moved.inputDeviceName) = to;
        (isInput ? moved.useDefaultOutputChannels : moved.useDefaultInputChannels) = true;

        if (before.inputDeviceName == before.outputDeviceName)
            setup = moved;
        else
            withOtherMoved = moved;
    }

    applySetup (setup, withOtherMoved, chosen);

    // The player's choice, kept from now on, also while another device plays in its place.
    const auto opened = deviceManager.getAudioDeviceSetup();

    if (deviceManager.getCurrentAudioDevice() == nullptr || (isInput ? opened.inputDeviceName : opened.outputDeviceName) != chosen)
        return;

    choose();

    if (const auto otherNow = isInput ? opened.outputDeviceName : opened.inputDeviceName; separate && otherNow != other)
        noteMovedDevice (isInput, other, otherNow);
    else if (withOtherMoved.has_value())
        watchChoiceBeside (*withOtherMoved, isInput, other, chosen);
}

void StyledAudioDeviceSelector::sampleRateComboChanged()
{
    if (isRefreshing || sampleRateBox.getSelectedId() <= 0)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.sampleRate = sampleRateBox.getSelectedId();
    applySetup (setup);

    if (isChoiceWhatPlays (deviceManager, settings))
        choose();
}

void StyledAudioDeviceSelector::bufferSizeComboChanged()
{
    if (isRefreshing || bufferSizeBox.getSelectedId() <= 0)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.bufferSize = bufferSizeBox.getSelectedId();
    applySetup (setup);

    if (isChoiceWhatPlays (deviceManager, settings))
        choose();
}

void StyledAudioDeviceSelector::channelToggled (int channel, bool isInput)
{
    if (isRefreshing)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();

    if (isInput)
    {
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clear();
        setup.inputChannels.setBit (channel);

        if (auto* device = deviceManager.getCurrentAudioDevice())
            if (const auto names = device->getInputChannelNames(); isPositiveAndBelow (channel, names.size()))
                rememberInputChannel (deviceManager, settings, names[channel]);

        applySetup (setup);
        return;
    }

    setup.useDefaultOutputChannels = false;

    if (setup.outputChannels[channel])
    {
        if (setup.outputChannels.countNumberOfSetBits() > 1)
            setup.outputChannels.clearBit (channel);

        applySetup (setup);
    }
    else if (setup.outputChannels.countNumberOfSetBits() < maxOutputChannels)
    {
        setup.outputChannels.setBit (channel);
        applySetup (setup);
    }
}

void StyledAudioDeviceSelector::resetAudioSettings()
{
    // The pick an earlier RESET still holds is not the player's.
    endResetWait();
    setChoiceNote ({});
    const auto choice = ++choicesMade;

    // The driver stays the player's: RESET opens the player's choice on it again.
    const auto driver = decideDriver (readDriverSituation (deviceManager, settings, true));
    const auto saved = readDriverSetup (settings, driver);
    const auto picked = settings != nullptr ? settings->getValue (preferredDriverKey) : String();

    if (settings != nullptr)
    {
        // A copy: the keys are the settings' own, and each removal shifts them.
        const auto keys = settings->getAllProperties().getAllKeys();

        for (const auto& key : keys)
            if (key.startsWith (lastInputKeyPrefix))
                settings->removeValue (key);
    }

    listWithoutDevice.reset();
    const auto driverBefore = deviceManager.getCurrentAudioDeviceType();
    JackDeviceType* jack = nullptr;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == driver)
            jack = dynamic_cast<JackDeviceType*> (type);

    // A JACK server that hangs still lists its clients, and its devices open in the background:
    // the device that plays stays the rules' choice until the server answered this reset.
    if (jack == nullptr || driver == driverBefore || ! isDevicePlaying())
    {
        resetTo (driver, saved.get());
        return;
    }

    // Held only while the answer is waited for: RESET changes no driver.
    resetAskedMs = Time::getMillisecondCounter();

    if (settings != nullptr)
    {
        pickBeforeReset = picked;
        settings->setValue (preferredDriverKey, driverBefore);
    }

    resetTo (driverBefore, saved.get());

    jack->askServer ([page = Component::SafePointer<StyledAudioDeviceSelector> (this), choice, driver, askedAt = resetAskedMs] (bool answered)
    {
        // A page closed has ended the wait; a later choice is not this one's to undo.
        if (page == nullptr || page->choicesMade != choice)
            return;

        page->endResetWait();

        if (! answered || Time::getMillisecondCounter() - askedAt > jackResetAnswerMs)
            return;

        const auto before = readDriverSetup (page->settings, driver);
        page->resetTo (driver, before.get());
    });
}

void StyledAudioDeviceSelector::endResetWait()
{
    if (! pickBeforeReset.has_value())
        return;

    if (const auto pick = *std::exchange (pickBeforeReset, std::nullopt); pick.isEmpty())
        settings->removeValue (preferredDriverKey);
    else
        settings->setValue (preferredDriverKey, pick);
}

void StyledAudioDeviceSelector::resetTo (const String& driver, const XmlElement* saved)
{
    {
        const ScopedValueSetter<bool> applying (isApplyingSetup, true);
        const auto driverBefore = deviceManager.getCurrentAudioDeviceType();
        const auto setup = deviceManager.getAudioDeviceSetup();
        const auto hadDevice = setup.inputDeviceName.isNotEmpty() || setup.outputDeviceName.isNotEmpty();

        // The driver in use: its device is opened again, so that one that stopped working plays again.
        if (driver.isEmpty() || driver == driverBefore)
        {
            if (hadDevice)
                owner.reopenLastDevice ({ DeviceProposer::player, DeviceChange::reopenLast });
        }
        else
        {
            switchToDriverChoice (owner, DeviceProposer::player, settings, driver);

            // Another driver only where its device opens: else the device before is opened
            // again, and its driver stays the rules' choice.
            if (deviceManager.getCurrentAudioDevice() == nullptr && driverBefore.isNotEmpty())
            {
                owner.switchDriver (playerSwitch, driverBefore);

                if (hadDevice)
                    owner.openSetup (playerOpen, setup);

                if (settings != nullptr)
                    settings->setValue (preferredDriverKey, driverBefore);
            }
        }
    }

    enforceDeviceRules();

    // The device RESET opened is the player's choice, saved once it plays; but where nothing
    // plays, or another device of the saved one's driver plays in its place that the player did
    // not choose (the program's fallback while the saved one is missing), the saved one stays the
    // choice and is gone back to.
    const auto chosen = readChosenDevice (saved);
    const auto openDevice = findOpenDevice (deviceManager);
    auto* follower = OrvStandalonePluginHolder::findFollower (deviceManager);
    const auto fallback = chosen.type == openDevice.type && chosen != openDevice
                       && (follower == nullptr || follower->getUnplayedChoice() != openDevice);

    if (saved != nullptr && ! chosen.isEmpty() && (openDevice.isEmpty() || fallback))
    {
        if (settings != nullptr)
            writeChosenSetup (*settings, *saved);

        choose (saved);
    }
    else if (deviceManager.getCurrentAudioDevice() != nullptr)
    {
        choose();
    }

    updateAllControls();
}

//==============================================================================
void StyledAudioDeviceSelector::applySetup (const AudioDeviceManager::AudioDeviceSetup& setup,
                                            const std::optional<AudioDeviceManager::AudioDeviceSetup>& fallback,
                                            const String& chosenDevice)
{
    const ScopedValueSetter<bool> applying (isApplyingSetup, true);
    ++choicesMade;
    listWithoutDevice.reset();
    setChoiceOpening ({});

    const auto before = deviceManager.getAudioDeviceSetup();

    if (setup == before && deviceManager.getCurrentAudioDevice() != nullptr)
    {
        updateAllControls();
        return;
    }

    const auto wasOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    auto failure = openSetup (setup, chosenDevice);

    if (failure.has_value() && fallback.has_value())
        failure = openSetup (*fallback, chosenDevice);

    if (failure.has_value())
    {
        noteOpenFailure (failure->device, failure->reason);

        // Back to what played before, rather than to the driver's default, which may be the same
        // broken device; the rules take the default only when that fails too.
        if (wasOpen)
            owner.openSetup (playerOpen, before);
        else
            owner.closeDevice ({ DeviceProposer::player, DeviceChange::close });
    }
    else
    {
        enforceDeviceRules();

        // Its streams may have failed already, before anything here looked: the same late failure.
        if (auto* device = deviceManager.getCurrentAudioDevice();
            device != nullptr && (isStillOpening (*device) || getLateOpenFailure (*device).isNotEmpty()))
        {
            setChoiceOpening (chosenDevice.isNotEmpty() ? chosenDevice : device->getName());
            playedBeforeChoice = wasOpen ? std::optional (before) : std::nullopt;
        }
    }

    updateAllControls();
}

std::optional<StyledAudioDeviceSelector::OpenFailure> StyledAudioDeviceSelector::openSetup (const AudioDeviceManager::AudioDeviceSetup& setup,
                                                                                             const String& chosenDevice)
{
    const auto before = deviceManager.getAudioDeviceSetup();
    const auto onlyInputChanged = setup.inputDeviceName != before.inputDeviceName
                               && setup.outputDeviceName == before.outputDeviceName;
    auto failedDevice = chosenDevice.isNotEmpty() ? chosenDevice : onlyInputChanged ? setup.inputDeviceName : setup.outputDeviceName;
    auto error = owner.openSetup (playerOpen, setup);

    // The ALSA driver opens an output and an input it cannot reach as the other alone, and says
    // nothing: a chosen device without channels did not open either.
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && error.isEmpty())
    {
        const auto withoutChannels = setup.outputDeviceName.isNotEmpty() && device->getOutputChannelNames().isEmpty()
                                       ? setup.outputDeviceName
                                   : setup.inputDeviceName != setup.outputDeviceName && setup.inputDeviceName.isNotEmpty()
                                         && device->getInputChannelNames().isEmpty()
                                       ? setup.inputDeviceName
                                       : String();

        if (withoutChannels.isNotEmpty())
        {
            failedDevice = withoutChannels;
            error = "no channels";
        }
    }

    if (error.isEmpty())
        return {};

    return OpenFailure { failedDevice, error };
}

bool StyledAudioDeviceSelector::isDevicePlaying() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying() && ! isStillOpening (*device);
}

void StyledAudioDeviceSelector::setChoiceNote (const String& text)
{
    choiceNote.setText (text, dontSendNotification);
    choiceNote.setVisible (text.isNotEmpty());
}

void StyledAudioDeviceSelector::enforceDeviceRules()
{
    if (isEnforcingRules)
        return;

    const ScopedValueSetter<bool> enforcing (isEnforcingRules, true);
    const auto before = deviceManager.getAudioDeviceSetup();
    const auto driverBefore = deviceManager.getCurrentAudioDeviceType();

    const auto error = configureStandaloneAudioDevice (owner, settings, maxInputChannels, maxOutputChannels);

    if (error.isEmpty())
        return;

    // The saved device missing, found so by a refresh rather than the player's choice: the banner
    // says so already, and a box over the page would only say it again.
    const auto tried = getDeviceTriedByRules (before, driverBefore);
    const auto saved = settings != nullptr ? settings->getXmlValue (audioSetupKey) : nullptr;

    if (isApplyingSetup || tried != readChosenDevice (saved.get()).getName())
        noteOpenFailure (tried, error);

    // A failed open leaves no device: the rules would only try the same one again.
    listWithoutDevice = getDeviceList();
}

String StyledAudioDeviceSelector::getDeviceTriedByRules (const AudioDeviceManager::AudioDeviceSetup& before,
                                                         const String& driverBefore) const
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return {};

    const auto names = type->getDeviceNames (false);

    if (deviceManager.getCurrentAudioDeviceType() == driverBefore && names.contains (before.outputDeviceName))
        return before.outputDeviceName;

    // Without a listed device the rules take the driver's default one.
    const auto index = type->getDefaultDeviceIndex (false);
    return isPositiveAndBelow (index, names.size()) ? names[index] : names[0];
}

void StyledAudioDeviceSelector::noteOpenFailure (const String& device, const String& reason)
{
    // A device slow to answer is opened once it has: no box for it.
    if (reason == AlsaDevice::notAnsweredMessage)
        return;

    if (! openFailure.has_value())
        openFailure = OpenFailure { device, reason };
}

void StyledAudioDeviceSelector::setChoiceOpening (const String& device)
{
    choiceOpening = device;

    if (watch != nullptr)
        watch->setPlayerChoiceOpening (device.isNotEmpty());
}

void StyledAudioDeviceSelector::noteLateOpenFailure()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (choiceOpening.isEmpty() || (device != nullptr && isStillOpening (*device)))
        return;

    const auto chosen = choiceOpening;
    setChoiceOpening ({});
    const auto before = std::exchange (playedBeforeChoice, std::nullopt);
    const auto reason = device != nullptr ? getLateOpenFailure (*device) : String();

    if (reason.isEmpty())
        return;

    // As for a choice that failed at once: back to what played before.
    const auto reopened = before.has_value() && owner.openSetup (playerOpen, *before).isEmpty();

    if (! openFailure.has_value())
        openFailure = OpenFailure { chosen, reason, ! reopened };
}

void StyledAudioDeviceSelector::showOpenFailure()
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device != nullptr)
        listWithoutDevice.reset();

    if (! openFailure.has_value())
        return;

    const auto failure = *openFailure;
    openFailure.reset();
    showDeviceError (describeOpenFailure (failure.device, failure.reason, device != nullptr && ! failure.late ? device->getName() : String()));
}

String StyledAudioDeviceSelector::describeOpenFailure (const String& failedDevice, const String& reason, const String& openDevice)
{
    auto text = failedDevice.isNotEmpty() ? "The audio device \"" + failedDevice + "\" could not be opened."
                                          : String ("The audio device could not be opened.");

    // All the ALSA driver says of a device it cannot reach: it found no channels to open.
    if (reason.trim() == "no channels")
        text << "\nThe driver found no channels on it: the device behind it may be missing, or in use by another program.\n\n";
    else
        text << "\n" << reason.trim() << "\n\n";

    if (openDevice.isEmpty())
        text << "No audio device is open: choose another device or driver.";
    else if (openDevice == failedDevice)
        text << "\"" << openDevice << "\" is open again.";
    else
        text << "Using \"" << openDevice << "\" instead.";

    return text;
}

void StyledAudioDeviceSelector::showDeviceError (const String& text)
{
    if (text.isEmpty())
        return;

    // The page may not be on the screen yet (its first refresh runs as it is built): the box opens
    // once the message that shows the page is done, centred on it.
    MessageManager::callAsync ([safe = SafePointer<StyledAudioDeviceSelector> (this), text]
    {
        if (safe != nullptr)
            safe->openMessageBox (text);
    });
}

void StyledAudioDeviceSelector::openMessageBox (const String& text)
{
    // The framework of this version has no scoped message box: owning the window does the same
    // (a later error replaces, and so closes, an earlier box; the selector's end closes it).
    messageBox = std::make_unique<AlertWindow> ("Error when trying to open audio device!", text, MessageBoxIconType::WarningIcon, this);
    messageBox->addButton ("OK", 1, KeyPress (KeyPress::returnKey), KeyPress (KeyPress::escapeKey));
    messageBox->enterModalState (true, ModalCallbackFunction::create ([safe = SafePointer<StyledAudioDeviceSelector> (this),
                                                                       box = messageBox.get()] (int)
    {
        if (safe != nullptr && safe->messageBox.get() == box)
            MessageManager::callAsync ([safe, box]
            {
                if (safe != nullptr && safe->messageBox.get() == box)
                {
                    safe->messageBox = nullptr;
                    safe->returnKeyboardFocus();
                }
            });
    }), false);
}

void StyledAudioDeviceSelector::returnKeyboardFocus()
{
    // The box took the focus: the page it covered gets it back, so Escape closes the page again.
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (parent->getWantsKeyboardFocus())
        {
            if (parent->isShowing())
                parent->grabKeyboardFocus();

            return;
        }
    }
}
} // namespace juce::gravlok_standalone
