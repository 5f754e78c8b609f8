#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::gravlok_standalone
{
/** The framework's JACK device type, whose devices outlive a server that went away. Told by the
    server that it is shutting down, the framework's device forgets its libjack client without
    closing it, so libjack keeps the device as the argument of that client's callbacks until it
    cleans the client up itself, on the next client opened. Such a device is therefore kept here
    rather than deleted, until the type goes. Everything else is the framework's. */
class JackDeviceType : public AudioIODeviceType,
                       private AudioIODeviceType::Listener
{
public:
    explicit JackDeviceType (std::unique_ptr<AudioIODeviceType> frameworkJackType);
    ~JackDeviceType() override;

    void scanForDevices() override;
    StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    AudioIODevice* createDevice (const String& outputDeviceName, const String& inputDeviceName) override;

    /** Devices kept because their server went away. */
    int getNumKeptDevices() const noexcept { return keptDevices.size(); }

private:
    class Device;

    void audioDeviceListChanged() override;
    void release (std::unique_ptr<AudioIODevice> device, bool lostServer);

    std::unique_ptr<AudioIODeviceType> type;
    OwnedArray<AudioIODevice> keptDevices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};
} // namespace juce::gravlok_standalone
