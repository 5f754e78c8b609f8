/*
 * Tells whether a device is still opening or why it failed late, and turns a driver's list and a
 * device's state into the next step for a chosen device. Questions about one device go to the ALSA
 * code, then to JACK's. The step itself depends on three flags alone; the overload taking a driver
 * gathers them first.
 */
#include "standalone/audio/devices/DeviceOpening.h"

#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/alsa/AlsaDeviceType.h"
#include "standalone/audio/devices/JackDeviceType.h"

namespace juce::gravlok_standalone
{
bool isStillOpening (AudioIODevice& device)
{
    return AlsaDevice::isStillOpening (device) || JackDeviceType::isStillOpening (device);
}

String getLateOpenFailure (AudioIODevice& device)
{
    if (auto failure = AlsaDevice::getOpenFailure (device); failure.isNotEmpty())
        return failure;

    return JackDeviceType::getOpenFailure (device);
}

bool listsAnyDevice (const AudioIODeviceType& type)
{
    return ! type.getDeviceNames (false).isEmpty() || ! type.getDeviceNames (true).isEmpty();
}

String pickDefaultDeviceName (const StringArray& names, int defaultIndex)
{
    if (names.isEmpty())
        return {};

    // With three names, index 2 gives the last, while -1 or 3 falls back to names[0].
    return isPositiveAndBelow (defaultIndex, names.size()) ? names[defaultIndex] : names[0];
}

ChosenDeviceStep decideChosenDeviceStep (bool listComplete, bool listed, bool opening) noexcept
{
    // For an unlisted device the opening flag is not looked at.
    if (! listed)
        return listComplete ? ChosenDeviceStep::standIn : ChosenDeviceStep::wait;

    return opening ? ChosenDeviceStep::wait : ChosenDeviceStep::open;
}

ChosenDeviceStep decideChosenDeviceStep (AudioIODeviceType& type, const AudioDeviceManager::AudioDeviceSetup& chosen)
{
    const auto* alsa = dynamic_cast<AlsaDeviceType*> (&type);
    const auto listComplete = alsa == nullptr || alsa->isListComplete();
    const auto lists = [&type] (const String& name, bool asInput)
    {
        // An empty name passes, so an output-only setup is judged by its output alone.
        return name.isEmpty() || type.getDeviceNames (asInput).contains (name);
    };

    // Two empty names would both pass above; this makes them count as unlisted.
    const auto listed = lists (chosen.outputDeviceName, false) && lists (chosen.inputDeviceName, true)
                     && (chosen.outputDeviceName.isNotEmpty() || chosen.inputDeviceName.isNotEmpty());

    // An ALSA device whose properties have not come refuses to open (AlsaDevice::notAnsweredMessage).
    const std::unique_ptr<AudioIODevice> device (listed ? type.createDevice (chosen.outputDeviceName, chosen.inputDeviceName) : nullptr);
    // A null device counts as not opening, so a listed one still gives open.
    return decideChosenDeviceStep (listComplete, listed, device != nullptr && isStillOpening (*device));
}
} // namespace juce::gravlok_standalone
