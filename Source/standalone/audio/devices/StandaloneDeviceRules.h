#pragma once

#include "standalone/audio/devices/DeviceOwner.h"
#include "standalone/audio/jack/JackServerRead.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace juce::gravlok_standalone
{
/** Settings keys of the device rules. */
inline constexpr const char* preferredDriverKey = "gravlokStandalonePreferredDriverType";
inline constexpr const char* lastInputKeyPrefix = "gravlokStandaloneLastInput_";
inline constexpr const char* audioSetupKey = "audioSetup";

/** Brings the live device setup into the program's shape: the driver decideDriver names (with the
    player's choice on it, where there is one; no saved choice is removed), valid devices, a
    standard buffer size, at most maxOutputChannels outputs and exactly one remembered input.
    Under JACK, where no device was chosen yet, the ports decide (chooseJackPorts); an open JACK
    device's channels are its connections, which a patchbay may change: those are kept. With
    nothing open, a saved device waited for (ChosenDeviceStep::wait) leaves it so. The ports are
    the JACK server's last answer (listPorts), never asked for here: the rules run again once the
    driver's list changes. Returns the first error the device manager reported, or an empty text.
    settings may be null. Proposed to the owner as the rules'. Message thread. */
String configureStandaloneAudioDevice (DeviceOwner& owner, PropertySet* settings,
                                       int maxInputChannels, int maxOutputChannels,
                                       const std::function<std::vector<JackPort>()>& listPorts = getLastJackPorts);

/** The settings key of a driver's own device setup: a driver changed keeps the other's choice. */
String makeDriverSetupKey (const String& driverName);

/** The setup the player last chose and heard on the driver: under its own key, else the latest
    choice (audioSetupKey, all an older file holds) where that names the driver; null otherwise. */
std::unique_ptr<XmlElement> readDriverSetup (PropertySet* settings, const String& driverName);

/** Writes the device manager's state as the player's choice: the latest one, and its driver's. */
void writeChosenSetup (PropertySet& settings, const XmlElement& state);

/** What the choice of a driver looks at. */
struct DriverSituation
{
    String pickedDriver;    // picked in SETTINGS' driver box; empty when none was
    String savedDriver;     // the driver of the device the player last chose that played; empty when none
    StringArray available;  // the program's drivers
    StringArray listing;    // those listing a device now
};

/** The driver to open: the one picked where the program has it, whether or not it lists a device
    now (its server may come); else the saved device's, which a server appearing does not beat;
    else JACK while it lists a device, else ALSA while it does; empty otherwise. */
String decideDriver (const DriverSituation& situation);

/** The situation as the drivers' last lists tell it (each asked for its list first when scan is
    set). settings may be null. */
DriverSituation readDriverSituation (AudioDeviceManager& deviceManager, PropertySet* settings, bool scan);

/** Why nothing plays on a driver that lists no device ("No JACK server is running: start one, or
    choose ALSA in SETTINGS."), naming a driver that lists one; empty where it lists one. */
String describeSilentDriver (const String& driver, const StringArray& listing);

/** Switches to the driver (DeviceOwner::switchDriver), and opens the setup the player last chose
    on it (readDriverSetup), if any, both as the proposer's. Whether one was. Message thread. */
bool switchToDriverChoice (DeviceOwner& owner, DeviceProposer proposer, PropertySet* settings, const String& typeName);

/** The JACK client of the program, whose ports are never an input. */
inline constexpr const char* ownJackClient = "GRAVLOK";

/** Devices and channels on a JACK server: a client's output ports are its input channels and its
    input ports its output channels, numbered in the server's order, MIDI ports included. */
struct JackChoice
{
    String inputClient;
    int inputChannel = -1;   // -1: no port to listen to
    String outputClient;
    BigInteger outputChannels;
};

/** The first choice: the input is the first physical audio capture port, else the first audio
    source that is neither a monitor nor the program's own; the outputs are the first two physical
    audio playback ports of one client ("playback" ones before others, such as a virtual
    source's inputs). Never a MIDI port. */
JackChoice chooseJackPorts (const std::vector<JackPort>& ports);

/** The input channel of a client chosen without a channel: its first physical audio source, else
    its first that is not a monitor, else its first audio one; -1 when it has none. */
int chooseJackInputChannel (const std::vector<JackPort>& ports, const String& client);

/** The channels of a client that are MIDI ports, which the framework counts as audio channels. */
BigInteger findJackMidiChannels (const std::vector<JackPort>& ports, const String& client, bool inputChannels);

/** The driver the rules bring the device to (decideDriver), as the drivers' last lists tell (none
    is asked again). settings may be null. */
String findRulesDriver (AudioDeviceManager& deviceManager, PropertySet* settings);

/** The least buffer size a first start gives the device: soundServerBufferSize through a sound
    server's ALSA plug-in (PulseAudio's or PipeWire's), whose device falls behind real time with
    smaller ones; else 0. */
int findFirstStartBufferSize (AudioIODevice& device);

inline constexpr int soundServerBufferSize = 512;

/** On a first start (no setup saved yet), after the device rules: a device opened with a smaller
    buffer than findFirstStartBufferSize gets that size, when it offers it. Returns the device
    manager's error, or an empty text. Message thread. */
String growFirstStartBuffer (DeviceOwner& owner);

/** The standard sizes (16 .. 8192, powers of two) among the offered ones, ascending. */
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

/** Writes into the device manager's saved state (chosen) the rate, buffer size and channels the
    device of type playedType last played with, when that is the device the state names: a JACK
    device's channels are its connections, which PipeWire's JACK makes only after the open that
    the manager's record was taken at. */
void describePlayedDevice (XmlElement& chosen, const String& playedType, const AudioDeviceManager::AudioDeviceSetup& played);

/** "gravlokStandaloneLastInput_" + hex of the 64-bit hash of "driver|device". */
String makeLastInputKey (const String& driverName, const String& deviceName);

/** The key of the current driver and device; empty without settings. */
String makeLastInputKey (AudioDeviceManager& deviceManager, PropertySet* settings);

void rememberInputChannel (AudioDeviceManager& deviceManager, PropertySet* settings, const String& channelName);
String getRememberedInputChannel (AudioDeviceManager& deviceManager, PropertySet* settings);

//==============================================================================
/** The device a setup names: its driver and its output and input devices. */
struct ChosenDevice
{
    String type, output, input;

    bool isEmpty() const noexcept            { return type.isEmpty() || (output.isEmpty() && input.isEmpty()); }
    String getName() const                   { return output.isNotEmpty() ? output : input; }
    bool operator== (const ChosenDevice& other) const { return type == other.type && output == other.output && input == other.input; }
    bool operator!= (const ChosenDevice& other) const { return ! operator== (other); }
};

/** The device a device manager's saved state names; empty without one. */
ChosenDevice readChosenDevice (const XmlElement* state);

/** The setup a device manager's saved state holds, read as the framework reads it. */
AudioDeviceManager::AudioDeviceSetup readChosenSetup (const XmlElement& state);

/** Whether a quit keeps the saved state rather than writing the current one: the saved state
    names a device, and another one plays in its place. The player's own choice is written
    when made (keepChosenDevice). */
bool keepsSavedState (const XmlElement* saved, const XmlElement& current);

/** Writes the device manager's state as the player's choice. */
void keepChosenDevice (AudioDeviceManager& deviceManager, PropertySet* settings);

/** The status while the chosen device does not play: "X is not connected: playing through Y" (or
    that there is nothing to play through), naming the side of X that is missing when the other
    plays; "X is opening..." while it opens (or its properties are still being read); "X did not
    open: why" once its open failed late (failure, the device's word); empty when the chosen device
    plays or none is chosen. */
String describeMissingDevice (const ChosenDevice& chosen, const ChosenDevice& playing, bool opening, const String& failure = {});

/** The line under the device boxes after a choice took the other box along, because the device in
    it did not play: "A does not play: the input moved to B too.", or that that side is off now
    (moved to nothing). side is "input" or "output". */
String describeMovedDevice (const String& side, const String& from, const String& to);
} // namespace juce::gravlok_standalone
