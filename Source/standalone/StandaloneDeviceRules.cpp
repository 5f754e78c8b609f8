/*
 * The live setup is corrected in a fixed order: driver and device names, then buffer size, then
 * channels, because each step needs the device that the one before left open. The choose functions
 * only calculate from the values passed in; configureStandaloneAudioDevice() applies their results
 * through the device manager and returns at the first error. The chosen input is stored by channel
 * name, under a key made from driver and device, and looked up again on the next run of the rules.
 * Without settings nothing is remembered, but the other rules still apply.
 */
#include "standalone/StandaloneDeviceRules.h"

namespace juce::gravlok_standalone
{
namespace
{
constexpr int standardBufferSizes[] = { 16, 32, 64, 128, 256, 512, 1024, 2048 };
constexpr int preferredBufferSize = 128;

bool isStandardSize (int size)
{
    return std::find (std::begin (standardBufferSizes), std::end (standardBufferSizes), size) != std::end (standardBufferSizes);
}

AudioIODeviceType* findDeviceType (AudioDeviceManager& deviceManager, const String& name)
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}

String defaultDeviceName (const StringArray& names, int defaultIndex)
{
    if (names.isEmpty())
        return {};

    // A default index outside the list, such as -1, falls back to the first name.
    return isPositiveAndBelow (defaultIndex, names.size()) ? names[defaultIndex] : names[0];
}

BigInteger singleBit (int index)
{
    BigInteger bits;
    bits.setBit (index);
    return bits;
}

bool hasOneChannelBelow (const BigInteger& bits, int count)
{
    // The count is tested first because an empty set has a highest bit of -1, which would pass as
    // below any count.
    return bits.countNumberOfSetBits() == 1 && bits.getHighestBit() < count;
}

int rememberedChannelIndex (AudioDeviceManager& deviceManager, PropertySet* settings, const StringArray& channelNames)
{
    const auto remembered = getRememberedInputChannel (deviceManager, settings);
    // Both an unknown and a no longer listed channel give -1, which chooseInputChannel() passes
    // over.
    return remembered.isEmpty() ? -1 : channelNames.indexOf (remembered);
}

/** Steps 1 to 3: the driver and valid devices. Returns an error text, or nothing. */
String selectDriverAndDevices (AudioDeviceManager& deviceManager, PropertySet* settings)
{
    const auto preferred = settings != nullptr ? settings->getValue (preferredDriverKey) : String();
    // A stored preference counts only while that driver exists here; otherwise the low-latency
    // search decides, and an empty result leaves the current driver alone.
    const auto target = findDeviceType (deviceManager, preferred) != nullptr ? preferred
                                                                             : findLowLatencyDeviceTypeName (deviceManager);

    if (target.isNotEmpty() && deviceManager.getCurrentAudioDeviceType() != target)
    {
        // The stored setup was made for another driver, so it is dropped before the switch.
        if (settings != nullptr)
            settings->removeValue (audioSetupKey);

        deviceManager.setCurrentAudioDeviceType (target, true);
    }

    auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return {};

    // Device names and default indexes are valid only after a scan.
    type->scanForDevices();
    const auto outputNames = type->getDeviceNames (false);
    const auto separate = type->hasSeparateInputsAndOutputs();
    const auto inputNames = separate ? type->getDeviceNames (true) : outputNames;

    auto setup = deviceManager.getAudioDeviceSetup();
    const auto original = setup;

    if (setup.outputDeviceName.isEmpty() || ! outputNames.contains (setup.outputDeviceName))
        setup.outputDeviceName = defaultDeviceName (outputNames, type->getDefaultDeviceIndex (false));

    // A type with one common device list needs the same name in both directions, so the input
    // follows whatever output was settled above.
    if (! separate)
        setup.inputDeviceName = setup.outputDeviceName;
    else if (setup.inputDeviceName.isEmpty() || ! inputNames.contains (setup.inputDeviceName))
        setup.inputDeviceName = defaultDeviceName (inputNames, type->getDefaultDeviceIndex (true));

    // With nothing to correct, the manager is not asked to set the device up again.
    if (setup == original)
        return {};

    return deviceManager.setAudioDeviceSetup (setup, true);
}
} // namespace

//==============================================================================
String configureStandaloneAudioDevice (AudioDeviceManager& deviceManager, PropertySet* settings,
                                       int /*maxInputChannels*/, int maxOutputChannels)
{
    if (auto error = selectDriverAndDevices (deviceManager, settings); error.isNotEmpty())
        return error;

    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return {};

    auto setup = deviceManager.getAudioDeviceSetup();
    const auto bufferSize = chooseBufferSize (device->getCurrentBufferSizeSamples(), setup.bufferSize,
                                              device->getAvailableBufferSizes());

    if (bufferSize != setup.bufferSize)
    {
        setup.bufferSize = bufferSize;

        if (auto error = deviceManager.setAudioDeviceSetup (setup, true); error.isNotEmpty())
            return error;

        // Applying the setup can replace the device and adjust the values, so both are read again;
        // the old pointer may no longer be valid.
        setup = deviceManager.getAudioDeviceSetup();
        device = deviceManager.getCurrentAudioDevice();

        if (device == nullptr)
            return {};
    }

    // Taken after the buffer step, so the comparison below sees only channel changes and skips a
    // needless second setup.
    const auto original = setup;
    // The limit is raised to at least 1, so a program that states no outputs still gets one.
    setup.outputChannels = chooseOutputChannels (setup.outputChannels, device->getOutputChannelNames().size(),
                                                 jmax (1, maxOutputChannels));
    // While the default flags are set, the manager picks the channels itself and ignores the bits
    // chosen here.
    setup.useDefaultOutputChannels = false;

    const auto inputNames = device->getInputChannelNames();
    const auto numInputs = inputNames.size();
    setup.useDefaultInputChannels = false;

    if (numInputs > 0)
    {
        const auto channel = chooseInputChannel (rememberedChannelIndex (deviceManager, settings, inputNames),
                                                 device->getActiveInputChannels(), setup.inputChannels, numInputs);
        setup.inputChannels = singleBit (channel);
        // Stored before the setup is applied, so the fallback at the end finds this name even if
        // the driver refuses the channel.
        rememberInputChannel (deviceManager, settings, inputNames[channel]);
    }
    else
    {
        setup.inputChannels.clear();
    }

    if (! (setup == original))
    {
        if (auto error = deviceManager.setAudioDeviceSetup (setup, true); error.isNotEmpty())
            return error;
    }

    // The driver may have refused the request: fall back to the remembered channel once more.
    device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return {};

    const auto finalNames = device->getInputChannelNames();

    // Done when there are no inputs or exactly one valid channel is active; several active
    // channels or none lead to one more attempt.
    if (finalNames.isEmpty() || hasOneChannelBelow (device->getActiveInputChannels(), finalNames.size()))
        return {};

    setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    // jmax turns the -1 of an unknown name into channel 0, which exists because the list is not
    // empty here.
    const auto channel = jmax (0, rememberedChannelIndex (deviceManager, settings, finalNames));
    setup.inputChannels = singleBit (channel);
    rememberInputChannel (deviceManager, settings, finalNames[channel]);
    return deviceManager.setAudioDeviceSetup (setup, true);
}

String findLowLatencyDeviceTypeName (AudioDeviceManager& deviceManager)
{
    // The order is the preference: ALSA is looked at only when JACK is absent or lists no device
    // in either direction.
    for (const auto* name : { "JACK", "ALSA" })
    {
        if (auto* type = findDeviceType (deviceManager, name))
        {
            type->scanForDevices();

            if (! type->getDeviceNames (false).isEmpty() || ! type->getDeviceNames (true).isEmpty())
                return name;
        }
    }

    return {};
}

Array<int> getStandardBufferSizes (const Array<int>& availableSizes)
{
    Array<int> sizes;

    // Walking the fixed table keeps the result ascending whatever the device's order: 480, 256, 64
    // gives 64, 256.
    for (auto size : standardBufferSizes)
        if (availableSizes.contains (size))
            sizes.add (size);

    return sizes;
}

int chooseBufferSize (int currentSize, int setupSize, const Array<int>& availableSizes)
{
    // The running size wins even if it is not a standard one: a device running at an offered 480
    // stays there although the setup says 256.
    if (currentSize > 0 && availableSizes.contains (currentSize))
        return currentSize;

    if (isStandardSize (setupSize) && availableSizes.contains (setupSize))
        return setupSize;

    if (setupSize > 0 && availableSizes.contains (setupSize))
        return setupSize;

    const auto standard = getStandardBufferSizes (availableSizes);

    if (standard.contains (preferredBufferSize))
        return preferredBufferSize;

    // Reached when 128 is not offered; the list is ascending, so 64 and 256 give 64.
    if (! standard.isEmpty())
        return standard.getFirst();

    // No standard size is offered, so the running size is kept, or the setup's own when the device
    // reports none.
    return currentSize > 0 ? currentSize : setupSize;
}

BigInteger chooseOutputChannels (const BigInteger& requested, int numDeviceOutputs, int maxOutputs)
{
    BigInteger bits;

    if (numDeviceOutputs < 1)
        return bits;

    bits = requested;
    // Clears the bits the device does not have. With channels 0, 1 and 5 requested on 2 outputs, 5
    // + 1 - 2 = 4 bits from bit 2 on are cleared, leaving 0 and 1. jmax covers requests that end
    // below the limit and empty ones.
    bits.setRange (numDeviceOutputs, jmax (0, bits.getHighestBit() + 1 - numDeviceOutputs), false);

    if (bits.isZero())
        bits.setRange (0, jmin (maxOutputs, numDeviceOutputs), true);

    // Removed from the top, so the lowest requested channels stay: 1, 2 and 5 with a limit of 2
    // leave 1 and 2. maxOutputs must not be negative.
    while (bits.countNumberOfSetBits() > maxOutputs)
        bits.clearBit (bits.getHighestBit());

    return bits;
}

int chooseInputChannel (int rememberedIndex, const BigInteger& active, const BigInteger& requested, int numDeviceInputs)
{
    // Also turns down the -1 that stands for no remembered channel.
    if (isPositiveAndBelow (rememberedIndex, numDeviceInputs))
        return rememberedIndex;

    if (hasOneChannelBelow (active, numDeviceInputs))
        return active.getHighestBit();

    auto inRange = requested;
    // Trimmed as for the outputs: channels 1 and 9 on 4 inputs leave just 1, which is then a clear
    // choice. Channels 0 and 1 would both stay, and the result would be channel 0.
    inRange.setRange (numDeviceInputs, jmax (0, inRange.getHighestBit() + 1 - numDeviceInputs), false);

    if (inRange.countNumberOfSetBits() == 1)
        return inRange.getHighestBit();

    return 0;
}

String makeLastInputKey (const String& driverName, const String& deviceName)
{
    // The separator keeps pairs such as "A", "BC" and "AB", "C" from giving the same text.
    // Changing the format would orphan the channels already stored.
    return lastInputKeyPrefix + String::toHexString ((driverName + "|" + deviceName).hashCode64());
}

String makeLastInputKey (AudioDeviceManager& deviceManager, PropertySet* settings)
{
    if (settings == nullptr)
        return {};

    const auto setup = deviceManager.getAudioDeviceSetup();
    auto deviceName = setup.inputDeviceName;

    // Without an input name the open device's name stands in, or the setup's output name when no
    // device is open.
    if (deviceName.isEmpty())
        deviceName = deviceManager.getCurrentAudioDevice() != nullptr ? deviceManager.getCurrentAudioDevice()->getName()
                                                                      : setup.outputDeviceName;

    // The key follows the manager's present state, so a channel must be stored or read while its
    // own device is the current one.
    return makeLastInputKey (deviceManager.getCurrentAudioDeviceType(), deviceName);
}

void rememberInputChannel (AudioDeviceManager& deviceManager, PropertySet* settings, const String& channelName)
{
    if (settings != nullptr)
        settings->setValue (makeLastInputKey (deviceManager, settings), channelName);
}

String getRememberedInputChannel (AudioDeviceManager& deviceManager, PropertySet* settings)
{
    // A key never stored gives an empty text, which rememberedChannelIndex() turns into -1.
    return settings != nullptr ? settings->getValue (makeLastInputKey (deviceManager, settings)) : String();
}
} // namespace juce::gravlok_standalone
