#include "standalone/audio/jack/JackClientDevice.h"

#include <thread>

namespace juce::gravlok_standalone
{
namespace
{
/** The names of a client's ports of one direction, in the server's order. */
StringArray findClientPorts (const JackLibrary& jack, jack_client_t* client, const String& clientName, unsigned long flags)
{
    StringArray names;

    if (clientName.isEmpty())
        return names;

    if (auto** ports = jack.getPorts (client, nullptr, nullptr, flags))
    {
        for (auto** port = ports; *port != nullptr; ++port)
            if (const auto name = String (CharPointer_UTF8 (*port)); name.upToFirstOccurrenceOf (":", false, false) == clientName)
                names.add (name);

        jack.freeMemory (ports);
    }

    return names;
}

/** What the callback running on this thread is told was left out before its block, and how
    long the callbacks of the block before overran it. */
thread_local int64 framesLeftOutBeforeBlock = 0;
thread_local double overranBeforeBlock = 0.0;

StringArray shortNames (const StringArray& portNames)
{
    StringArray names;

    for (const auto& name : portNames)
        names.add (name.fromFirstOccurrenceOf (":", false, false));

    return names;
}
} // namespace

JackClientDevice::JackClientDevice (const String& clientName, const String& inputClient, const String& outputClient,
                                    std::function<void()> onChanged)
    : AudioIODevice (outputClient.isEmpty() ? inputClient : outputClient, "JACK"),
      inputName (inputClient), outputName (outputClient), jack (JackLibrary::get()), changed (std::move (onChanged))
{
    client = jack.openClient (clientName.toRawUTF8());

    if (client == nullptr)
        return;

    givenName = CharPointer_UTF8 (jack.getClientName (client));

    // The sources of the client it reads are its inputs; the sinks of the one it plays into, its outputs.
    inputChannels = shortNames (findClientPorts (jack, client, inputName, JackPortIsOutput));
    outputChannels = shortNames (findClientPorts (jack, client, outputName, JackPortIsInput));
    inputChannels.removeRange (maxChannels, inputChannels.size());
    outputChannels.removeRange (maxChannels, outputChannels.size());

    registerPorts (inputChannels, inputPorts, "in_", JackPortIsInput);
    registerPorts (outputChannels, outputPorts, "out_", JackPortIsOutput);

    inputBuffers.resize (inputPorts.size() + 1);
    outputBuffers.resize (outputPorts.size() + 1);
    bufferSize = jack.getBufferSize (client);
    sampleRate = jack.getSampleRate (client);
}

void JackClientDevice::registerPorts (StringArray& channels, std::vector<jack_port_t*>& ports, const char* prefix, unsigned long flags)
{
    // A channel whose port the server refused is not offered.
    for (int i = 0; i < channels.size(); ++i)
    {
        auto* port = jack.portRegister (client, (prefix + String (i + 1)).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);

        if (port == nullptr)
        {
            channels.removeRange (i, channels.size());
            return;
        }

        ports.push_back (port);
    }
}

JackClientDevice::~JackClientDevice()
{
    close();
    cancelPendingUpdate();

    if (client != nullptr && ! serverGone.load())
        jack.clientClose (client);
}

Array<double> JackClientDevice::getAvailableSampleRates()
{
    Array<double> rates;

    if (sampleRate.load() > 0)
        rates.add (getCurrentSampleRate());

    return rates;
}

Array<int> JackClientDevice::getAvailableBufferSizes()
{
    Array<int> sizes;

    if (bufferSize.load() > 0)
        sizes.add (getCurrentBufferSizeSamples());

    return sizes;
}

String JackClientDevice::open (const BigInteger& inputsWanted, const BigInteger& outputsWanted, double, int)
{
    close();
    lastError.clear();

    if (client == nullptr || serverGone.load())
        return lastError = noClientMessage;

    xruns = 0;

    {
        // libjack's thread reads the ports made before under this lock, and libjack hands it the
        // callbacks where a sanitizer cannot see: taken here, the order is in its view too.
        const std::lock_guard lock (connectionsLock);
        setCallbacks (true);
    }

    if (jack.activate (client) != 0)
    {
        setCallbacks (false);
        return lastError = "The JACK server did not let the client play";
    }

    opened = true;

    // The channels asked for, by their place among the client's ports now.
    const auto sources = findClientPorts (jack, client, inputName, JackPortIsOutput);
    const auto sinks = findClientPorts (jack, client, outputName, JackPortIsInput);

    for (int i = 0; i < jmin (sources.size(), (int) inputPorts.size()); ++i)
        if (inputsWanted[i])
            jack.connect (client, sources[i].toRawUTF8(), jack.portName (inputPorts[(size_t) i]));

    for (int i = 0; i < jmin (sinks.size(), (int) outputPorts.size()); ++i)
        if (outputsWanted[i])
            jack.connect (client, jack.portName (outputPorts[(size_t) i]), sinks[i].toRawUTF8());

    bufferSize = jack.getBufferSize (client);
    sampleRate = jack.getSampleRate (client);
    readLatencies();
    readConnections();
    activeInputs = connectedInputs.load();
    activeOutputs = connectedOutputs.load();
    return {};
}

void JackClientDevice::close()
{
    stop();

    if (! opened.exchange (false) || serverGone.load())
        return;

    jack.deactivate (client);
    setCallbacks (false);
}

void JackClientDevice::setCallbacks (bool on)
{
    // Once inactive, libjack calls back only a shutdown, which finds nothing to stop.
    auto* arg = on ? this : nullptr;
    jack.setProcessCallback (client, process, arg);
    jack.setPortConnectCallback (client, portsConnected, arg);
    jack.setGraphOrderCallback (client, graphChanged, arg);
    jack.setXRunCallback (client, xrun, arg);
    jack.setBufferSizeCallback (client, blockSizeChanged, arg);
    jack.onInfoShutdown (client, shutDown, arg);
}

void JackClientDevice::start (AudioIODeviceCallback* next)
{
    if (! opened.load() || next == callback.load())
        return;

    if (next != nullptr)
    {
        startedBlockSize = bufferSize.load();
        next->audioDeviceAboutToStart (this);
    }

    if (auto* old = swapCallback (next))
        old->audioDeviceStopped();
}

AudioIODeviceCallback* JackClientDevice::swapCallback (AudioIODeviceCallback* next)
{
    auto* old = callback.exchange (next);

    // A block that took the old callback entered before the exchange: wait for it to leave, as
    // another device would hold its lock for it.
    for (const auto entered = cyclesEntered.load(); cyclesLeft.load() < entered;)
        std::this_thread::yield();

    return old;
}

int JackClientDevice::process (jack_nframes_t numFrames, void* arg)
{
    if (arg != nullptr)
        static_cast<JackClientDevice*> (arg)->processBlock ((int) numFrames);

    return 0;
}

void JackClientDevice::processBlock (int numFrames)
{
    const auto cycle = cyclesEntered.fetch_add (1) + 1;
    auto* current = callback.load();
    const auto inputs = activeInputs.load(), outputs = activeOutputs.load();
    int numInputs = 0, numOutputs = 0;

    for (size_t i = 0; i < inputPorts.size(); ++i)
        if ((inputs >> i) & 1)
            inputBuffers[(size_t) numInputs++] = static_cast<float*> (jack.portGetBuffer (inputPorts[i], (jack_nframes_t) numFrames));

    for (size_t i = 0; i < outputPorts.size(); ++i)
        if ((outputs >> i) & 1)
            outputBuffers[(size_t) numOutputs++] = static_cast<float*> (jack.portGetBuffer (outputPorts[i], (jack_nframes_t) numFrames));

    countLeftOut (numFrames, current != nullptr);

    if (current == nullptr)
    {
        for (int i = 0; i < numOutputs; ++i)
            FloatVectorOperations::clear (outputBuffers[(size_t) i], numFrames);
    }
    else
    {
        // Called back with no port connected too: the program runs, and its server with it.
        framesLeftOutBeforeBlock = leftOut.exchange (0, std::memory_order_relaxed);
        overranBeforeBlock = overran.load (std::memory_order_relaxed);
        const auto began = Time::getMillisecondCounterHiRes();
        current->audioDeviceIOCallbackWithContext (inputBuffers.data(), numInputs, outputBuffers.data(), numOutputs, numFrames, {});
        framesLeftOutBeforeBlock = 0;
        overranBeforeBlock = 0.0;

        // Every callback on this thread is the program's: one held up overruns the block for all.
        const auto rate = (double) sampleRate.load();
        const auto took = (Time::getMillisecondCounterHiRes() - began) * 0.001;
        overran.store (rate > 0.0 ? jmax (0.0, took - numFrames / rate) : 0.0, std::memory_order_relaxed);
    }

    cyclesLeft.store (cycle);
}

void JackClientDevice::countLeftOut (int numFrames, bool delivered)
{
    // The server's frame time counts every cycle it ran: one further on than where the last
    // cycle ended is what this client missed (the program stopped, or too late). A late client
    // may then be run for cycles it missed at the frame time it has already been given: a block
    // the take holds twice, which fills it as much. Counted from the first cycle on, across
    // restarts and a close and open, which leave out frames too.
    const auto frame = jack.lastFrameTime (client);
    const auto missed = (int32) (frame - cycleEnd.exchange (frame + (jack_nframes_t) numFrames, std::memory_order_relaxed));
    const auto before = leftOut.load (std::memory_order_relaxed);
    leftOut.store ((before < 0 ? 0 : before + jmax (-numFrames, missed)) + (delivered ? 0 : numFrames), std::memory_order_relaxed);
}

int64 JackClientDevice::getFramesLeftOutBeforeBlock() noexcept
{
    return framesLeftOutBeforeBlock;
}

double JackClientDevice::getSecondsOverranBeforeBlock() noexcept
{
    return overranBeforeBlock;
}

void JackClientDevice::portsConnected (jack_port_id_t, jack_port_id_t, int, void* arg)
{
    if (auto* device = static_cast<JackClientDevice*> (arg))
    {
        device->readConnections();
        device->triggerAsyncUpdate();
    }
}

int JackClientDevice::graphChanged (void* arg)
{
    // The server makes a patch current at its next cycle and may tell of it before, while that
    // cycle waits (on this client, late): the ports read then are the old ones. It tells of the new
    // graph once it is current.
    portsConnected (0, 0, 0, arg);
    return 0;
}

int JackClientDevice::xrun (void* arg)
{
    if (auto* device = static_cast<JackClientDevice*> (arg))
        device->xruns.fetch_add (1, std::memory_order_relaxed);

    return 0;
}

int JackClientDevice::blockSizeChanged (jack_nframes_t numFrames, void* arg)
{
    if (auto* device = static_cast<JackClientDevice*> (arg))
    {
        device->bufferSize = numFrames;
        device->triggerAsyncUpdate();
    }

    return 0;
}

void JackClientDevice::shutDown (jack_status_t, const char*, void* arg)
{
    auto* device = static_cast<JackClientDevice*> (arg);

    if (device == nullptr || device->serverGone.exchange (true))
        return;

    // The client is the server's no more: nothing here touches it again.
    device->opened = false;

    if (auto* old = device->swapCallback (nullptr))
        old->audioDeviceStopped();
}

void JackClientDevice::readConnections()
{
    // An open and libjack's thread may both read: the later read is the one kept.
    const std::lock_guard lock (connectionsLock);

    const auto connected = [this] (const std::vector<jack_port_t*>& ports)
    {
        Mask mask = 0;

        for (size_t i = 0; i < ports.size(); ++i)
            if (jack.portConnected (ports[i]) > 0)
                mask |= Mask (1) << i;

        return mask;
    };

    connectedInputs = connected (inputPorts);
    connectedOutputs = connected (outputPorts);
}

void JackClientDevice::readLatencies()
{
    const auto latest = [this] (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode)
    {
        jack_nframes_t latency = 0;

        for (auto* port : ports)
        {
            jack_latency_range_t range {};
            jack.portGetLatencyRange (port, mode, &range);
            latency = jmax (latency, range.max);
        }

        return (int) latency;
    };

    inputLatency = latest (inputPorts, JackCaptureLatency);
    outputLatency = latest (outputPorts, JackPlaybackLatency);
}

void JackClientDevice::handleAsyncUpdate()
{
    const auto inputs = connectedInputs.load(), outputs = connectedOutputs.load();
    auto* current = callback.load();
    const auto resized = current != nullptr && startedBlockSize != bufferSize.load();

    if (inputs == activeInputs.load() && outputs == activeOutputs.load() && ! resized)
        return;

    // The callback starts again for the channels and block size it is given now.
    if (current != nullptr)
        start (nullptr);

    activeInputs = inputs;
    activeOutputs = outputs;

    if (current != nullptr)
        start (current);

    if (changed)
        changed();
}

BigInteger JackClientDevice::toBits (Mask mask)
{
    BigInteger bits;

    for (int i = 0; i < maxChannels; ++i)
        if ((mask >> i) & 1)
            bits.setBit (i);

    return bits;
}
} // namespace juce::gravlok_standalone
