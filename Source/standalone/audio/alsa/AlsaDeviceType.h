#pragma once

#include "standalone/audio/alsa/AlsaProperties.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::gravlok_standalone
{
/** The ALSA driver: the devices ALSA names (as `aplay -L` lists them, "default" first), each
    played by an AlsaDevice, whose I/O never blocks. The names are the framework's ALSA driver's,
    so a saved setup names the same device. */
class AlsaDeviceType : public AudioIODeviceType
{
public:
    AlsaDeviceType();
    ~AlsaDeviceType() override;

    void scanForDevices() override;
    StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    AudioIODevice* createDevice (const String& outputDeviceName, const String& inputDeviceName) override;

    /** One listed device: its name and its ALSA id. */
    struct Listed
    {
        String name, id;
        bool isInput = false, isOutput = false;
    };

    /** The listing made of ALSA's hints (id, description, direction): "default", "sysdefault",
        "plughw" and "null" entries left out, "dmix" never an input and "dsnoop" never an output,
        a description's lines joined by "; ". */
    static Listed fromHint (const String& id, const String& description, const String& ioid);

private:
    void add (const Listed& device);
    void addIfItOpens (const String& id, const String& outputName, const String& inputName);
    void moveToFront (const String& id);

    StringArray inputNames, outputNames, inputIds, outputIds;
    std::shared_ptr<AlsaProperties> properties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaDeviceType)
};
} // namespace juce::gravlok_standalone
