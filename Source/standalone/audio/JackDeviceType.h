#pragma once

#include "standalone/audio/JackServerRead.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace juce::gravlok_standalone
{
/** The framework's JACK device type, whose devices outlive a server that went away. Told by the
    server that it is shutting down, the framework's device forgets its libjack client without
    closing it, so libjack keeps the device as the argument of that client's callbacks until it
    cleans the client up itself, on the next client opened. Such a device is therefore kept here
    rather than deleted, until the type goes. A scan is a question to the server (JackServerRead):
    it returns at once, and its answer, whenever it comes, names the devices and tells the type's
    listeners when they changed. The making, opening and closing of a device are waited for only
    so long, off the message thread: a device whose server does not answer in time is set aside
    and never touched or deleted again; while a call set aside is still inside, the server is
    asked nothing more (no device is made or opened), so it holds one thread, not one a click.
    Everything else is the framework's. */
class JackDeviceType : public AudioIODeviceType,
                       private AudioIODeviceType::Listener,
                       private JackServerRead::Listener,
                       private AsyncUpdater
{
public:
    explicit JackDeviceType (std::unique_ptr<AudioIODeviceType> frameworkJackType,
                             JackServerRead& server = JackServerRead::getDefault());
    ~JackDeviceType() override;

    void scanForDevices() override;
    StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    AudioIODevice* createDevice (const String& outputDeviceName, const String& inputDeviceName) override;

    /** Devices kept because their server went away. */
    int getNumKeptDevices() const noexcept { return keptDevices.size(); }

    /** Devices left because their server did not answer in time. */
    int getNumSetAsideDevices() const noexcept { return numSetAsideDevices; }

private:
    class Device;

    void audioDeviceListChanged() override;
    void jackServerAnswered (const JackServerRead::Answer& answer) override;
    void handleAsyncUpdate() override;
    void release (std::unique_ptr<AudioIODevice> device, bool lostServer, bool setAside);

    std::unique_ptr<AudioIODeviceType> type;
    JackServerRead& server;
    StringArray inputNames, outputNames;

    /** Calls inside the framework's type or its devices; on the message thread, only ones set
        aside: while one is, the server does not answer, and nothing more is asked of it. */
    std::shared_ptr<std::atomic<int>> callsInside = std::make_shared<std::atomic<int>> (0);
    OwnedArray<AudioIODevice> keptDevices;
    int numSetAsideDevices = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};
} // namespace juce::gravlok_standalone
