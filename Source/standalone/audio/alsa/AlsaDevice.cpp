/*
 * Presents an ALSA input, output or pair as an AudioIODevice, while an AlsaSession does the
 * streaming. The properties read for the two ids decide the channels, rates and buffer sizes
 * offered, and open() builds a request from them and starts a session without waiting for it.
 * start() and stop() hand the session its callback or take it away, and close() lets the session
 * finish in the background. Until the properties are answered, open() refuses.
 */
#include "standalone/audio/alsa/AlsaDevice.h"

#include "standalone/audio/threads/BoundedCall.h"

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
} // namespace

//==============================================================================
AlsaDevice::AlsaDevice (const String& deviceName, const String& typeName, const String& inId, const String& outId,
                        std::shared_ptr<AlsaProperties> known, const String& inName)
    : AudioIODevice (deviceName, typeName), inputId (inId), outputId (outId), inputName (inName),
      knownProperties (std::move (known)), properties { {}, {}, false }
{
    // This read may go unanswered; the methods that need the properties ask again.
    takeProperties();
}

AlsaDevice::~AlsaDevice()
{
    close();
}

void AlsaDevice::takeProperties()
{
    // Once answered, the properties and the lists made from them stay fixed for this device's
    // life.
    if (properties.answered)
        return;

    properties = knownProperties->read (inputId, outputId);
    const auto& in = properties.input;
    const auto& out = properties.output;
    inputNames = channelNames (in.maxChannels);
    outputNames = channelNames (out.maxChannels);
    sampleRates = shareAlsaRates (in.sampleRates, out.sampleRates);
    bufferSizes = shareAlsaBufferSizes (in.bufferSizes, out.bufferSizes);
    // Kept as text for open(), which refuses with it only when both directions are wanted.
    unsharedRates = sampleRates.isEmpty() ? describeUnsharedRates (inputId, in.sampleRates, outputId, out.sampleRates) : String();
}

// With 128, 256 and 512 offered, 300 gives 256. A tie keeps the size listed first: 192 is 64 away
// from both 128 and 256 and gives 128. With nothing offered, the size passes unchanged.
int AlsaDevice::nearestOfferedBufferSize (int size)
{
    takeProperties();

    if (bufferSizes.isEmpty() || bufferSizes.contains (size))
        return size;

    auto nearest = bufferSizes.getFirst();

    for (auto offered : bufferSizes)
        if (std::abs (offered - size) < std::abs (nearest - size))
            nearest = offered;

    return nearest;
}

bool AlsaDevice::isStillOpening (AudioIODevice& device)
{
    auto* alsa = dynamic_cast<AlsaDevice*> (&device);

    if (alsa == nullptr)
        return false;

    alsa->takeProperties();
    // Unanswered properties count as opening too, even though no session exists yet.
    return ! alsa->properties.answered || (alsa->session != nullptr && ! alsa->session->hasOpened());
}

// An empty result does not prove success: it also comes back for a device still opening, one
// without a session or one of another type.
String AlsaDevice::getOpenFailure (AudioIODevice& device)
{
    auto* alsa = dynamic_cast<AlsaDevice*> (&device);
    return alsa != nullptr && alsa->session != nullptr && alsa->session->hasOpened() ? alsa->session->getOpenError() : String();
}

bool AlsaDevice::sharesAStream (AudioIODevice& first, AudioIODevice& second)
{
    const auto* a = dynamic_cast<AlsaDevice*> (&first);
    const auto* b = dynamic_cast<AlsaDevice*> (&second);

    if (a == nullptr || b == nullptr)
        return false;

    // Ids are compared across directions as well, so one device's input matches the other's
    // output. Empty ids are skipped, or two devices that both lack an input would seem to share
    // one.
    for (const auto& id : { a->inputId, a->outputId })
        if (id.isNotEmpty() && (id == b->inputId || id == b->outputId))
            return true;

    return false;
}

String AlsaDevice::describe() const
{
    return inputName.isEmpty() || inputName == getName() ? getName().quoted()
                                                         : getName().quoted() + " with the input " + inputName.quoted();
}

// Each direction in use has to go through the sound server; one without an id does not count
// against it, but a device with neither gives false.
bool AlsaDevice::goesThroughSoundServer()
{
    takeProperties();
    return properties.answered && (inputId.isNotEmpty() || outputId.isNotEmpty())
        && (inputId.isEmpty() || properties.input.throughSoundServer) && (outputId.isEmpty() || properties.output.throughSoundServer);
}

String AlsaDevice::open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                         double newSampleRate, int newBufferSize)
{
    takeProperties();

    if (! properties.answered)
    {
        // A session from an earlier open must not play on after this one was refused.
        close();
        return openError = notAnsweredMessage;
    }

    // An offered size runs exactly: the size told is the period the streams settle on.
    bufferSize = nearestOfferedBufferSize (newBufferSize > 0 ? newBufferSize : getDefaultBufferSize());
    sampleRate = newSampleRate > 0.0 ? newSampleRate : preferredAlsaRate (sampleRates);

    AlsaSession::Request request { inputId, outputId, inputChannels, outputChannels,
                                   properties.input.minChannels, properties.input.maxChannels,
                                   properties.output.minChannels, properties.output.maxChannels,
                                   sampleRate, bufferSize };

    // Channels asked of a direction without a device are dropped, so the checks below and the
    // session see none.
    if (inputId.isEmpty())
        request.inputs.clear();

    if (outputId.isEmpty())
        request.outputs.clear();

    // The same request again (the list follower and the saved setup often ask twice) keeps a
    // session still opening or playing: a device slow to open would otherwise start over each time.
    if (session != nullptr && ! session->hasFailed() && request == sessionRequest)
    {
        // The session stays but its callback goes, so the caller has to call start() again, as
        // after a fresh open.
        stop();
        bufferSize = session->settleBufferSize();
        openError.clear();
        return {};
    }

    // Closed before the checks below, so a refused request leaves no session behind.
    close();

    // A request for one direction alone passes, as it needs no rate in common.
    if (! request.inputs.isZero() && ! request.outputs.isZero() && unsharedRates.isNotEmpty())
        return openError = unsharedRates;

    // Refused only when neither direction gets a stream; one of them is enough.
    if (planAlsaChannels (request.inputs, (int) request.minInputs, (int) request.maxInputs).streamChannels == 0
        && planAlsaChannels (request.outputs, (int) request.minOutputs, (int) request.maxOutputs).streamChannels == 0)
        return openError = "no channels";

    // Not waited for: the device plays once it has opened, or tells its callback why not.
    sessionRequest = request;
    session = AlsaSession::start (request);
    // The session's own size replaces the one asked for, so callers read what it settled on.
    bufferSize = session->settleBufferSize();
    openError.clear();
    return {};
}

void AlsaDevice::close()
{
    // Comes first, while the session is still there to have its callback taken away.
    stop();

    // Its thread closes the streams; the next session of the same device waits for that on its own.
    if (auto closing = std::exchange (session, nullptr))
    {
        // Marked at once, so that a session opened next (this device's own) waits for the close.
        closing->requestFinish();
        // The call captures the session and not this device, which may be deleted before finish()
        // returns.
        BoundedCall::inBackground ([closing] { closing->finish(); });
    }
}

void AlsaDevice::start (AudioIODeviceCallback* newCallback)
{
    // Without a session nothing would call the callback, so it is neither told of a start nor
    // kept.
    if (session == nullptr)
        newCallback = nullptr;

    // Told before the session gets it, so the callback can prepare itself for this rate and buffer
    // size ahead of the first block.
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);

    callback = newCallback;
    started = newCallback != nullptr;

    if (session != nullptr)
        session->setCallback (newCallback);
}

void AlsaDevice::stop()
{
    // The session lets go of the callback before the callback hears that it stopped.
    if (session != nullptr)
        session->setCallback (nullptr);

    started = false;

    // The exchange clears the field first, so a second stop(), such as the one in close(), tells
    // nobody again.
    if (auto* old = std::exchange (callback, nullptr))
        old->audioDeviceStopped();
}

String AlsaDevice::getLastError()
{
    // A failure of the running session goes before the error kept from open(), which is empty once
    // a session was started.
    if (session != nullptr)
        if (auto failure = session->getFailure(); failure.isNotEmpty())
            return failure;

    return openError;
}

int AlsaDevice::getCurrentBitDepth()
{
    const auto depth = session != nullptr ? session->getBitDepth() : 0;
    // Gives 16 until the session reports a depth above zero.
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
