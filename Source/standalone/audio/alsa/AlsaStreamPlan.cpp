/*
 * Matches what is asked of ALSA streams with what they offer, from the arguments alone: nothing
 * here opens a device or keeps state. Rates and buffer sizes go through one shared intersection,
 * and the two describe functions return an empty string when there is no conflict to report.
 */
#include "standalone/audio/alsa/AlsaStreamPlan.h"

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

// An empty list sets no limit, so the other passes through unchanged. Two filled lists with
// nothing in common also give an empty result, which is why describeUnsharedRates checks its
// inputs first.
template <typename Value>
Array<Value> shareChoices (const Array<Value>& inputChoices, const Array<Value>& outputChoices)
{
    if (inputChoices.isEmpty())
        return outputChoices;

    if (outputChoices.isEmpty())
        return inputChoices;

    Array<Value> shared;

    for (auto choice : inputChoices)
        if (outputChoices.contains (choice))
            shared.add (choice);

    return shared;
}
} // namespace

AlsaChannelPlan planAlsaChannels (const BigInteger& asked, int minChannels, int maxChannels)
{
    AlsaChannelPlan plan;

    // getHighestBit() is -1 when nothing is asked, so the loop is skipped.
    for (int i = 0; i < maxChannels && i <= asked.getHighestBit(); ++i)
    {
        if (asked[i])
        {
            plan.active.setBit (i);
            plan.slots.add (i);
        }
    }

    // Channels 1 and 3 asked with a minimum of 2 give max (2, 3 + 1) = 4 stream channels.
    if (! plan.slots.isEmpty())
        plan.streamChannels = jmax (minChannels, plan.slots.getLast() + 1);

    return plan;
}

Array<double> shareAlsaRates (const Array<double>& inputRates, const Array<double>& outputRates)
{
    return shareChoices (inputRates, outputRates);
}

double preferredAlsaRate (const Array<double>& rates)
{
    if (rates.contains (48000.0))
        return 48000.0;

    // The first match is the lowest only if the list ascends.
    for (auto rate : rates)
        if (rate >= 44100.0)
            return rate;

    return rates.isEmpty() ? 0.0 : rates.getFirst();
}

String describeUnsharedRates (const String& inputId, const Array<double>& inputRates,
                              const String& outputId, const Array<double>& outputRates)
{
    if (inputRates.isEmpty() || outputRates.isEmpty() || ! shareAlsaRates (inputRates, outputRates).isEmpty())
        return {};

    return "The input \"" + inputId + "\" (" + listRates (inputRates) + ") and the output \"" + outputId + "\" ("
         + listRates (outputRates) + ") share no sample rate: choose another pair.";
}

Array<int> candidateAlsaBufferSizes()
{
    // Each step divides the bound where the next one takes over, so every power of two from 16 to
    // 8192 is included.
    Array<int> sizes;

    // Up to the longest standard size: a card of long periods runs 4096 or 8192.
    for (int n = 16; n <= 8192; n += n < 64 ? 16 : n < 512 ? 32 : n < 1024 ? 64 : n < 2048 ? 128 : n < 4096 ? 256 : 512)
        sizes.add (n);

    return sizes;
}

Array<int> shareAlsaBufferSizes (const Array<int>& inputSizes, const Array<int>& outputSizes)
{
    return shareChoices (inputSizes, outputSizes);
}

String describeUnequalPeriods (const String& inputId, int inputPeriod, const String& outputId, int outputPeriod)
{
    if (inputPeriod == outputPeriod)
        return {};

    return "The input \"" + inputId + "\" runs " + String (inputPeriod) + "-sample periods and the output \"" + outputId
         + "\" " + String (outputPeriod) + "-sample ones: choose another buffer size or another pair.";
}
} // namespace juce::gravlok_standalone
