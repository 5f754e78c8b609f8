/*
 * Narrows a device's channels to the chosen input and the outputs played; the two static helpers
 * work on channel masks alone and need no instance.
 */
#include "standalone/audio/devices/ChosenInputDevice.h"

namespace juce::gravlok_standalone
{
ChosenInputDevice::ChosenInputDevice (AudioIODevice& d, int chosenChannel, const BigInteger& playedOutputs)
    : AudioIODevice (d.getName(), d.getTypeName()), device (d), outputs (playedOutputs)
{
    if (chosenChannel >= 0)
        activeInputs.setBit (chosenChannel);
}

int ChosenInputDevice::findSlot (const BigInteger& activeInputs, int channel)
{
    if (channel < 0 || ! activeInputs[channel])
        return -1;

    // Clears the channel and all above it, so the bits left are those below: with 0, 2 and 5
    // active, channel 5 has slot 2.
    auto below = activeInputs;
    below.setRange (channel, below.getHighestBit() + 1 - channel, false);
    return below.countNumberOfSetBits();
}

BigInteger ChosenInputDevice::findPlayedOutputs (const BigInteger& activeOutputs, int maxOutputs)
{
    BigInteger played;

    // Without this case the loop below would find no bit and return no outputs.
    if (activeOutputs.isZero())
    {
        played.setRange (0, maxOutputs, true);
        return played;
    }

    for (auto channel = activeOutputs.findNextSetBit (0); channel >= 0 && played.countNumberOfSetBits() < maxOutputs;
         channel = activeOutputs.findNextSetBit (channel + 1))
        played.setBit (channel);

    return played;
}
} // namespace juce::gravlok_standalone
