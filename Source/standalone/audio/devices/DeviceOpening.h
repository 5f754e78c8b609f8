#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::gravlok_standalone
{
/** Whether the device is still being made or opened by its driver's thread (ALSA's or JACK's):
    one that plays once it has, not one that failed. Message thread. */
bool isStillOpening (AudioIODevice& device);

/** Why the device did not open, where its open answered after it returned (ALSA's, JACK's); empty while
    it opens, plays, or failed as it was asked to open. Message thread. */
String getLateOpenFailure (AudioIODevice& device);

/** Whether the driver lists a device, input or output. */
bool listsAnyDevice (const AudioIODeviceType& type);

/** The default of the names, by the driver's index of it: the first where the index names none. */
String pickDefaultDeviceName (const StringArray& names, int defaultIndex);

/** What is done about a chosen device that does not play. */
enum class ChosenDeviceStep
{
    open,       // listed and answered: opened, another playing in its place only where that fails
    wait,       // it may still be listed, or is listed and still opening: nothing else plays meanwhile
    standIn     // missing from a complete list: another plays in its place
};

/** The step for a device listed or not, still opening or not, by a driver whose list is complete
    or not: one missing from a list that is not complete may still be listed. */
ChosenDeviceStep decideChosenDeviceStep (bool listComplete, bool listed, bool opening) noexcept;

/** The step for the chosen setup's devices on their driver as it is now (only ALSA's list is
    ever incomplete: AlsaDeviceType::isListComplete). Message thread. */
ChosenDeviceStep decideChosenDeviceStep (AudioIODeviceType& type, const AudioDeviceManager::AudioDeviceSetup& chosen);
} // namespace juce::gravlok_standalone
