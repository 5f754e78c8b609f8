#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace juce::gravlok_standalone
{
/** How an ALSA stream carries the channels asked of it: the stream runs streamChannels (what the
    device takes: at least its minimum, at most its maximum), the device reports active the asked
    ones it has, and the callback is handed exactly those, in order: slots[i] is the stream
    channel behind the callback's channel i. */
struct AlsaChannelPlan
{
    int streamChannels = 0;   // 0: no stream
    BigInteger active;
    Array<int> slots;
};

/** The plan for the channels asked of a stream whose device takes minChannels to maxChannels. */
AlsaChannelPlan planAlsaChannels (const BigInteger& asked, int minChannels, int maxChannels);

/** The rates a device of two streams offers: those both share, or the one stream's when the
    other has none listed (absent, or not opened). */
Array<double> shareAlsaRates (const Array<double>& inputRates, const Array<double>& outputRates);

/** Why two streams that both list rates, none shared, cannot play together, naming both devices;
    nothing when they share one or either lists none. */
String describeUnsharedRates (const String& inputId, const Array<double>& inputRates,
                              const String& outputId, const Array<double>& outputRates);

/** What a device's hardware allows of its periods and ring buffer, in frames (0: unknown). */
struct AlsaBufferLimits
{
    int minPeriod = 0, maxBuffer = 0;
};

/** The block sizes among candidates a stream with these limits can run: a block no shorter than
    the device's shortest period (else it moves in bursts of several blocks) and two of which fit
    its ring buffer (one read or written while the other plays). */
Array<int> runnableAlsaBufferSizes (const Array<int>& candidates, const AlsaBufferLimits& limits);
} // namespace juce::gravlok_standalone
