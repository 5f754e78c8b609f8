/*
 * An ALSA device for the framework that leaves the streaming to an AlsaSession. The constructor
 * reads the properties of both ids, open() turns them into a request and starts a session, and
 * start() and stop() hand the callback to that session or take it away. Waits for the device are
 * limited by answerWaitMs, so open() may succeed while the session is still opening. A null
 * session means the device is closed.
 */
#include "standalone/audio/AlsaDevice.h"

#include "standalone/audio/BoundedCall.h"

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

/** Whether ALSA's configuration defines the stream id as one of a sound server's plug-in. */
bool isSoundServerPcm (const String& id)
{
    snd_config_t* top = nullptr;

    // An empty id returns true so that an unused direction does not decide for the other one; a
    // configuration that cannot be loaded returns false.
    if (id.isEmpty() || snd_config_update_ref (&top) < 0)
        return id.isEmpty();

    snd_config_t* pcm = nullptr;
    String type;

    if (snd_config_search_definition (top, "pcm", id.toRawUTF8(), &pcm) >= 0)
    {
        snd_config_t* typeNode = nullptr;
        const char* name = nullptr;

        // The text belongs to the configuration node, so it is copied into type before the node is
        // deleted.
        if (snd_config_search (pcm, "type", &typeNode) >= 0 && snd_config_get_string (typeNode, &name) >= 0)
            type = String::fromUTF8 (name);

        snd_config_delete (pcm);
    }

    snd_config_unref (top);
    return type == "pulse" || type == "pipewire";
}

} // namespace

//==============================================================================
AlsaDevice::AlsaDevice (const String& deviceName, const String& typeName, const String& inId, const String& outId,
                        std::shared_ptr<AlsaProperties> knownProperties, const String& inName)
    : AudioIODevice (deviceName, typeName), inputId (inId), outputId (outId), inputName (inName),
      properties (knownProperties->read (inputId, outputId, answerWaitMs))
{
    const auto& in = properties.input;
    const auto& out = properties.output;
    inputNames = channelNames (in.maxChannels);
    outputNames = channelNames (out.maxChannels);
    sampleRates = shareAlsaRates (in.sampleRates, out.sampleRates);
    bufferSizes = shareAlsaBufferSizes (in.bufferSizes, out.bufferSizes);

    // Kept as a ready error text: open() refuses only when both directions are wanted, since
    // either alone can still run.
    if (sampleRates.isEmpty())
        unsharedRates = describeUnsharedRates (inputId, in.sampleRates, outputId, out.sampleRates);
}

AlsaDevice::~AlsaDevice()
{
    close();
}

int AlsaDevice::getDefaultBufferSize()
{
    // 512 is also the answer when no sizes are known.
    if (bufferSizes.isEmpty() || bufferSizes.contains (512))
        return 512;

    auto nearest = bufferSizes.getFirst();

    // Of 256, 480 and 1024 this picks 480, which is 32 away; on a tie the earlier entry stays.
    for (auto size : bufferSizes)
        if (std::abs (size - 512) < std::abs (nearest - 512))
            nearest = size;

    return nearest;
}

bool AlsaDevice::isStillOpening (AudioIODevice& device)
{
    auto* alsa = dynamic_cast<AlsaDevice*> (&device);
    // A wait of 0 only asks for the state, so this does not hold up the caller.
    return alsa != nullptr && (! alsa->properties.answered || (alsa->session != nullptr && ! alsa->session->waitUntilOpened (0)));
}

String AlsaDevice::describe() const
{
    return inputName.isEmpty() || inputName == getName() ? getName().quoted()
                                                         : getName().quoted() + " with the input " + inputName.quoted();
}

bool AlsaDevice::goesThroughSoundServer() const
{
    // At least one id must be set, as two empty ones would both pass. One plug-in stream paired
    // with a hardware stream gives false.
    return (inputId.isNotEmpty() || outputId.isNotEmpty()) && isSoundServerPcm (inputId) && isSoundServerPcm (outputId);
}

String AlsaDevice::open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                         double newSampleRate, int newBufferSize)
{
    close();

    if (! properties.answered)
        return openError = notAnsweredMessage;

    bufferSize = newBufferSize > 0 ? newBufferSize : getDefaultBufferSize();
    sampleRate = newSampleRate;

    // Without a requested rate the first listed one of at least 44100 is taken: 32000, 48000 gives
    // 48000. If none is that high, the rate goes on as given.
    for (auto rate : sampleRates)
    {
        if (sampleRate > 0.0)
            break;

        if (rate >= 44100.0)
            sampleRate = rate;
    }

    AlsaSession::Request request { inputId, outputId, inputChannels, outputChannels,
                                   properties.input.minChannels, properties.input.maxChannels,
                                   properties.output.minChannels, properties.output.maxChannels,
                                   sampleRate, bufferSize };

    // Bits for a direction without an id are cleared, so they cannot trigger the rate refusal
    // below.
    if (inputId.isEmpty())
        request.inputs.clear();

    if (outputId.isEmpty())
        request.outputs.clear();

    if (! request.inputs.isZero() && ! request.outputs.isZero() && unsharedRates.isNotEmpty())
        return openError = unsharedRates;

    session = AlsaSession::start (request);

    // A device slow to open is not waited for: it plays once it has, or tells its callback why not.
    if (session->waitUntilOpened (answerWaitMs))
    {
        openError = session->getOpenError();

        if (openError.isNotEmpty())
        {
            session.reset();   // its thread has closed what it opened, or does so now
            return openError;
        }
    }
    else
    {
        Logger::writeToLog ("The audio device " + describe() + " is slow to open; it plays once it has.");
    }

    // The period the device settled on, when it has: the size the callback is prepared for.
    bufferSize = session->settleBufferSize();
    // Reached both when open and when still opening; a later failure comes from the session
    // through getLastError().
    openError.clear();
    return {};
}

void AlsaDevice::close()
{
    // Comes first because stop() takes the callback away through the session, which is given up
    // next.
    stop();

    // The session leaves this object at once. The lambdas hold their own copy of the pointer and
    // not this device, so finish() can outlast it.
    auto closing = std::exchange (session, nullptr);

    if (closing == nullptr)
        return;

    // One still opening has nothing to close yet: waiting would only hold the caller (a quit).
    if (! closing->waitUntilOpened (0))
        BoundedCall::inBackground ([closing] { closing->finish(); });
    else if (! BoundedCall::run ([closing] { closing->finish(); }, answerWaitMs))
        Logger::writeToLog ("The audio device " + describe() + " did not close in time; it is left to close by itself.");
}

void AlsaDevice::start (AudioIODeviceCallback* newCallback)
{
    // Without an open session the callback is neither prepared nor kept, and the device does not
    // count as started.
    if (session == nullptr)
        newCallback = nullptr;

    // The callback is prepared before the session gets it, so no block can reach it too early.
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    callback = newCallback;
    started = newCallback != nullptr;

    if (session != nullptr)
        session->setCallback (newCallback);
}

void AlsaDevice::stop()
{
    // Taken from the session before audioDeviceStopped() is called; the other order could deliver
    // a block after that call.
    if (session != nullptr)
        session->setCallback (nullptr);

    started = false;

    // The exchange makes a repeated stop(), such as the one in close(), tell the callback only
    // once.
    if (auto* old = std::exchange (callback, nullptr))
        old->audioDeviceStopped();
}

String AlsaDevice::getLastError()
{
    // A failure of the running session goes before the error kept from opening.
    if (session != nullptr)
        if (auto failure = session->getFailure(); failure.isNotEmpty())
            return failure;

    return openError;
}

int AlsaDevice::getCurrentBitDepth()
{
    const auto depth = session != nullptr ? session->getBitDepth() : 0;
    // 16 is reported while there is no session or its depth is not yet known.
    return depth > 0 ? depth : 16;
}

BigInteger AlsaDevice::getActiveOutputChannels() const
{
    return session != nullptr ? session->getActiveOutputs() : BigInteger();
}

BigInteger AlsaDevice::getActiveInputChannels() const
{
    return session != nullptr ? session->getActiveInputs() : BigInteger();
}
} // namespace juce::gravlok_standalone
