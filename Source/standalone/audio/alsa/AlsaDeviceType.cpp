#include "standalone/audio/alsa/AlsaDeviceType.h"

#include "standalone/audio/alsa/AlsaDevice.h"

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

AlsaDeviceType::AlsaDeviceType()
    : AudioIODeviceType ("ALSA"), properties (std::make_shared<AlsaProperties>())
{
    // ALSA prints every failed open of a listed device to stderr.
    snd_lib_error_set_handler (&silentErrorHandler);

    // A device is listed without channels until it answers: told, the device rules try again.
    properties->setLateReadListener ([this] { callDeviceChangeListeners(); });
}

// ALSA's configuration is left as it is: freeing it would unload the plug-ins that a device left
// to a stuck thread may still be inside, and ALSA keeps it reachable, so it is no leak.
AlsaDeviceType::~AlsaDeviceType()
{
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

void AlsaDeviceType::scanForDevices()
{
    // Listed anew each time, from ALSA's hints, which open no device: a device plugged in, or
    // named in the configuration, after the start is listed too.
    for (auto* list : { &inputNames, &outputNames, &inputIds, &outputIds })
        list->clear();

    void** hints = nullptr;

    if (snd_device_name_hint (-1, "pcm", &hints) == 0)
    {
        for (auto** hint = hints; *hint != nullptr; ++hint)
            add (fromHint (hintText (*hint, "NAME"), hintText (*hint, "DESC"), hintText (*hint, "IOID")));

        snd_device_name_free_hint (hints);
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
