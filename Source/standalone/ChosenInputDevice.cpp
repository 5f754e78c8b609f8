/*
 * Takes over another device's name and type with at most one active input, and finds a channel's
 * place among the active ones.
 */
#include "standalone/ChosenInputDevice.h"

namespace juce::gravlok_standalone
{
ChosenInputDevice::ChosenInputDevice (AudioIODevice& d, int chosenChannel)
    : AudioIODevice (d.getName(), d.getTypeName()), device (d)
{
    if (chosenChannel >= 0)
        activeInputs.setBit (chosenChannel);
}

int ChosenInputDevice::findSlot (const BigInteger& activeInputs, int channel)
{
    if (channel < 0 || ! activeInputs[channel])
        return -1;

    // With 0, 2 and 5 active, channel 5 keeps bits 0 and 2: slot 2.
    auto below = activeInputs;
    below.setRange (channel, below.getHighestBit() + 1 - channel, false);
    return below.countNumberOfSetBits();
}
} // namespace juce::gravlok_standalone
