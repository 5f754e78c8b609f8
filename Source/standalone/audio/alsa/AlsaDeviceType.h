#pragma once

#include "standalone/audio/alsa/AlsaProperties.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <vector>

namespace juce::gravlok_standalone
{
/** The ALSA driver: the devices ALSA names (as `aplay -L` lists them, "default" first), each
    played by an AlsaDevice, whose I/O never blocks. The names are the framework's ALSA driver's,
    so a saved setup names the same device. ALSA's names are read on a thread of their own, one
    read at a time (a slow configuration holds no one else): a scan lists the last names read and
    asks for new ones, whose answer, when it changes the list, is told to the listeners; only
    the first scan waits for the first names, and a bounded while. Until the first names come
    (or the bound passed) the list is not complete, and its completion is told too. Message
    thread. */
class AlsaDeviceType : public AudioIODeviceType,
                       private Timer
{
public:
    /** One listed device: its name and its ALSA id. */
    struct Listed
    {
        String name, id;
        bool isInput = false, isOutput = false;

        bool operator== (const Listed& other) const;
    };

    using Hints = std::vector<Listed>;

    /** How long the list waits for ALSA's first names before it counts as complete without them. */
    static constexpr int listBoundMs = 10000;

    /** readHints runs on the read's thread and may block for as long as ALSA does; boundMs is how
        long the list waits for its first names. */
    explicit AlsaDeviceType (std::function<Hints()> readHints = readAlsaHints, int boundMs = listBoundMs);
    ~AlsaDeviceType() override;

    /** The devices ALSA's hints name, as fromHint lists them. */
    static Hints readAlsaHints();

    /** How long the first scan waits for ALSA's first names; later scans never wait. */
    static constexpr int firstReadWaitMs = 1000;

    void scanForDevices() override;
    StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    AudioIODevice* createDevice (const String& outputDeviceName, const String& inputDeviceName) override;

    /** The listing made of ALSA's hints (id, description, direction): "default", "sysdefault",
        "plughw" and "null" entries left out, "dmix" never an input and "dsnoop" never an output,
        a description's lines joined by "; ". */
    static Listed fromHint (const String& id, const String& description, const String& ioid);

    /** Whether the list holds ALSA's names: read once, or not come within the bound. A device
        missing from a list that is not complete may still be listed. */
    bool isListComplete() const noexcept { return namesRead || boundPassed; }

private:
    struct Shared;

    void timerCallback() override;
    void startReading();
    void answered (Hints hints);
    void makeLists();
    void add (const Listed& device);
    void addIfItOpens (const String& id, const String& outputName, const String& inputName);
    void moveToFront (const String& id);

    std::shared_ptr<Shared> shared;
    bool reading = false, readAgain = false, scanned = false, namesRead = false, boundPassed = false;
    Hints lastHints;
    StringArray inputNames, outputNames, inputIds, outputIds;
    std::shared_ptr<AlsaProperties> properties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlsaDeviceType)
};
} // namespace juce::gravlok_standalone
