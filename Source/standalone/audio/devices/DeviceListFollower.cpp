#include "standalone/audio/devices/DeviceListFollower.h"

#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/threads/BoundedCall.h"
#include "standalone/audio/devices/DeviceOpening.h"

namespace juce::gravlok_standalone
{
namespace
{
/** Soon after the start, so the program says at once what it plays instead. */
constexpr int firstCheckMs = 200;
constexpr int collectIntervalMs = 100;

bool isOpenAs (AudioDeviceManager& deviceManager, const ChosenDevice& device)
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    return deviceManager.getCurrentAudioDevice() != nullptr && deviceManager.getCurrentAudioDeviceType() == device.type
        && setup.outputDeviceName == device.output && setup.inputDeviceName == device.input;
}

/** The rates a listed device offers as known now: an output, or an input where output is empty. */
Array<double> ratesOf (AudioIODeviceType& type, const String& output, const String& input)
{
    const std::unique_ptr<AudioIODevice> device (type.createDevice (output, input));
    return device != nullptr ? device->getAvailableSampleRates() : Array<double>();
}

/** The framework's first choice of an ALSA device made again once devices have answered (it asked
    them while none had; the rules choose JACK's ports on the server's first answer): the default
    output first, else the first that offers a rate, with the first input that shares one. Whether
    it opened. It plays at the rate and period of the player's choice, where there is one. */
bool openStandIn (DeviceOwner& owner, const DeviceProposal& proposal, const AudioDeviceManager::AudioDeviceSetup* chosen = nullptr)
{
    auto& deviceManager = owner.getManager();
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr || type->getTypeName() != "ALSA" || deviceManager.getCurrentAudioDevice() != nullptr
        || ! owner.decide (proposal).applies)
        return false;

    auto outputs = type->getDeviceNames (false), inputs = type->getDeviceNames (true);
    outputs.move (type->getDefaultDeviceIndex (false), 0);
    inputs.move (type->getDefaultDeviceIndex (true), 0);
    auto setup = deviceManager.getAudioDeviceSetup();

    if (chosen != nullptr)
    {
        setup.sampleRate = chosen->sampleRate;
        setup.bufferSize = chosen->bufferSize;
    }

    for (const auto& output : outputs)
    {
        const auto rates = ratesOf (*type, output, {});

        if (rates.isEmpty())
            continue;

        setup.outputDeviceName = output;
        setup.inputDeviceName = type->hasSeparateInputsAndOutputs() ? String() : output;

        for (const auto& input : inputs)
        {
            if (! setup.inputDeviceName.isEmpty())
                break;

            auto shared = ratesOf (*type, {}, input);
            shared.removeValuesNotIn (rates);

            if (! shared.isEmpty())
                setup.inputDeviceName = input;
        }

        return owner.openSetup (proposal, setup, false).isEmpty();
    }

    return false;
}

StringArray listOf (AudioIODeviceType& type)
{
    auto names = type.getDeviceNames (false);
    names.add ("|");
    names.addArray (type.getDeviceNames (true));
    return names;
}
} // namespace

DeviceListFollower::DeviceListFollower (DeviceOwner& ownerToUse, PropertySet* settingsToUse, DeviceWatch& deviceWatch,
                                        int inputs, int outputs)
    : owner (ownerToUse), deviceManager (ownerToUse.getManager()), settings (settingsToUse), watch (deviceWatch), maxInputs (inputs), maxOutputs (outputs)
{
    startTimer (firstCheckMs);
}

DeviceListFollower::~DeviceListFollower()
{
    for (auto* type : followedTypes)
        type->removeListener (this);

    cancelProbe();
}

void DeviceListFollower::setProbe (std::function<bool (AudioIODevice&, const AudioDeviceManager::AudioDeviceSetup&, const std::atomic<bool>&)> newProbe)
{
    listen = std::move (newProbe);
}

AudioIODeviceType* DeviceListFollower::findType (const String& name) const
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}

std::unique_ptr<XmlElement> DeviceListFollower::readChoice() const
{
    const auto driver = findRulesDriver (deviceManager, settings);
    auto choice = pendingChoice != nullptr ? std::make_unique<XmlElement> (*pendingChoice) : readDriverSetup (settings, driver);
    const auto type = readChosenDevice (choice.get()).type;

    // A device of another driver than the one the player chose (or the rules, without a choice)
    // is not followed: going back to it would switch the driver against them, and the rules would
    // switch it back.
    if (findType (type) == nullptr || (driver.isNotEmpty() && driver != type))
        return nullptr;

    return choice;
}

void DeviceListFollower::choose (const XmlElement* choice)
{
    pendingChoice = choice != nullptr ? std::make_unique<XmlElement> (*choice) : deviceManager.createStateXml();

    if (pendingChoice == nullptr)
    {
        pendingChoice = std::make_unique<XmlElement> ("DEVICESETUP");
        pendingChoice->setAttribute ("deviceType", deviceManager.getCurrentAudioDeviceType());
    }

    samplesAtChoice = watch.getActivity().samples.load();
    cancelProbe();
    chosenOpening = false;
    choiceWatch.startTimer (collectIntervalMs);
    saveChoiceOncePlayed();
}

void DeviceListFollower::saveChoiceOncePlayed()
{
    const auto chosen = readChosenDevice (pendingChoice.get());
    auto* device = deviceManager.getCurrentAudioDevice();

    // A driver chosen without a device: the first of its devices that plays.
    const auto isChosen = chosen.isEmpty() ? deviceManager.getCurrentAudioDeviceType() == chosen.type
                                           : isOpenAs (deviceManager, chosen);

    if (pendingChoice == nullptr || device == nullptr || ! isChosen || isStillOpening (*device)
        || ! watch.getActivity().isPlaying() || watch.getActivity().samples.load() == samplesAtChoice)
        return;

    keepChosenDevice (deviceManager, settings);
    pendingChoice = nullptr;
    choiceWatch.stopTimer();
}

void DeviceListFollower::timerCallback()
{
    if (probe != nullptr)
        collectProbe();
    else
        check();
}

void DeviceListFollower::check()
{
    startTimer (checkIntervalMs);

    // A device lost while it played is the watch's to take back.
    if (watch.isDeviceGone())
    {
        cancelProbe();
        setStatus ({});
        return;
    }

    const auto saved = readChoice();
    const auto chosen = readChosenDevice (saved.get());

    if (chosen.isEmpty())
    {
        // A device heard once is looked at again a moment later, not a check later: a JACK server
        // started meanwhile would take a device not kept yet at the next refresh of the page.
        if (keepHeardDevice())
            startTimer (collectIntervalMs);

        followList();

        // A driver picked without a device of it yet says why it is silent, while another has devices.
        const auto situation = readDriverSituation (deviceManager, settings, false);
        setStatus (deviceManager.getCurrentAudioDevice() == nullptr ? describeSilentDriver (decideDriver (situation), situation.listing)
                                                                     : String());
        return;
    }

    const auto told = wasListTold();
    const auto setup = readChosenSetup (*saved);

    if (isOpenAs (deviceManager, chosen))
    {
        cancelProbe();
        chosenOpening = chosenMissing = false;

        // Still opening: the strip says so until it plays.
        if (isChosenOpening (chosen))
            startTimer (collectIntervalMs);
    }
    else if (deviceManager.getCurrentAudioDevice() == nullptr && awaitsChosen (chosen, setup))
    {
        // Nothing plays in its place meanwhile: it is opened once its driver tells.
        cancelProbe();
        chosenOpening = true;
    }
    else if (told && deviceManager.getCurrentAudioDevice() == nullptr && maySwitch())
    {
        // The driver's word that a device answered (one slow to open, whose probe would give up
        // before it plays): with nothing playing, it is opened at once.
        cancelProbe();
        switchTo (chosen, setup);
    }
    else if (probe == nullptr && maySwitch())
    {
        startProbe (chosen, setup);
    }

    showStatus (chosen);
}

bool DeviceListFollower::keepHeardDevice()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto setup = deviceManager.getAudioDeviceSetup();
    const auto open = device != nullptr && ! isStillOpening (*device)
                          ? ChosenDevice { deviceManager.getCurrentAudioDeviceType(), setup.outputDeviceName, setup.inputDeviceName }
                          : ChosenDevice {};
    const auto samples = watch.getActivity().samples.load();
    const auto sameDevice = ! open.isEmpty() && open == std::exchange (heardDevice, open);
    const auto delivered = samples > std::exchange (heardSamples, samples);

    // The device the rules opened, heard, is what the player hears: a JACK server that appears
    // later does not take it away (JACK while a server runs is for a start with nothing kept).
    if (sameDevice && delivered && watch.getActivity().isPlaying())
    {
        keepChosenDevice (deviceManager, settings);
        return false;
    }

    return ! open.isEmpty() && watch.getActivity().isPlaying();
}

void DeviceListFollower::startListening()
{
    // Every driver: one answers without being waited for, maybe before it is the current one.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (! followedTypes.contains (type))
        {
            followedTypes.add (type);
            type->addListener (this);
        }
}

void DeviceListFollower::audioDeviceListChanged()
{
    listTold = true;

    // A chosen device waited for with nothing playing is looked at again at once, not a round later.
    if (chosenOpening && probe == nullptr && deviceManager.getCurrentAudioDevice() == nullptr)
        startTimer (collectIntervalMs);
}

bool DeviceListFollower::awaitsChosen (const ChosenDevice& chosen, const AudioDeviceManager::AudioDeviceSetup& setup) const
{
    auto* type = findType (chosen.type);
    return type != nullptr && decideChosenDeviceStep (*type, setup) == ChosenDeviceStep::wait;
}

bool DeviceListFollower::wasListTold()
{
    startListening();
    return std::exchange (listTold, false);
}

bool DeviceListFollower::isChosenOpening (const ChosenDevice& chosen)
{
    if (probe != nullptr && probe->device == chosen && probe->opening.load())
        chosenOpening = true;

    auto* current = deviceManager.getCurrentAudioDevice();
    return isOpenAs (deviceManager, chosen) ? isStillOpening (*current) : chosenOpening;
}

void DeviceListFollower::showStatus (const ChosenDevice& chosen)
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    const auto playing = deviceManager.getCurrentAudioDevice() != nullptr
                           ? ChosenDevice { deviceManager.getCurrentAudioDeviceType(), setup.outputDeviceName, setup.inputDeviceName }
                           : ChosenDevice {};
    const auto failed = isOpenAs (deviceManager, chosen) ? getLateOpenFailure (*deviceManager.getCurrentAudioDevice()) : String();
    const auto opening = isChosenOpening (chosen);
    auto text = describeMissingDevice (chosen, playing, opening, failed);

    // No JACK server is why a JACK device does not play; a card missing is named.
    if (chosen.type == "JACK" && playing.isEmpty() && ! opening && failed.isEmpty())
        if (auto silent = describeSilentDriver (chosen.type, readDriverSituation (deviceManager, settings, false).listing); silent.isNotEmpty())
            text = silent;

    chosenMissing = chosenMissing || (! opening && failed.isEmpty() && text.isNotEmpty());
    setStatus (text);
}

void DeviceListFollower::followList()
{
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr || deviceManager.getCurrentAudioDevice() != nullptr)
    {
        seenList.clear();
        return;
    }

    // Without a chosen device the rules choose again once a device comes or goes, not before: a
    // listed device that cannot open is not tried over and over.
    const auto told = wasListTold();
    type->scanForDevices();
    const auto list = listOf (*type);

    if (const auto previous = std::exchange (seenList, list); ! told && (previous.isEmpty() || previous == list))
        return;

    configureStandaloneAudioDevice (owner, settings, maxInputs, maxOutputs);

    // Without a chosen device, none is opening.
    auto standIn = propose (DeviceChange::openStandIn);
    standIn.playerChoiceOpening = false;

    if (openStandIn (owner, standIn))
        configureStandaloneAudioDevice (owner, settings, maxInputs, maxOutputs);

    deviceManager.sendChangeMessage();
}

void DeviceListFollower::startProbe (const ChosenDevice& chosen, const AudioDeviceManager::AudioDeviceSetup& setup)
{
    // A JACK device plays once its server lists the saved clients; the answer comes as a message,
    // and one question is out at a time.
    if (chosen.type == "JACK")
    {
        if (! std::exchange (askingJackServer, true))
            JackServerRead::getDefault().ask ([follower = WeakReference<DeviceListFollower> (this), chosen, setup] (const JackServerRead::Answer& answer)
            {
                if (follower != nullptr)
                    follower->jackServerAnswered (DeviceWatch::describeJackServer (answer), chosen, setup);
            });

        return;
    }

    auto* type = findType (chosen.type);

    // Not listed, or without the channels it played: not there yet, or its properties still coming.
    auto propertiesComing = false;
    std::shared_ptr<AudioIODevice> device = type != nullptr ? DeviceWatch::findDevice (*type, setup, &propertiesComing) : nullptr;

    if (device == nullptr)
    {
        chosenOpening = propertiesComing;
        return;
    }

    // Sharing a card's stream with what plays in its place, it cannot be heard beside it: it is
    // switched to, as when nothing plays.
    if (auto* current = deviceManager.getCurrentAudioDevice(); current != nullptr && AlsaDevice::sharesAStream (*device, *current))
    {
        switchTo (chosen, setup);
        return;
    }

    probe = std::make_shared<Probe>();
    probe->device = chosen;
    probe->setup = setup;

    BoundedCall::inBackground ([running = probe, device, setup, listener = listen]() mutable
    {
        running->plays = listener ? listener (*device, setup, running->cancelled)
                                  : DeviceWatch::playsAsSetUp (*device, setup, running->cancelled, &running->opening);
        device.reset();
        running->done = true;
    });

    startTimer (collectIntervalMs);
}

void DeviceListFollower::jackServerAnswered (const DeviceWatch::ProbeResult& result, const ChosenDevice& chosen,
                                             const AudioDeviceManager::AudioDeviceSetup& setup)
{
    askingJackServer = false;

    if (DeviceWatch::judgeProbe (result, setup, 0) != DeviceWatch::Event::serverAnswered
        || ! maySwitch() || isOpenAs (deviceManager, chosen))
        return;

    // Still the player's choice: another may have been made while the server was asked.
    if (readChosenDevice (readChoice().get()) == chosen)
        switchTo (chosen, setup);
}

void DeviceListFollower::collectProbe()
{
    if (! probe->done.load())
    {
        showStatus (probe->device);
        return;
    }

    const auto finished = std::exchange (probe, nullptr);
    chosenOpening = false;
    startTimer (checkIntervalMs);

    if (finished->plays.load() && maySwitch())
    {
        if (readChosenDevice (readChoice().get()) == finished->device)
            switchTo (finished->device, finished->setup);
    }
}

void DeviceListFollower::cancelProbe()
{
    if (auto cancelled = std::exchange (probe, nullptr))
        cancelled->cancelled = true;
}

void DeviceListFollower::switchTo (const ChosenDevice& chosen, const AudioDeviceManager::AudioDeviceSetup& setup)
{
    const auto typeBefore = deviceManager.getCurrentAudioDeviceType();
    const auto before = deviceManager.getAudioDeviceSetup();
    const auto wasOpen = deviceManager.getCurrentAudioDevice() != nullptr;

    owner.switchDriver (propose (DeviceChange::switchDriver), chosen.type);
    auto error = owner.openSetup (propose (DeviceChange::openSetup), setup);

    if (error.isEmpty())
        error = configureStandaloneAudioDevice (owner, settings, maxInputs, maxOutputs);

    if (isOpenAs (deviceManager, chosen))
    {
        if (std::exchange (chosenMissing, false))
            Logger::writeToLog (chosen.getName() + " is connected: playing through it.");
    }
    else
    {
        Logger::writeToLog (chosen.getName() + " did not open" + (error.isNotEmpty() ? ": " + error : String (".")));
        chosenOpening = error == AlsaDevice::notAnsweredMessage || awaitsChosen (chosen, setup);

        if (wasOpen)
        {
            owner.switchDriver (propose (DeviceChange::switchDriver), typeBefore);
            owner.openSetup (propose (DeviceChange::openSetup), before);
        }
        else if (openStandIn (owner, propose (DeviceChange::openStandIn), &setup))
        {
            // The chosen one is missing: another plays until it is there.
            configureStandaloneAudioDevice (owner, settings, maxInputs, maxOutputs);
        }
    }

    deviceManager.sendChangeMessage();
    showStatus (chosen);
}

DeviceProposal DeviceListFollower::propose (DeviceChange change) const
{
    DeviceProposal proposal { DeviceProposer::follower, change };
    proposal.watchHoldsLoss = watch.isDeviceGone();
    proposal.takeHoldsSwitch = holdsSwitch && holdsSwitch();
    proposal.playerChoiceOpening = chosenOpening;
    return proposal;
}

bool DeviceListFollower::maySwitch() const
{
    return owner.decide (propose (DeviceChange::switchDriver)).applies;
}

void DeviceListFollower::setStatus (const String& newStatus)
{
    if (status == newStatus)
        return;

    status = newStatus;

    if (status.isNotEmpty())
        Logger::writeToLog (status);

    if (onStatusChanged)
        onStatusChanged();
}
} // namespace juce::gravlok_standalone
