#include "standalone/audio/AlsaDevice.h"

#include "standalone/audio/RealtimeThread.h"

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

// Below a sound server's own threads, which feed this one.
constexpr int ioThreadPriority = 70;

/** Sizes the buffer for the stream's channels and lists those the callback gets. */
template <typename Pointer>
void takeChannels (const AlsaChannelPlan& plan, int bufferSize, AudioBuffer<float>& buffer,
                   Array<Pointer>& forCallback, BigInteger& active)
{
    buffer.setSize (jmax (1, plan.streamChannels), bufferSize);
    buffer.clear();
    forCallback.clear();

    for (auto channel : plan.slots)
        forCallback.add (buffer.getWritePointer (channel));

    active = plan.active;
}

Array<int> candidateBufferSizes()
{
    Array<int> sizes;

    for (int n = 16, i = 0; i < 50; ++i)
    {
        sizes.add (n);
        n += n < 64 ? 16 : n < 512 ? 32 : n < 1024 ? 64 : n < 2048 ? 128 : 256;
    }

    return sizes;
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
    sampleRates = shareAlsaRates (in.sampleRates, out.sampleRates);
    bufferSizes = runnableAlsaBufferSizes (runnableAlsaBufferSizes (candidateBufferSizes(), in.bufferLimits), out.bufferLimits);
    unsharedRates = describeUnsharedRates (inputId, in.sampleRates, outputId, out.sampleRates);
}

AlsaDevice::~AlsaDevice()
{
    close();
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

String AlsaDevice::openStreams (const BigInteger& inputChannels, const BigInteger& outputChannels)
{
    const auto inputPlan = planAlsaChannels (inputChannels, (int) minInputs, (int) maxInputs);
    const auto outputPlan = planAlsaChannels (outputChannels, (int) minOutputs, (int) maxOutputs);
    takeChannels (inputPlan, bufferSize, inputBuffer, inputsForCallback, activeInputs);
    takeChannels (outputPlan, bufferSize, outputBuffer, outputsForCallback, activeOutputs);
    const auto opensInput = inputPlan.streamChannels > 0 && inputId.isNotEmpty();
    const auto opensOutput = outputPlan.streamChannels > 0 && outputId.isNotEmpty();

    if (opensInput && opensOutput && unsharedRates.isNotEmpty())
        return unsharedRates;

    // The input first: some drivers fail the other way round.
    if (opensInput)
    {
        input = std::make_unique<AlsaPcm> (inputId, true);

        if (! input->configure ((unsigned int) sampleRate, inputPlan.streamChannels, bufferSize))
            return input->getError();
    }

    if (opensOutput)
    {
        output = std::make_unique<AlsaPcm> (outputId, false);

        if (! output->configure ((unsigned int) sampleRate, outputPlan.streamChannels, bufferSize))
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
    makeThisThreadRealtime (ioThreadPriority);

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
