#include "standalone/audio/devices/DeviceOwner.h"

#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/devices/DeviceOpening.h"

#include <optional>

namespace juce::gravlok_standalone
{
namespace
{
bool offersType (AudioDeviceManager& deviceManager, const String& name)
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return true;

    return false;
}

/** The driver's default pair, named, on the driver a first open without a saved setup takes (the
    current one when it lists a device, else the first that does). The framework's own default
    tries pairs by their rates, and a default device whose rates are not read yet loses to any
    card that has answered: the first start would play through another card. */
std::optional<AudioDeviceManager::AudioDeviceSetup> nameDefaultDevices (AudioDeviceManager& deviceManager,
                                                                        const AudioDeviceManager::AudioDeviceSetup* options)
{
    auto setup = options != nullptr ? *options : AudioDeviceManager::AudioDeviceSetup();

    if (setup.outputDeviceName.isNotEmpty() || setup.inputDeviceName.isNotEmpty())
        return std::nullopt;

    const auto& types = deviceManager.getAvailableDeviceTypes();
    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr || type->getTypeName() != deviceManager.getCurrentAudioDeviceType() || ! listsAnyDevice (*type))
    {
        const auto found = std::find_if (types.begin(), types.end(), [] (auto* t) { return listsAnyDevice (*t); });
        type = found != types.end() ? *found : nullptr;
    }

    if (type == nullptr)
        return std::nullopt;

    setup.outputDeviceName = pickDefaultDeviceName (type->getDeviceNames (false), type->getDefaultDeviceIndex (false));
    setup.inputDeviceName = pickDefaultDeviceName (type->getDeviceNames (true), type->getDefaultDeviceIndex (true));
    return setup;
}
} // namespace

DeviceOwner::DeviceOwner (AudioDeviceManager& manager)
    : deviceManager (manager)
{
}

DeviceDecision DeviceOwner::decide (const DeviceProposal& proposal) const
{
    return decideDeviceProposal (proposal);
}

bool DeviceOwner::allows (const DeviceProposal& proposal) const
{
    const auto decision = decide (proposal);

    if (! decision.applies && decision.reason.isNotEmpty())
        Logger::writeToLog ("The audio device stays as it is: " + decision.reason + ".");

    return decision.applies;
}

String DeviceOwner::openSetup (DeviceProposal proposal, const AudioDeviceManager::AudioDeviceSetup& setup, bool treatAsChosenDevice)
{
    jassert (proposal.change == DeviceChange::openSetup || proposal.change == DeviceChange::openStandIn
             || proposal.change == DeviceChange::reopenLost);

    proposal.setupIsOpen = deviceManager.getCurrentAudioDevice() != nullptr && setup == deviceManager.getAudioDeviceSetup();
    return allows (proposal) ? deviceManager.setAudioDeviceSetup (setup, treatAsChosenDevice) : String();
}

void DeviceOwner::closeDevice (const DeviceProposal& proposal)
{
    jassert (proposal.change == DeviceChange::close);

    if (allows (proposal))
        deviceManager.closeAudioDevice();
}

void DeviceOwner::reopenLastDevice (const DeviceProposal& proposal)
{
    jassert (proposal.change == DeviceChange::reopenLast);

    if (! allows (proposal))
        return;

    deviceManager.closeAudioDevice();
    deviceManager.restartLastAudioDevice();
}

void DeviceOwner::switchDriver (const DeviceProposal& proposal, const String& typeName)
{
    jassert (proposal.change == DeviceChange::switchDriver);

    if (typeName == deviceManager.getCurrentAudioDeviceType() || ! offersType (deviceManager, typeName) || ! allows (proposal))
        return;

    deviceManager.closeAudioDevice();
    deviceManager.setCurrentAudioDeviceType (typeName, true);
}

String DeviceOwner::openFirstDevice (const DeviceProposal& proposal, int numInputChannels, int numOutputChannels,
                                     const XmlElement* savedState, bool selectDefaultDeviceOnFailure,
                                     const String& preferredDefaultDeviceName, const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    jassert (proposal.change == DeviceChange::openSetup);

    if (! allows (proposal))
        return {};

    const auto savesSetup = savedState != nullptr && savedState->hasTagName ("DEVICESETUP");

    // The default device first; one slow to answer is opened once it has (its driver tells), and
    // only one that cannot open leaves the framework to find a pair that does.
    if (! savesSetup && preferredDefaultDeviceName.isEmpty())
        if (const auto named = nameDefaultDevices (deviceManager, preferredSetupOptions))
            if (const auto error = deviceManager.initialise (numInputChannels, numOutputChannels, nullptr, selectDefaultDeviceOnFailure, {}, &*named);
                error.isEmpty() || error == AlsaDevice::notAnsweredMessage)
                return error;

    return deviceManager.initialise (numInputChannels, numOutputChannels, savedState, selectDefaultDeviceOnFailure,
                                     preferredDefaultDeviceName, preferredSetupOptions);
}
} // namespace juce::gravlok_standalone
