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

/** The rate a device opens at when none is asked (a first start): 48 kHz where it offers it, as
    sound servers' graphs and most interfaces run (no resampler in the path), else the lowest from
    44.1 kHz, else its first; 0 when it offers none. */
double preferredAlsaRate (const Array<double>& rates);

/** Why two streams that both list rates, none shared, cannot play together, naming both devices;
    nothing when they share one or either lists none. */
String describeUnsharedRates (const String& inputId, const Array<double>& inputRates,
                              const String& outputId, const Array<double>& outputRates);

/** The period sizes a device is asked whether it runs exactly, in frames: the framework's steps
    from 16, up to 8192. */
Array<int> candidateAlsaBufferSizes();

/** The block sizes a device of two streams offers: the periods both run exactly, or the one
    stream's when the other lists none (absent, or not opened). */
Array<int> shareAlsaBufferSizes (const Array<int>& inputSizes, const Array<int>& outputSizes);

/** Why two streams that settled on different periods cannot play together, naming both devices
    and both periods; nothing when they agree. */
String describeUnequalPeriods (const String& inputId, int inputPeriod, const String& outputId, int outputPeriod);
} // namespace juce::gravlok_standalone
