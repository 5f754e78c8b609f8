/*
 * Works out which channels, common rates and block sizes ALSA streams can run, from plain values
 * and without touching a device. No state is kept, and an empty rate list or a zero buffer limit
 * counts as unknown and restricts nothing.
 */
#include "standalone/audio/AlsaStreamPlan.h"

namespace juce::gravlok_standalone
{
namespace
{
String listRates (const Array<double>& rates)
{
    if (rates.isEmpty())
        return "none";

    StringArray names;

    for (auto rate : rates)
        names.add (String (roundToInt (rate)));

    return names.joinIntoString (", ") + " Hz";
}
} // namespace

AlsaChannelPlan planAlsaChannels (const BigInteger& asked, int minChannels, int maxChannels)
{
    AlsaChannelPlan plan;

    // Channels 1 and 3 asked of a device taking 2 to 8 give slots 1 and 3 and a stream of max(2, 3
    // + 1) = 4 channels. Channel 9 alone lies beyond the maximum and gives no stream.
    for (int i = 0; i < maxChannels && i <= asked.getHighestBit(); ++i)
    {
        if (asked[i])
        {
            plan.active.setBit (i);
            plan.slots.add (i);
        }
    }

    if (! plan.slots.isEmpty())
        plan.streamChannels = jmax (minChannels, plan.slots.getLast() + 1);

    return plan;
}

Array<double> shareAlsaRates (const Array<double>& inputRates, const Array<double>& outputRates)
{
    if (inputRates.isEmpty())
        return outputRates;

    if (outputRates.isEmpty())
        return inputRates;

    Array<double> shared;

    for (auto rate : inputRates)
        if (outputRates.contains (rate))
            shared.add (rate);

    return shared;
}

String describeUnsharedRates (const String& inputId, const Array<double>& inputRates,
                              const String& outputId, const Array<double>& outputRates)
{
    // Two empty lists share nothing either, so empty lists are ruled out before the shared one is
    // judged.
    if (inputRates.isEmpty() || outputRates.isEmpty() || ! shareAlsaRates (inputRates, outputRates).isEmpty())
        return {};

    return "The input \"" + inputId + "\" (" + listRates (inputRates) + ") and the output \"" + outputId + "\" ("
         + listRates (outputRates) + ") share no sample rate: choose another pair.";
}

Array<int> runnableAlsaBufferSizes (const Array<int>& candidates, const AlsaBufferLimits& limits)
{
    Array<int> sizes;

    // With a shortest period of 64 and a buffer of 1024, sizes 64 and 512 pass; 32 is too short,
    // and 1024 would need 2048.
    for (auto size : candidates)
        if (size >= limits.minPeriod && (limits.maxBuffer <= 0 || 2 * size <= limits.maxBuffer))
            sizes.add (size);

    return sizes;
}
} // namespace juce::gravlok_standalone
