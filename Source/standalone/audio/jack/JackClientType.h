#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace juce::gravlok_standalone
{
/** Makes the program's JACK devices (JackClientDevice) for JackDeviceType, which lists them and
    runs every call that may wait on the server off the message thread; this lists nothing. A
    device is made on such a thread: it opens a libjack client. Its listeners are told, on the
    message thread, when a device's active channels or block size changed. */
class JackClientType : public AudioIODeviceType
{
public:
    /** Its devices' clients are named clientName. */
    explicit JackClientType (const String& clientName);
    ~JackClientType() override;

    void scanForDevices() override {}
    StringArray getDeviceNames (bool) const override        { return {}; }
    int getDefaultDeviceIndex (bool) const override         { return 0; }
    int getIndexOfDevice (AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override       { return true; }

    /** Blocks for as long as the server does; none when the client was made but neither named
        client has ports. */
    AudioIODevice* createDevice (const String& outputDeviceName, const String& inputDeviceName) override;

private:
    const String clientName;

    /** This, until it goes: a device left behind may tell of its changes later (message thread). */
    std::shared_ptr<JackClientType*> alive = std::make_shared<JackClientType*> (this);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackClientType)
};
} // namespace juce::gravlok_standalone
