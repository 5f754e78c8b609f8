#include "standalone/audio/devices/DeviceOwner.h"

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

    return deviceManager.initialise (numInputChannels, numOutputChannels, savedState, selectDefaultDeviceOnFailure,
                                     preferredDefaultDeviceName, preferredSetupOptions);
}
} // namespace juce::gravlok_standalone
