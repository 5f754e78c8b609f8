#pragma once

#include "standalone/audio/devices/DeviceDecision.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::gravlok_standalone
{
/** The one changer of the standalone program's device (its driver and the device manager's
    setup): everyone else proposes, naming who, and decideDeviceProposal says whether the change
    is made. Applied at once, on the calling thread, as the framework does (the program's drivers
    open their devices on threads of their own). A refused proposal changes nothing, and one
    with a reason is logged. Message thread. */
class DeviceOwner
{
public:
    explicit DeviceOwner (AudioDeviceManager& deviceManager);

    /** The device manager, to read. */
    AudioDeviceManager& getManager() const noexcept { return deviceManager; }

    /** Whether the proposal would be applied now. */
    DeviceDecision decide (const DeviceProposal& proposal) const;

    /** Opens the setup (an open, a stand-in or a lost device's reopen): the device manager's error,
        or an empty text, also when refused. */
    String openSetup (DeviceProposal proposal, const AudioDeviceManager::AudioDeviceSetup& setup,
                      bool treatAsChosenDevice = true);

    /** Closes the device, keeping its setup. */
    void closeDevice (const DeviceProposal& proposal);

    /** Closes the device and opens the one of the setup again (where there is a setup). */
    void reopenLastDevice (const DeviceProposal& proposal);

    /** Switches the driver (no change where it is the current one or not available) without the
        framework's pause: its switch sleeps 1.5 s on the calling thread while a device is open,
        so the device is closed first (the program's drivers close without waiting). */
    void switchDriver (const DeviceProposal& proposal, const String& typeName);

    /** The device manager's first open, as AudioDeviceManager::initialise: its error, or an empty text. */
    String openFirstDevice (const DeviceProposal& proposal, int numInputChannels, int numOutputChannels,
                       const XmlElement* savedState, bool selectDefaultDeviceOnFailure,
                       const String& preferredDefaultDeviceName, const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);

private:
    bool allows (const DeviceProposal& proposal) const;

    AudioDeviceManager& deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceOwner)
};
} // namespace juce::gravlok_standalone
