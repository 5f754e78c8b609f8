/*
 * Chooses which audio driver, devices, channels and block size a standalone program plays with,
 * stores those choices in its settings, and words the messages about them.
 * configureStandaloneAudioDevice is the main path: it settles the driver and devices first, then
 * picks a block size and channels for the device that is open, and reopens only when the result
 * differs from what runs. Opens and driver switches go through the DeviceOwner, while the current
 * state is read back from its AudioDeviceManager, so values read before an open may be stale after
 * it. The choose and decide functions work on plain values alone and can be followed without a
 * device. Choices are stored as XML once per driver and once as the latest, and the remembered
 * input channel has a key of its own for each driver and device.
 */
#include "standalone/audio/devices/StandaloneDeviceRules.h"

#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/devices/DeviceOpening.h"

#include <optional>

namespace juce::gravlok_standalone
{
namespace
{
// Kept in ascending order: getStandardBufferSizes preserves it, and chooseBufferSize relies on
// that to take the smallest size as the first.
constexpr int standardBufferSizes[] = { 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 };
constexpr int preferredBufferSize = 128;
constexpr DeviceProposal rulesOpen { DeviceProposer::rules, DeviceChange::openSetup };

bool isStandardSize (int size)
{
    return std::find (std::begin (standardBufferSizes), std::end (standardBufferSizes), size) != std::end (standardBufferSizes);
}

BigInteger singleBit (int index)
{
    BigInteger bits;
    bits.setBit (index);
    return bits;
}

// An empty set fails on the count, so its highest bit of -1 is never mistaken for a channel. Bit 3
// alone passes for a count of 4 but not for a count of 3.
bool hasOneChannelBelow (const BigInteger& bits, int count)
{
    return bits.countNumberOfSetBits() == 1 && bits.getHighestBit() < count;
}

// Gives -1 both when nothing is remembered and when the remembered name is not among the device's
// channels. The channel is kept by name, so it is still found when its index has changed.
int rememberedChannelIndex (AudioDeviceManager& deviceManager, PropertySet* settings, const StringArray& channelNames)
{
    const auto remembered = getRememberedInputChannel (deviceManager, settings);
    return remembered.isEmpty() ? -1 : channelNames.indexOf (remembered);
}

/** "A", or "B with the input A" for two devices. */
String describeDevicePair (const ChosenDevice& device)
{
    if (device.input.isEmpty() || device.input == device.output)
        return device.output;

    return device.output.isEmpty() ? device.input : device.output + " with the input " + device.input;
}

bool isJack (AudioDeviceManager& deviceManager)
{
    return deviceManager.getCurrentAudioDeviceType() == "JACK";
}

bool isMonitor (const JackPort& port)
{
    return port.getShortName().startsWith ("monitor");
}

/** The channel a port stands for: its place among its client's ports of its direction. */
int channelIndex (const std::vector<JackPort>& ports, const JackPort& port)
{
    auto index = 0;

    for (const auto& other : ports)
    {
        // Compares addresses, not contents: the port has to be an element of this very vector. A
        // copy of one would run through the loop and give -1.
        if (&other == &port)
            return index;

        // Audio and MIDI ports are counted alike. For a client with the inputs midi_in, playback_1
        // and playback_2, in that order, playback_2 is channel 2.
        if (other.isOutput == port.isOutput && other.getClientName() == port.getClientName())
            ++index;
    }

    return -1;
}

const JackPort* findFirstPort (const std::vector<JackPort>& ports, const std::function<bool (const JackPort&)>& fits)
{
    // The result points into the vector, so it is valid only while the vector lives and is not
    // changed.
    const auto found = std::find_if (ports.begin(), ports.end(), fits);
    return found != ports.end() ? &*found : nullptr;
}

/** Whether the device manager holds a JACK device that was chosen and applied: a first start has
    none, and a remembered client that is gone no longer counts. */
bool hasChosenJackDevice (AudioDeviceManager& deviceManager, const StringArray& inputNames, const StringArray& outputNames)
{
    const auto state = deviceManager.createStateXml();

    if (state == nullptr || state->getStringAttribute ("deviceType") != "JACK")
        return false;

    // With an input name saved, that name alone decides; the output is looked at only when there
    // is none.
    const auto input = state->getStringAttribute ("audioInputDeviceName");
    return input.isNotEmpty() ? inputNames.contains (input)
                              : outputNames.contains (state->getStringAttribute ("audioOutputDeviceName"));
}

/** Steps 1 to 3: the driver and valid devices; under JACK without a chosen device, the ports'
    first choice. Returns an error text, or nothing; applied holds the setup the device reopened
    with, ports the JACK server's ports under JACK. */
String selectDriverAndDevices (DeviceOwner& owner, PropertySet* settings,
                               const std::function<std::vector<JackPort>()>& listPorts,
                               std::vector<JackPort>& ports, std::optional<AudioDeviceManager::AudioDeviceSetup>& applied)
{
    auto& deviceManager = owner.getManager();
    // Scans the drivers first, as the fallback in decideDriver depends on which of them list a
    // device.
    const auto target = decideDriver (readDriverSituation (deviceManager, settings, true));

    // The device a switch opens is the driver's default, not a choice, unless the player chose one on it.
    const auto switched = target.isNotEmpty() && deviceManager.getCurrentAudioDeviceType() != target
                       && ! switchToDriverChoice (owner, DeviceProposer::rules, settings, target);

    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return {};

    // Under JackDeviceType a scan only puts a question to the server and returns, so the names
    // read next may still be those of an earlier answer.
    type->scanForDevices();
    const auto outputNames = type->getDeviceNames (false);
    const auto separate = type->hasSeparateInputsAndOutputs();
    const auto inputNames = separate ? type->getDeviceNames (true) : outputNames;

    auto setup = deviceManager.getAudioDeviceSetup();

    // With nothing open, the framework's rate and period are those it fell back on for a device
    // that had not answered: the player's are the saved ones.
    if (const auto saved = deviceManager.getCurrentAudioDevice() == nullptr ? readDriverSetup (settings, type->getTypeName()) : nullptr)
    {
        const auto chosen = readChosenSetup (*saved);

        // The list follower opens a saved device that may still be listed, or is still opening,
        // once its driver tells: a default opened meanwhile would play in its place.
        if (decideChosenDeviceStep (*type, chosen) == ChosenDeviceStep::wait)
            return {};

        // Only the rate and block size come from the saved setup here; the device names stay those
        // of the manager and are checked against the lists below.
        setup.sampleRate = chosen.sampleRate;
        setup.bufferSize = chosen.bufferSize;
    }

    // Taken after the saved rate and block size are filled in, so those two alone do not count as
    // a change and cause no open.
    const auto original = setup;
    auto defaultOutput = pickDefaultDeviceName (outputNames, type->getDefaultDeviceIndex (false));
    auto defaultInput = pickDefaultDeviceName (inputNames, type->getDefaultDeviceIndex (true));
    auto fresh = false;

    // The framework's JACK default is the first client, which may be a sink with its monitors first.
    if (isJack (deviceManager))
    {
        ports = listPorts();
        const auto choice = chooseJackPorts (ports);

        // Only clients the driver lists: its scan and this one may see the server at other times.
        if ((choice.inputClient.isEmpty() || inputNames.contains (choice.inputClient))
            && (choice.outputClient.isEmpty() || outputNames.contains (choice.outputClient)) && ! ports.empty())
        {
            // May be empty when no port suits as a source, and then replaces the driver's default:
            // no input is better than a monitor. An empty output choice, by contrast, leaves the
            // driver's default in place.
            defaultInput = choice.inputClient;

            if (choice.outputClient.isNotEmpty())
                defaultOutput = choice.outputClient;

            // The ports' choice replaces the whole setup only if nobody chose before: either the
            // switch found no saved setup for this driver, or no chosen JACK client is still
            // listed. A remembered input channel counts as a choice too and rules it out.
            fresh = (switched || ! hasChosenJackDevice (deviceManager, inputNames, outputNames))
                 && getRememberedInputChannel (deviceManager, settings).isEmpty();
        }

        if (fresh)
        {
            setup.outputDeviceName = defaultOutput;
            setup.inputDeviceName = defaultInput;
            setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
            // With the default flags off, these bits are what is asked for. A choice without an
            // input channel asks for none.
            setup.inputChannels = choice.inputChannel >= 0 ? singleBit (choice.inputChannel) : BigInteger();

            if (! choice.outputChannels.isZero())
                setup.outputChannels = choice.outputChannels;
        }
    }

    // A device that is no longer listed is replaced by the default, just as an empty name is.
    if (setup.outputDeviceName.isEmpty() || ! outputNames.contains (setup.outputDeviceName))
        setup.outputDeviceName = defaultOutput;

    // A driver without separate inputs and outputs has one device for both, so both names must
    // agree.
    if (! separate)
        setup.inputDeviceName = setup.outputDeviceName;
    else if (! fresh && (setup.inputDeviceName.isEmpty() || ! inputNames.contains (setup.inputDeviceName)))
        setup.inputDeviceName = defaultInput;

    // A fresh choice is opened even if it equals the current setup, so that it gets applied as a
    // choice.
    if (setup == original && ! fresh)
        return {};

    // Set only when an open is asked for here. The caller takes an empty value to mean that the
    // device was left as it was chosen, and then respects its JACK connections.
    applied = setup;
    return owner.openSetup (rulesOpen, setup);
}

/** The input channel when nothing open holds it: the remembered one; under JACK else the client's
    best port (none when it has no audio source); else as chooseInputChannel. */
int chooseOpeningInputChannel (AudioDeviceManager& deviceManager, PropertySet* settings, AudioIODevice& device,
                               const AudioDeviceManager::AudioDeviceSetup& setup, const std::vector<JackPort>& ports)
{
    const auto names = device.getInputChannelNames();
    const auto remembered = rememberedChannelIndex (deviceManager, settings, names);

    // A remembered channel that the device still has wins under JACK as well; chooseInputChannel
    // returns it before looking at anything else.
    if (remembered >= 0 || ! isJack (deviceManager))
        return chooseInputChannel (remembered, device.getActiveInputChannels(), setup.inputChannels, names.size());

    // May give -1, which the caller turns into a setup without input channels.
    return chooseJackInputChannel (ports, setup.inputDeviceName);
}
} // namespace

//==============================================================================
String configureStandaloneAudioDevice (DeviceOwner& owner, PropertySet* settings,
                                       int /*maxInputChannels*/, int maxOutputChannels,
                                       const std::function<std::vector<JackPort>()>& listPorts)
{
    auto& deviceManager = owner.getManager();
    std::vector<JackPort> ports;
    std::optional<AudioDeviceManager::AudioDeviceSetup> applied;

    if (auto error = selectDriverAndDevices (owner, settings, listPorts, ports, applied); error.isNotEmpty())
        return error;

    auto* device = deviceManager.getCurrentAudioDevice();

    // No device is not an error here: nothing may be listed, or a saved device may still be
    // awaited.
    if (device == nullptr)
        return {};

    // A JACK device reports the channels connected so far, and PipeWire's JACK connects after the
    // open returns: after an open of the rules' own, the channels asked for are the ones that count.
    const auto currentSetup = [&]
    {
        auto current = deviceManager.getAudioDeviceSetup();

        if (applied.has_value() && isJack (deviceManager))
        {
            current.inputChannels = applied->inputChannels;
            current.outputChannels = applied->outputChannels;
        }

        return current;
    };

    // Kept apart from the setup before the block size is touched. The comparison further down then
    // sees a new block size as a change even when the channels stay the same.
    auto setup = currentSetup();
    const auto running = setup;
    const auto bufferSize = chooseBufferSize (device->getCurrentBufferSizeSamples(), setup.bufferSize,
                                              device->getAvailableBufferSizes());

    // A new block size goes with the channels below in one open: a device slow to open is not
    // opened twice, the first open wasted.
    if (bufferSize != setup.bufferSize)
    {
        setup.bufferSize = bufferSize;
        // Also marks the setup as the rules' own, so a JACK device does not leave by the early
        // return below and the new block size reaches the open.
        applied = setup;
    }

    const auto inputNames = device->getInputChannelNames();
    const auto remembered = rememberedChannelIndex (deviceManager, settings, inputNames);

    // A JACK device reports its connections as its channels: with the device left open as it was
    // chosen, a port connected or disconnected elsewhere is the player's patch and stays.
    if (isJack (deviceManager) && ! applied.has_value() && ! setup.useDefaultInputChannels && ! setup.useDefaultOutputChannels)
    {
        // A patch with exactly one connected input says which channel is meant, but it is stored
        // only if no remembered channel is found on this device.
        if (const auto active = device->getActiveInputChannels(); remembered < 0 && hasOneChannelBelow (active, inputNames.size()))
            rememberInputChannel (deviceManager, settings, inputNames[active.getHighestBit()]);

        return {};
    }

    // Default channels are the lowest ones, asked for: a JACK device reports only those connected so far.
    const auto original = setup;
    // Default channels are passed as an empty request, which becomes the lowest ones: with 8
    // outputs and a maximum of 2, channels 0 and 1. The lower limit of 1 keeps at least one output
    // on a device that has outputs.
    setup.outputChannels = chooseOutputChannels (setup.useDefaultOutputChannels ? BigInteger() : setup.outputChannels,
                                                 device->getOutputChannelNames().size(), jmax (1, maxOutputChannels));
    setup.useDefaultOutputChannels = false;
    setup.useDefaultInputChannels = false;
    // Cleared so that no input is open unless a channel is found next. The search is given the
    // untouched copy, as it still needs the channels requested before.
    setup.inputChannels.clear();

    if (const auto channel = chooseOpeningInputChannel (deviceManager, settings, *device, original, ports);
        isPositiveAndBelow (channel, inputNames.size()))
    {
        setup.inputChannels = singleBit (channel);
        // The key is built from the manager's current setup, so this has to run while the device
        // the channel belongs to is the current one.
        rememberInputChannel (deviceManager, settings, inputNames[channel]);
    }

    // Covers the block size, the channels and the default flags at once; an unchanged setup spares
    // the device a reopening.
    if (setup == running)
        return {};

    if (auto error = owner.openSetup (rulesOpen, setup); error.isNotEmpty())
        return error;

    // The driver may have refused the request: fall back to the remembered channel once more. Not
    // JACK's: what it has not connected yet, or no longer, is its business.
    device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr || setup.inputChannels.isZero() || isJack (deviceManager))
        return {};

    // Read again from the device now open, as the open may have replaced the one the earlier names
    // came from.
    const auto finalNames = device->getInputChannelNames();

    if (finalNames.isEmpty() || hasOneChannelBelow (device->getActiveInputChannels(), finalNames.size()))
        return {};

    // Starts from what the manager holds after the open, not from the request that was not met in
    // full.
    setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    // A remembered name the device does not have gives -1, which becomes channel 0. That index is
    // valid, as the list was found not to be empty above.
    const auto channel = jmax (0, rememberedChannelIndex (deviceManager, settings, finalNames));
    setup.inputChannels = singleBit (channel);
    rememberInputChannel (deviceManager, settings, finalNames[channel]);
    return owner.openSetup (rulesOpen, setup);
}

// Switches the driver, then asks for the setup last saved for it. True means that such a setup was
// found and asked for; false leaves whatever the switch itself opened, which the rules then treat
// as a default and not as a choice.
bool switchToDriverChoice (DeviceOwner& owner, DeviceProposer proposer, PropertySet* settings, const String& typeName)
{
    owner.switchDriver ({ proposer, DeviceChange::switchDriver }, typeName);
    const auto saved = readDriverSetup (settings, typeName);

    // The switch may not have taken effect, and a setup saved for this driver must not be opened
    // on another one.
    if (saved == nullptr || owner.getManager().getCurrentAudioDeviceType() != typeName)
        return false;

    owner.openSetup ({ proposer, DeviceChange::openSetup }, readChosenSetup (*saved));
    return true;
}

String makeDriverSetupKey (const String& driverName)
{
    return String (audioSetupKey) + "_" + driverName;
}

std::unique_ptr<XmlElement> readDriverSetup (PropertySet* settings, const String& driverName)
{
    // An empty name has to stop here: readChosenDevice gives an empty type for a missing state,
    // and the two would match below.
    if (settings == nullptr || driverName.isEmpty())
        return {};

    // The stored type is checked against the name, so a missing or mismatched entry falls through
    // to the latest setup, which counts only if it belongs to this driver.
    if (auto own = settings->getXmlValue (makeDriverSetupKey (driverName)); readChosenDevice (own.get()).type == driverName)
        return own;

    auto latest = settings->getXmlValue (audioSetupKey);
    return readChosenDevice (latest.get()).type == driverName ? std::move (latest) : nullptr;
}

void writeChosenSetup (PropertySet& settings, const XmlElement& state)
{
    // An older file holds its choice under the latest key alone: it becomes its driver's first.
    if (const auto latest = settings.getXmlValue (audioSetupKey))
        if (const auto driver = readChosenDevice (latest.get()).type; driver.isNotEmpty() && ! settings.containsKey (makeDriverSetupKey (driver)))
            settings.setValue (makeDriverSetupKey (driver), latest.get());

    // Must come after the step above, which still needs the previous latest setup: written first,
    // the older driver's choice would be lost.
    settings.setValue (audioSetupKey, &state);

    if (const auto driver = readChosenDevice (&state).type; driver.isNotEmpty())
        settings.setValue (makeDriverSetupKey (driver), &state);
}

// A picked or saved driver needs only to be available, even if it lists no device; the fallbacks
// must list one. With ALSA saved, both drivers available and only JACK listing devices, the answer
// is still ALSA. An empty answer means that the current driver stays.
String decideDriver (const DriverSituation& situation)
{
    for (const auto& chosen : { situation.pickedDriver, situation.savedDriver })
        if (chosen.isNotEmpty() && situation.available.contains (chosen))
            return chosen;

    for (const auto* name : { "JACK", "ALSA" })
        if (situation.available.contains (name) && situation.listing.contains (name))
            return name;

    return {};
}

// Without the scan, the listing rests on what earlier scans found. Missing settings leave both
// driver names empty, so only the fallbacks in decideDriver remain.
DriverSituation readDriverSituation (AudioDeviceManager& deviceManager, PropertySet* settings, bool scan)
{
    DriverSituation situation;

    if (settings != nullptr)
    {
        situation.pickedDriver = settings->getValue (preferredDriverKey);
        situation.savedDriver = readChosenDevice (settings->getXmlValue (audioSetupKey).get()).type;
    }

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (scan)
            type->scanForDevices();

        situation.available.add (type->getTypeName());

        if (listsAnyDevice (*type))
            situation.listing.add (type->getTypeName());
    }

    return situation;
}

// Empty when the driver lists a device or none is named. For JACK with only ALSA listing devices
// it reads "No JACK server is running: start one, or choose ALSA in SETTINGS."
String describeSilentDriver (const String& driver, const StringArray& listing)
{
    if (driver.isEmpty() || listing.contains (driver))
        return {};

    const auto jack = driver == "JACK";
    const auto what = jack ? String ("No JACK server is running: start one") : "No " + driver + " device is there: connect one";
    const auto other = listing.isEmpty() ? String() : listing[0];
    return what + (other.isNotEmpty() ? ", or choose " + other + " in SETTINGS." : String ("."));
}

// Gives the driver the rules would pick from the lists as they stand, without scanning or
// switching.
String findRulesDriver (AudioDeviceManager& deviceManager, PropertySet* settings)
{
    return decideDriver (readDriverSituation (deviceManager, settings, false));
}

// 0 stands for no minimum: growFirstStartBuffer then leaves the device alone, since no current
// size is below it.
int findFirstStartBufferSize (AudioIODevice& device)
{
    auto* alsa = dynamic_cast<AlsaDevice*> (&device);
    return alsa != nullptr && alsa->goesThroughSoundServer() ? soundServerBufferSize : 0;
}

String growFirstStartBuffer (DeviceOwner& owner)
{
    auto& deviceManager = owner.getManager();
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return {};

    const auto least = findFirstStartBufferSize (*device);

    // The block size is only ever raised, and only to a size the device offers.
    if (device->getCurrentBufferSizeSamples() >= least || ! device->getAvailableBufferSizes().contains (least))
        return {};

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.bufferSize = least;
    return owner.openSetup (rulesOpen, setup);
}

Array<int> getStandardBufferSizes (const Array<int>& availableSizes)
{
    Array<int> sizes;

    for (auto size : standardBufferSizes)
        if (availableSizes.contains (size))
            sizes.add (size);

    return sizes;
}

// Prefers what already runs, then what the setup asks for, so a working device is not reopened for
// its size. Only if neither is offered does it take 128, or else the smallest standard size: 64,
// 128 and 256 on offer give 128, while 256 and 512 give 256.
int chooseBufferSize (int currentSize, int setupSize, const Array<int>& availableSizes)
{
    if (currentSize > 0 && availableSizes.contains (currentSize))
        return currentSize;

    if (isStandardSize (setupSize) && availableSizes.contains (setupSize))
        return setupSize;

    if (setupSize > 0 && availableSizes.contains (setupSize))
        return setupSize;

    const auto standard = getStandardBufferSizes (availableSizes);

    if (standard.contains (preferredBufferSize))
        return preferredBufferSize;

    if (! standard.isEmpty())
        return standard.getFirst();

    // With no standard size on offer, a known size is handed back although the device does not
    // list it. The caller reopens only if it differs from the setup's.
    return currentSize > 0 ? currentSize : setupSize;
}

BigInteger chooseOutputChannels (const BigInteger& requested, int numDeviceOutputs, int maxOutputs)
{
    BigInteger bits;

    if (numDeviceOutputs < 1)
        return bits;

    bits = requested;
    // Clears the bits beyond the device's outputs. For bits 0 and 9 on 8 outputs, 9 + 1 - 8 gives
    // 2 bits to clear from bit 8, which leaves bit 0. The highest bit of an empty set is -1, so
    // the length is kept from going negative.
    bits.setRange (numDeviceOutputs, jmax (0, bits.getHighestBit() + 1 - numDeviceOutputs), false);

    // Reached by an empty request and by one that lay wholly outside the device; both get the
    // lowest channels.
    if (bits.isZero())
        bits.setRange (0, jmin (maxOutputs, numDeviceOutputs), true);

    // Too many channels lose the highest first: 0, 1, 4 and 5 with a maximum of 2 become 0 and 1.
    while (bits.countNumberOfSetBits() > maxOutputs)
        bits.clearBit (bits.getHighestBit());

    return bits;
}

// Goes from the surest hint to the weakest: the remembered channel, a single active one, then a
// single requested one. With channels 0 and 1 active and only 1 requested, the answer is 1; if the
// request is ambiguous too, it is 0.
int chooseInputChannel (int rememberedIndex, const BigInteger& active, const BigInteger& requested, int numDeviceInputs)
{
    if (isPositiveAndBelow (rememberedIndex, numDeviceInputs))
        return rememberedIndex;

    if (hasOneChannelBelow (active, numDeviceInputs))
        return active.getHighestBit();

    auto inRange = requested;
    inRange.setRange (numDeviceInputs, jmax (0, inRange.getHighestBit() + 1 - numDeviceInputs), false);

    if (inRange.countNumberOfSetBits() == 1)
        return inRange.getHighestBit();

    // Returned even for a device without inputs, so the caller has to check it against the number
    // of channels.
    return 0;
}

// In JACK an output port is one that others read from, so the inputs are sought among the output
// ports and the outputs among the input ports. The program's own client is left out of the
// sources, so that it does not end up reading itself.
JackChoice chooseJackPorts (const std::vector<JackPort>& ports)
{
    JackChoice choice;
    const auto source = [] (const JackPort& port) { return port.isOutput && port.isAudio && ! isClientNamed (port.getClientName(), ownJackClient); };
    auto* input = findFirstPort (ports, [&] (const JackPort& port) { return source (port) && port.isPhysical; });

    // Without a physical source, another program's audio output will do, but not a monitor, which
    // carries what a sink plays.
    if (input == nullptr)
        input = findFirstPort (ports, [&] (const JackPort& port) { return source (port) && ! isMonitor (port); });

    if (input != nullptr)
    {
        choice.inputClient = input->getClientName();
        choice.inputChannel = channelIndex (ports, *input);
    }

    // Held in a variable because the wider test may replace it below, and the loop at the end must
    // use the same test that found the client.
    std::function<bool (const JackPort&)> playback = [] (const JackPort& port)
    {
        return ! port.isOutput && port.isAudio && port.isPhysical && port.getShortName().startsWith ("playback");
    };
    auto* output = findFirstPort (ports, playback);

    if (output == nullptr)
    {
        playback = [] (const JackPort& port) { return ! port.isOutput && port.isAudio && port.isPhysical; };
        output = findFirstPort (ports, playback);
    }

    if (output == nullptr)
        return choice;

    choice.outputClient = output->getClientName();

    // Takes the first two ports of that client that pass. The loop variable has to be a reference,
    // since channelIndex finds the port by its address.
    for (const auto& port : ports)
        if (choice.outputChannels.countNumberOfSetBits() < 2 && port.getClientName() == choice.outputClient && playback (port))
            choice.outputChannels.setBit (channelIndex (ports, port));

    return choice;
}

// Unlike chooseJackPorts, this stays with the client given and ends with its monitors: the tests
// go from physical ports to ports that are no monitors to any audio source. -1 means that the
// client has no audio source.
int chooseJackInputChannel (const std::vector<JackPort>& ports, const String& client)
{
    const auto source = [&] (const JackPort& port) { return port.isOutput && port.isAudio && port.getClientName() == client; };

    for (const auto& fits : { std::function<bool (const JackPort&)> ([&] (const JackPort& port) { return source (port) && port.isPhysical; }),
                              std::function<bool (const JackPort&)> ([&] (const JackPort& port) { return source (port) && ! isMonitor (port); }),
                              std::function<bool (const JackPort&)> (source) })
        if (auto* port = findFirstPort (ports, fits))
            return channelIndex (ports, *port);

    return -1;
}

// Marks the channels that carry MIDI, numbered as channelIndex numbers them. For the output ports
// capture_1, midi_capture and capture_2, in that order, the input channels have bit 1 set.
BigInteger findJackMidiChannels (const std::vector<JackPort>& ports, const String& client, bool inputChannels)
{
    BigInteger midi;
    auto index = 0;

    for (const auto& port : ports)
    {
        if (port.isOutput != inputChannels || port.getClientName() != client)
            continue;

        if (! port.isAudio)
            midi.setBit (index);

        // Advances for audio ports as well; counting MIDI ports alone would shift the bits away
        // from the device's channels.
        ++index;
    }

    return midi;
}

// Updates the saved choice only if the device that plays is the chosen one. The values of another
// device playing in its place must not overwrite the player's.
void describePlayedDevice (XmlElement& chosen, const String& playedType, const AudioDeviceManager::AudioDeviceSetup& played)
{
    if (chosen.getStringAttribute ("deviceType") != playedType
        || chosen.getStringAttribute ("audioOutputDeviceName") != played.outputDeviceName
        || chosen.getStringAttribute ("audioInputDeviceName") != played.inputDeviceName)
        return;

    chosen.setAttribute ("audioDeviceRate", played.sampleRate);
    chosen.setAttribute ("audioDeviceBufferSize", played.bufferSize);
    // Written in base 2 with channel 0 rightmost, as readChosenSetup parses it: channel 1 alone is
    // "10", channels 0 and 1 are "11".
    chosen.setAttribute ("audioDeviceInChans", played.inputChannels.toString (2));
    chosen.setAttribute ("audioDeviceOutChans", played.outputChannels.toString (2));
}

String makeLastInputKey (const String& driverName, const String& deviceName)
{
    // The hash turns any device name into a short key of plain characters. Channels stored earlier
    // are found only as long as the hashed text keeps this form.
    return lastInputKeyPrefix + String::toHexString ((driverName + "|" + deviceName).hashCode64());
}

String makeLastInputKey (AudioDeviceManager& deviceManager, PropertySet* settings)
{
    if (settings == nullptr)
        return {};

    const auto setup = deviceManager.getAudioDeviceSetup();
    auto deviceName = setup.inputDeviceName;

    // A setup without an input name still needs a key that tells devices apart, so the open
    // device's name serves, or the output's when nothing is open.
    if (deviceName.isEmpty())
        deviceName = deviceManager.getCurrentAudioDevice() != nullptr ? deviceManager.getCurrentAudioDevice()->getName()
                                                                      : setup.outputDeviceName;

    return makeLastInputKey (deviceManager.getCurrentAudioDeviceType(), deviceName);
}

void rememberInputChannel (AudioDeviceManager& deviceManager, PropertySet* settings, const String& channelName)
{
    if (settings != nullptr)
        settings->setValue (makeLastInputKey (deviceManager, settings), channelName);
}

String getRememberedInputChannel (AudioDeviceManager& deviceManager, PropertySet* settings)
{
    return settings != nullptr ? settings->getValue (makeLastInputKey (deviceManager, settings)) : String();
}

//==============================================================================
ChosenDevice readChosenDevice (const XmlElement* state)
{
    if (state == nullptr)
        return {};

    return { state->getStringAttribute ("deviceType"), state->getStringAttribute ("audioOutputDeviceName"),
             state->getStringAttribute ("audioInputDeviceName") };
}

// Missing attributes leave the rate and block size at the defaults of the setup type. Missing
// channels are read as "11", channels 0 and 1, and also set the default flag, so that later steps
// know nobody asked for them.
AudioDeviceManager::AudioDeviceSetup readChosenSetup (const XmlElement& state)
{
    AudioDeviceManager::AudioDeviceSetup setup;
    setup.inputDeviceName = state.getStringAttribute ("audioInputDeviceName");
    setup.outputDeviceName = state.getStringAttribute ("audioOutputDeviceName");
    setup.sampleRate = state.getDoubleAttribute ("audioDeviceRate", setup.sampleRate);
    setup.bufferSize = state.getIntAttribute ("audioDeviceBufferSize", setup.bufferSize);
    setup.inputChannels.parseString (state.getStringAttribute ("audioDeviceInChans", "11"), 2);
    setup.outputChannels.parseString (state.getStringAttribute ("audioDeviceOutChans", "11"), 2);
    setup.useDefaultInputChannels = ! state.hasAttribute ("audioDeviceInChans");
    setup.useDefaultOutputChannels = ! state.hasAttribute ("audioDeviceOutChans");
    return setup;
}

// Compares driver and device names only; a different rate, block size or channel does not count. A
// missing or empty saved choice is never worth keeping.
bool keepsSavedState (const XmlElement* saved, const XmlElement& current)
{
    const auto chosen = readChosenDevice (saved);
    return ! chosen.isEmpty() && chosen != readChosenDevice (&current);
}

void keepChosenDevice (AudioDeviceManager& deviceManager, PropertySet* settings)
{
    // The manager gives no state while there is no explicit choice to store, and what was saved
    // before then stays.
    if (settings != nullptr)
        if (const auto state = deviceManager.createStateXml())
            writeChosenSetup (*settings, *state);
}

// The first case that fits decides: nothing chosen, a failed open, an open still out, then a
// missing side. The failure comes first because its reason says more than a missing connection
// would.
String describeMissingDevice (const ChosenDevice& chosen, const ChosenDevice& playing, bool opening, const String& failure)
{
    if (chosen.isEmpty())
        return {};

    // Full stops at the end of the reason are trimmed, since the sentence adds its own.
    if (const auto why = failure.trim().trimCharactersAtEnd ("."); why.isNotEmpty())
        return describeDevicePair (chosen) + " did not open: " + why + ".";

    // A side that was not chosen cannot be missing, so an output alone is not reported for lacking
    // an input.
    const auto missingOutput = chosen.output.isNotEmpty() && chosen.output != playing.output;
    const auto missingInput = chosen.input.isNotEmpty() && chosen.input != playing.input;
    const auto plays = ! playing.isEmpty();

    if (opening)
        return describeDevicePair (chosen) + (plays && (missingOutput || missingInput)
                                                  ? " is opening: playing through " + describeDevicePair (playing) + " until it has."
                                                  : String (" is opening; it plays once it has."));

    if (! missingOutput && ! missingInput)
        return {};

    // One side of a device that plays on the other: that side is named, not the device.
    const auto oneDevice = chosen.output == chosen.input;
    // With X chosen for both sides and only its input missing, the text starts "The input of X";
    // with two devices, the missing one's name is enough.
    const auto missing = missingOutput && missingInput ? describeDevicePair (chosen)
                       : missingOutput ? (oneDevice ? "The output of " + chosen.output : chosen.output)
                                       : (oneDevice ? "The input of " + chosen.input : chosen.input);

    return missing + " is not connected: " + (plays ? "playing through " + describeDevicePair (playing) + "."
                                                    : String ("nothing to play through."));
}

String describeMovedDevice (const String& side, const String& from, const String& to)
{
    // An empty target means that the side has no device left. Otherwise, for the side "input"
    // moved from A to B, it reads "A does not play: the input moved to B too."
    return from + " does not play: " + (to.isNotEmpty() ? "the " + side + " moved to " + to + " too."
                                                        : "no " + side + " is used now.");
}
} // namespace juce::gravlok_standalone
