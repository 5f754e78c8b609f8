#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::gravlok_standalone
{
/** Settings keys of the device rules. */
inline constexpr const char* preferredDriverKey = "gravlokStandalonePreferredDriverType";
inline constexpr const char* lastInputKeyPrefix = "gravlokStandaloneLastInput_";
inline constexpr const char* audioSetupKey = "audioSetup";

/** Brings the live device setup into the program's shape: preferred driver, valid devices, a
    standard buffer size, at most maxOutputChannels outputs and exactly one remembered input.
    Returns the first error the device manager reported, or an empty text. settings may be
    null. Message thread. */
String configureStandaloneAudioDevice (AudioDeviceManager& deviceManager, PropertySet* settings,
                                       int maxInputChannels, int maxOutputChannels);

/** The low-latency driver to prefer when none is chosen: JACK while a server is running,
    else ALSA; empty when neither lists a device. */
String findLowLatencyDeviceTypeName (AudioDeviceManager& deviceManager);

/** The standard sizes (16 .. 2048, powers of two) among the offered ones, ascending. */
Array<int> getStandardBufferSizes (const Array<int>& availableSizes);

/** The buffer-size rule: keep a size the device runs at and offers, else the setup's size when
    standard and offered, else the setup's size when offered, else 128, else the smallest
    standard size, else the current or the setup's size. */
int chooseBufferSize (int currentSize, int setupSize, const Array<int>& availableSizes);

/** At most maxOutputs of the first numDeviceOutputs channels; the first ones when none is left. */
BigInteger chooseOutputChannels (const BigInteger& requested, int numDeviceOutputs, int maxOutputs);

/** The one input channel: the remembered one when the device lists it (rememberedIndex >= 0),
    else the single active one, else the setup's single one, else channel 0. */
int chooseInputChannel (int rememberedIndex, const BigInteger& active, const BigInteger& requested,
                        int numDeviceInputs);

/** "gravlokStandaloneLastInput_" + hex of the 64-bit hash of "driver|device". */
String makeLastInputKey (const String& driverName, const String& deviceName);

/** The key of the current driver and device; empty without settings. */
String makeLastInputKey (AudioDeviceManager& deviceManager, PropertySet* settings);

void rememberInputChannel (AudioDeviceManager& deviceManager, PropertySet* settings, const String& channelName);
String getRememberedInputChannel (AudioDeviceManager& deviceManager, PropertySet* settings);
} // namespace juce::gravlok_standalone
