#pragma once

#include "standalone/audio/jack/JackCalls.h"
#include "standalone/audio/jack/JackServerRead.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace juce::gravlok_standalone
{
/** The program's JACK driver: it lists the server's clients and makes devices that never hold
    the message thread. A scan is a question to the server (JackServerRead): it returns at once,
    and its answer, whenever it comes, names the devices and tells the type's listeners when they
    changed. The making, opening, closing and deleting of a device are requests too (JackCalls):
    they return at once, and a device plays once its open answered, prepared with the server's
    rate and block size, or says why it did not. A server that does not answer holds one thread,
    not one a click. The devices themselves are the driver's (JackClientType's in the program);
    one whose server went away may still be called back by libjack, so it is kept rather than
    deleted, until the type goes. */
class JackDeviceType : public AudioIODeviceType,
                       private AudioIODeviceType::Listener,
                       private JackServerRead::Listener,
                       private AsyncUpdater
{
public:
    explicit JackDeviceType (std::unique_ptr<AudioIODeviceType> driver,
                             JackServerRead& server = JackServerRead::getDefault());
    ~JackDeviceType() override;

    void scanForDevices() override;

    /** Asks the server as a scan does; onAnswer gets whether it answered (message thread). */
    void askServer (std::function<void (bool answered)> onAnswer);
    StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    AudioIODevice* createDevice (const String& outputDeviceName, const String& inputDeviceName) override;

    /** Devices kept because their server went away. */
    int getNumKeptDevices() const noexcept { return keptDevices.size(); }

    /** Whether the device is one of these whose making or opening has not answered yet: one that
        plays once it has, not one that failed. */
    static bool isStillOpening (AudioIODevice& device);

    /** Why the device's making or opening failed, once it answered; empty otherwise. */
    static String getOpenFailure (AudioIODevice& device);

    /** The name the server gave the device's client, once it was made (the program's own
        driver's devices); empty otherwise. */
    static String getClientName (AudioIODevice& device);

private:
    class Device;

    void audioDeviceListChanged() override;
    void jackServerAnswered (const JackServerRead::Answer& answer) override;
    void handleAsyncUpdate() override;

    std::unique_ptr<AudioIODeviceType> type;
    JackServerRead& server;
    StringArray inputNames, outputNames;

    /** Every call into the driver and its devices that may wait on the server. */
    JackCalls calls;
    OwnedArray<AudioIODevice> keptDevices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};
} // namespace juce::gravlok_standalone
