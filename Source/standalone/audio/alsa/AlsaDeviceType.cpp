#include "standalone/audio/alsa/AlsaDeviceType.h"

#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/threads/BoundedCall.h"

#include <mutex>
#include <optional>

namespace juce::gravlok_standalone
{
namespace
{
void silentErrorHandler (const char*, int, const char*, int, const char*, ...) {}

String hintText (const void* hint, const char* field)
{
    auto* text = snd_device_name_get_hint (hint, field);
    const auto result = String::fromUTF8 (text);
    ::free (text);
    return result;
}
} // namespace

/** What the read's thread needs: the read, and whom to answer (message thread; none once gone),
    and the first answer, for the first scan. */
struct AlsaDeviceType::Shared
{
    std::function<Hints()> read;
    AlsaDeviceType* owner = nullptr;

    WaitableEvent firstRead { true };
    std::mutex mutex;
    std::optional<Hints> first;
};

bool AlsaDeviceType::Listed::operator== (const Listed& other) const
{
    return name == other.name && id == other.id && isInput == other.isInput && isOutput == other.isOutput;
}

AlsaDeviceType::AlsaDeviceType (std::function<Hints()> readHints, int boundMs)
    : AudioIODeviceType ("ALSA"), shared (std::make_shared<Shared>()), properties (std::make_shared<AlsaProperties>())
{
    shared->read = std::move (readHints);
    shared->owner = this;

    // ALSA prints every failed open of a listed device to stderr.
    snd_lib_error_set_handler (&silentErrorHandler);

    // A device is listed without channels until it answers: told, the device rules try again.
    properties->setLateReadListener ([this] { callDeviceChangeListeners(); });

    // Asked at once, so that the first lists have the names the soonest.
    startReading();
    startTimer (boundMs);
}

// ALSA's configuration is left as it is: freeing it would unload the plug-ins that a device left
// to a stuck thread may still be inside, and ALSA keeps it reachable, so it is no leak.
AlsaDeviceType::~AlsaDeviceType()
{
    shared->owner = nullptr;
    properties->setLateReadListener (nullptr);
    snd_lib_error_set_handler (nullptr);
}

AlsaDeviceType::Listed AlsaDeviceType::fromHint (const String& id, const String& description, const String& ioid)
{
    if (id.isEmpty() || id.startsWith ("default:") || id.startsWith ("sysdefault:") || id.startsWith ("plughw:") || id == "null")
        return {};

    // dmix advertises capture and dsnoop playback, which fail to open that way.
    const auto name = description.isNotEmpty() ? description.replace ("\n", "; ") : id;
    return { name, id, ioid != "Output" && ! id.startsWith ("dmix"), ioid != "Input" && ! id.startsWith ("dsnoop") };
}

AlsaDeviceType::Hints AlsaDeviceType::readAlsaHints()
{
    Hints listed;
    void** hints = nullptr;

    if (snd_device_name_hint (-1, "pcm", &hints) == 0)
    {
        for (auto** hint = hints; *hint != nullptr; ++hint)
            if (auto device = fromHint (hintText (*hint, "NAME"), hintText (*hint, "DESC"), hintText (*hint, "IOID")); device.isInput || device.isOutput)
                listed.push_back (std::move (device));

        snd_device_name_free_hint (hints);
    }

    return listed;
}

void AlsaDeviceType::scanForDevices()
{
    // ALSA's names are read anew for each scan, as they open no device: a device plugged in, or
    // named in the configuration, after the start is listed too. A scan while a read is out asks
    // for one more after it, which reads the configuration as it is now.
    if (reading)
        readAgain = true;
    else
        startReading();

    // Only the first waits, and a while at most: a saved device is found by the name it was
    // listed by, which a list without ALSA's names would give otherwise.
    if (! std::exchange (scanned, true) && shared->firstRead.wait (firstReadWaitMs))
    {
        const std::lock_guard guard (shared->mutex);
        lastHints = shared->first.value_or (Hints {});
        namesRead = true;
    }

    makeLists();
}

void AlsaDeviceType::timerCallback()
{
    stopTimer();

    // A configuration this slow is not waited for: what is missing now is missing.
    if (! isListComplete())
    {
        boundPassed = true;
        callDeviceChangeListeners();
    }
}

void AlsaDeviceType::startReading()
{
    reading = true;

    BoundedCall::inBackground ([running = shared]
    {
        auto hints = running->read();

        {
            const std::lock_guard guard (running->mutex);

            if (! running->first.has_value())
                running->first = hints;
        }

        running->firstRead.signal();

        MessageManager::callAsync ([running, hints = std::move (hints)]() mutable
        {
            if (running->owner != nullptr)
                running->owner->answered (std::move (hints));
        });
    });
}

void AlsaDeviceType::answered (Hints hints)
{
    reading = false;

    if (std::exchange (readAgain, false))
        startReading();

    // The first names complete the list: a device still missing from it is told as missing now,
    // even where the list stays as it was.
    const auto completes = ! isListComplete();
    namesRead = true;

    if (hints == lastHints && ! completes)
        return;

    lastHints = std::move (hints);
    makeLists();
    callDeviceChangeListeners();
}

void AlsaDeviceType::makeLists()
{
    for (auto* list : { &inputNames, &outputNames, &inputIds, &outputIds })
        list->clear();

    // Each listed device's properties are read in the background from here on: a device chosen
    // later opens at once, where one not read yet would wait for its read.
    for (const auto& device : lastHints)
    {
        add (device);
        properties->read (device.isInput ? device.id : String(), device.isOutput ? device.id : String());
    }

    if (! outputIds.contains ("default"))
        addIfItOpens ("default", "Default ALSA Output", "Default ALSA Input");

    if (! outputIds.contains ("pulse"))
        addIfItOpens ("pulse", "Pulseaudio output", "Pulseaudio input");

    moveToFront ("pulse");
    moveToFront ("default");
    inputNames.appendNumbersToDuplicates (false, true);
    outputNames.appendNumbersToDuplicates (false, true);
}

void AlsaDeviceType::add (const Listed& device)
{
    if (device.isInput)
    {
        inputNames.add (device.name);
        inputIds.add (device.id);
    }

    if (device.isOutput)
    {
        outputNames.add (device.name);
        outputIds.add (device.id);
    }
}

void AlsaDeviceType::addIfItOpens (const String& id, const String& outputName, const String& inputName)
{
    // A device that has not answered yet is listed all the same: its answer, told, lists it anew.
    const auto known = properties->read (id, id);

    const auto opens = [&known] (const AlsaPcm::Properties& stream)
    {
        return ! known.answered || (stream.maxChannels > 0 && ! stream.sampleRates.isEmpty());
    };

    if (opens (known.input))
        add ({ inputName, id, true, false });

    if (opens (known.output))
        add ({ outputName, id, false, true });
}

void AlsaDeviceType::moveToFront (const String& id)
{
    for (auto [ids, names] : { std::pair (&inputIds, &inputNames), std::pair (&outputIds, &outputNames) })
    {
        const auto index = ids->indexOf (id);
        ids->move (index, 0);
        names->move (index, 0);
    }
}

StringArray AlsaDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int AlsaDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    return jmax (0, (forInput ? inputIds : outputIds).indexOf ("default"));
}

int AlsaDeviceType::getIndexOfDevice (AudioIODevice* device, bool asInput) const
{
    if (auto* alsa = dynamic_cast<AlsaDevice*> (device))
        return asInput ? inputIds.indexOf (alsa->getInputId()) : outputIds.indexOf (alsa->getOutputId());

    return -1;
}

AudioIODevice* AlsaDeviceType::createDevice (const String& outputDeviceName, const String& inputDeviceName)
{
    const auto inputIndex = inputNames.indexOf (inputDeviceName);
    const auto outputIndex = outputNames.indexOf (outputDeviceName);

    if (inputIndex < 0 && outputIndex < 0)
        return nullptr;

    return new AlsaDevice (outputIndex >= 0 ? outputDeviceName : inputDeviceName, getTypeName(),
                           inputIds[inputIndex], outputIds[outputIndex], properties, inputIndex >= 0 ? inputDeviceName : String());
}
} // namespace juce::gravlok_standalone
