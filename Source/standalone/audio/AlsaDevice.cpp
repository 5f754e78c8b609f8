#include "standalone/audio/AlsaDevice.h"

namespace juce::gravlok_standalone
{
namespace
{
StringArray channelNames (unsigned int count)
{
    StringArray names;

    for (unsigned int i = 0; i < count; ++i)
        names.add ("channel " + String ((int) i + 1));

    return names;
}

/** Sizes the buffer for the channels asked for (within what the device offers) and lists those
    the callback gets. */
template <typename Pointer>
void takeChannels (const BigInteger& asked, unsigned int minimum, unsigned int maximum, int bufferSize,
                   AudioBuffer<float>& buffer, Array<Pointer>& forCallback, BigInteger& active)
{
    const auto count = jmax ((int) minimum, jmin ((int) maximum, asked.getHighestBit() + 1));
    buffer.setSize (jmax (1, count), bufferSize);
    buffer.clear();
    forCallback.clear();
    active.clear();

    for (int i = 0; i < count; ++i)
    {
        if (asked[i])
        {
            forCallback.add (buffer.getWritePointer (i));
            active.setBit (i);
        }
    }
}

/** Whether ALSA's configuration defines the stream id as one of a sound server's plug-in. */
bool isSoundServerPcm (const String& id)
{
    snd_config_t* top = nullptr;

    if (id.isEmpty() || snd_config_update_ref (&top) < 0)
        return id.isEmpty();

    snd_config_t* pcm = nullptr;
    String type;

    if (snd_config_search_definition (top, "pcm", id.toRawUTF8(), &pcm) >= 0)
    {
        snd_config_t* typeNode = nullptr;
        const char* name = nullptr;

        if (snd_config_search (pcm, "type", &typeNode) >= 0 && snd_config_get_string (typeNode, &name) >= 0)
            type = String::fromUTF8 (name);

        snd_config_delete (pcm);
    }

    snd_config_unref (top);
    return type == "pulse" || type == "pipewire";
}

void setAtLeast (BigInteger& channels, int count)
{
    for (int i = 0; channels.countNumberOfSetBits() < count; ++i)
        channels.setBit (i);
}
} // namespace

//==============================================================================
AlsaDevice::AlsaDevice (const String& deviceName, const String& typeName, const String& inId, const String& outId)
    : AudioIODevice (deviceName, typeName), Thread ("GRAVLOK ALSA"), inputId (inId), outputId (outId)
{
    const auto in = AlsaPcm::readProperties (inputId, true);
    const auto out = AlsaPcm::readProperties (outputId, false);
    minInputs = in.minChannels;
    maxInputs = in.maxChannels;
    minOutputs = out.minChannels;
    maxOutputs = out.maxChannels;
    inputNames = channelNames (maxInputs);
    outputNames = channelNames (maxOutputs);
    sampleRates = in.sampleRates;

    for (auto rate : out.sampleRates)
        sampleRates.addIfNotAlreadyThere (rate);

    sampleRates.sort();
}

AlsaDevice::~AlsaDevice()
{
    close();
}

bool AlsaDevice::goesThroughSoundServer() const
{
    return (inputId.isNotEmpty() || outputId.isNotEmpty()) && isSoundServerPcm (inputId) && isSoundServerPcm (outputId);
}

Array<int> AlsaDevice::getAvailableBufferSizes()
{
    Array<int> sizes;

    for (int n = 16, i = 0; i < 50; ++i)
    {
        sizes.add (n);
        n += n < 64 ? 16 : n < 512 ? 32 : n < 1024 ? 64 : n < 2048 ? 128 : 256;
    }

    return sizes;
}

String AlsaDevice::open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                         double newSampleRate, int newBufferSize)
{
    close();

    bufferSize = newBufferSize > 0 ? newBufferSize : getDefaultBufferSize();
    sampleRate = newSampleRate;

    for (auto rate : sampleRates)
    {
        if (sampleRate > 0.0)
            break;

        if (rate >= 44100.0)
            sampleRate = rate;
    }

    openError = openStreams (inputChannels, outputChannels);

    if (openError.isNotEmpty())
    {
        input.reset();
        output.reset();
        return openError;
    }

    failed = false;
    failure.clear();
    keepGoing = true;
    startThread (Priority::high);
    opened = true;
    return {};
}

String AlsaDevice::openStreams (const BigInteger& inputChannels, BigInteger outputChannels)
{
    takeChannels (inputChannels, minInputs, maxInputs, bufferSize, inputBuffer, inputsForCallback, activeInputs);
    setAtLeast (outputChannels, (int) minOutputs);
    takeChannels (outputChannels, minOutputs, maxOutputs, bufferSize, outputBuffer, outputsForCallback, activeOutputs);

    // The input first: some drivers fail the other way round.
    if (! inputsForCallback.isEmpty() && inputId.isNotEmpty())
    {
        setAtLeast (activeInputs, (int) minInputs);
        input = std::make_unique<AlsaPcm> (inputId, true);

        if (! input->configure ((unsigned int) sampleRate, jlimit ((int) minInputs, (int) maxInputs, activeInputs.getHighestBit() + 1), bufferSize))
            return input->getError();
    }

    if (! outputsForCallback.isEmpty() && outputId.isNotEmpty())
    {
        output = std::make_unique<AlsaPcm> (outputId, false);

        if (! output->configure ((unsigned int) sampleRate, jlimit ((int) minOutputs, (int) maxOutputs, activeOutputs.getHighestBit() + 1), bufferSize))
            return output->getError();
    }

    if (input == nullptr && output == nullptr)
        return "no channels";

    if (input != nullptr && output != nullptr)
        snd_pcm_link (output->getHandle(), input->getHandle());

    for (auto* pcm : { input.get(), output.get() })
        if (pcm != nullptr)
            if (const auto result = snd_pcm_prepare (pcm->getHandle()); result < 0)
                return snd_strerror (result);

    return {};
}

void AlsaDevice::close()
{
    stop();

    // The thread looks at the flag at least every wait slice: it never needs to be killed.
    keepGoing = false;
    waitForThreadToExit (-1);

    input.reset();
    output.reset();
    opened = false;
}

void AlsaDevice::start (AudioIODeviceCallback* newCallback)
{
    if (! opened)
        newCallback = nullptr;

    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    const ScopedLock sl (callbackLock);
    callback = newCallback;
    started = newCallback != nullptr;

    // A stream that failed before anyone listened is told to the first who does.
    if (callback != nullptr && failed.load())
        callback->audioDeviceError (failure);
}

void AlsaDevice::stop()
{
    AudioIODeviceCallback* old;

    {
        const ScopedLock sl (callbackLock);
        old = std::exchange (callback, nullptr);
        started = false;
    }

    if (old != nullptr)
        old->audioDeviceStopped();
}

String AlsaDevice::getLastError()
{
    const ScopedLock sl (callbackLock);
    return failure.isNotEmpty() ? failure : openError;
}

int AlsaDevice::getCurrentBitDepth()
{
    return output != nullptr ? output->getBitDepth() : input != nullptr ? input->getBitDepth() : 16;
}

int AlsaDevice::getXRunCount() const noexcept
{
    return (output != nullptr ? output->getXRunCount() : 0) + (input != nullptr ? input->getXRunCount() : 0);
}

//==============================================================================
void AlsaDevice::run()
{
    while (keepGoing.load() && pass())
    {
    }
}

bool AlsaDevice::pass()
{
    if (input != nullptr && ! carriesOn (*input, input->read (inputBuffer.getArrayOfWritePointers(), bufferSize, keepGoing)))
        return false;

    {
        const ScopedLock sl (callbackLock);

        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inputsForCallback.getRawDataPointer(), inputsForCallback.size(),
                                                        outputsForCallback.getRawDataPointer(), outputsForCallback.size(),
                                                        bufferSize, {});
        else
            outputBuffer.clear();
    }

    return output == nullptr || carriesOn (*output, output->write (outputBuffer.getArrayOfReadPointers(), bufferSize, keepGoing));
}

bool AlsaDevice::carriesOn (const AlsaPcm& pcm, AlsaPcm::Outcome outcome)
{
    if (outcome == AlsaPcm::Outcome::failed)
        fail (pcm.getError());

    return outcome == AlsaPcm::Outcome::done;
}

void AlsaDevice::fail (const String& message)
{
    const ScopedLock sl (callbackLock);
    failure = message;
    failed = true;

    if (callback != nullptr)
        callback->audioDeviceError (message);
}
} // namespace juce::gravlok_standalone
