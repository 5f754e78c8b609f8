#include "standalone/audio/JackDeviceType.h"

#include "standalone/audio/BoundedCall.h"
#include "standalone/audio/StandaloneDeviceRules.h"

#include <vector>

namespace juce::gravlok_standalone
{
namespace
{
/** How long the message thread waits on the JACK server to close a client (a quit's close too),
    and to make or open one (a loaded server may take a while to register a client's ports). */
constexpr int closeTimeoutMs = 1000;
constexpr int openTimeoutMs = 3000;

constexpr const char* serverHangsMessage = "The JACK server does not answer";

/** Runs call as a BoundedCall, counted in inside while it runs. */
template <typename Result>
std::optional<Result> callInside (std::shared_ptr<std::atomic<int>> inside, std::function<Result()> call, int timeoutMs)
{
    ++*inside;
    return BoundedCall::returning<Result> ([inside, call = std::move (call)]
    {
        auto result = call();
        --*inside;
        return result;
    }, timeoutMs);
}

/** Keeps what a call set aside may still use: never deleted, yet reachable, as it is no leak. */
template <typename Object>
void leaveBehind (std::unique_ptr<Object> object)
{
    static auto* left = new std::vector<std::unique_ptr<Object>>();
    left->push_back (std::move (object));
}
} // namespace

/** The framework's device, handed back to the type when deleted. Its callbacks pass through
    here: a stop on a thread other than the message thread is the server's shutdown, which
    closes the framework's device on the server's thread. From then on nothing here reads or
    closes it (the server's thread may still be inside its close()); it is kept.
    Everything that may wait on the server (an open, a close) runs as a BoundedCall, after the
    framework's device was stopped here, so it never calls back from there. A call that is late
    sets the device aside: nothing here touches it again, as after a lost server. */
class JackDeviceType::Device : public AudioIODevice,
                               private AudioIODeviceCallback
{
public:
    Device (JackDeviceType& ownerType, std::unique_ptr<AudioIODevice> frameworkDevice, const String& input, const String& output)
        : AudioIODevice (frameworkDevice->getName(), frameworkDevice->getTypeName()),
          inputName (input), outputName (output), owner (ownerType), device (std::move (frameworkDevice)),
          callsInside (ownerType.callsInside)
    {
    }

    ~Device() override
    {
        close();
        owner.release (std::move (device), lostServer, setAside);
    }

    /** The JACK clients it reads and plays into, as it was made. */
    const String inputName, outputName;

    StringArray getOutputChannelNames() override     { return answers() ? device->getOutputChannelNames() : StringArray(); }
    StringArray getInputChannelNames() override      { return answers() ? device->getInputChannelNames() : StringArray(); }
    Array<double> getAvailableSampleRates() override { return answers() ? device->getAvailableSampleRates() : Array<double>(); }
    Array<int> getAvailableBufferSizes() override    { return answers() ? device->getAvailableBufferSizes() : Array<int>(); }
    int getDefaultBufferSize() override              { return answers() ? device->getDefaultBufferSize() : 0; }

    String open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                 double sampleRate, int bufferSizeSamples) override
    {
        if (lostServer)
            return "No JACK client running";

        if (setAside || callsInside->load() > 0)
            return serverHangsMessage;

        stop();
        auto* framework = device.get();
        const auto error = callInside<String> (callsInside, [framework, inputChannels, outputChannels, sampleRate, bufferSizeSamples]
        {
            return framework->open (inputChannels, outputChannels, sampleRate, bufferSizeSamples);
        }, openTimeoutMs);

        setAside = ! error.has_value();
        return error.value_or (serverHangsMessage);
    }

    void close() override
    {
        if (! answers())
            return;

        stop();

        // Another call is still inside the server: this one would only wait for it too.
        if (callsInside->load() > 0)
        {
            setAside = true;
            return;
        }

        auto* framework = device.get();
        setAside = ! callInside<bool> (callsInside, [framework] { framework->close(); return true; }, closeTimeoutMs).has_value();
    }

    bool isOpen() override                                 { return answers() && device->isOpen(); }

    void start (AudioIODeviceCallback* newCallback) override
    {
        if (! answers())
            return;

        // The framework's device tells the old callback that it stopped from inside its stop(),
        // on this thread: once it returns, the device calls nothing of ours.
        if (newCallback == nullptr)
        {
            device->stop();
            callback = nullptr;
            return;
        }

        callback = newCallback;
        device->start (this);
    }

    void stop() override                                   { start (nullptr); }
    bool isPlaying() override                              { return answers() && device->isPlaying(); }
    String getLastError() override                         { return setAside ? serverHangsMessage : device->getLastError(); }
    int getCurrentBufferSizeSamples() override             { return answers() ? device->getCurrentBufferSizeSamples() : 0; }
    double getCurrentSampleRate() override                 { return answers() ? device->getCurrentSampleRate() : 0.0; }
    int getCurrentBitDepth() override                      { return answers() ? device->getCurrentBitDepth() : 0; }
    BigInteger getActiveOutputChannels() const override    { return answers() ? device->getActiveOutputChannels() : BigInteger(); }
    BigInteger getActiveInputChannels() const override     { return answers() ? device->getActiveInputChannels() : BigInteger(); }
    int getOutputLatencyInSamples() override               { return answers() ? device->getOutputLatencyInSamples() : 0; }
    int getInputLatencyInSamples() override                { return answers() ? device->getInputLatencyInSamples() : 0; }
    bool hasControlPanel() const override                  { return answers() && device->hasControlPanel(); }
    bool showControlPanel() override                       { return answers() && device->showControlPanel(); }
    bool setAudioPreprocessingEnabled (bool on) override   { return answers() && device->setAudioPreprocessingEnabled (on); }
    int getXRunCount() const noexcept override             { return answers() ? device->getXRunCount() : 0; }

private:
    bool answers() const noexcept { return ! lostServer && ! setAside; }

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples, const AudioIODeviceCallbackContext& context) override
    {
        callback->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
    }

    void audioDeviceAboutToStart (AudioIODevice*) override    { callback->audioDeviceAboutToStart (this); }
    void audioDeviceError (const String& message) override    { callback->audioDeviceError (message); }

    void audioDeviceStopped() override
    {
        if (! MessageManager::existsAndIsCurrentThread())
            lostServer = true;

        callback->audioDeviceStopped();
    }

    JackDeviceType& owner;
    std::unique_ptr<AudioIODevice> device;
    AudioIODeviceCallback* callback = nullptr;
    std::atomic<bool> lostServer { false };
    std::shared_ptr<std::atomic<int>> callsInside;

    /** A call into the framework's device was late and may still be inside it (message thread). */
    bool setAside = false;
};

//==============================================================================
JackDeviceType::JackDeviceType (std::unique_ptr<AudioIODeviceType> frameworkJackType, JackServerRead& serverToAsk)
    : AudioIODeviceType (frameworkJackType->getTypeName()), type (std::move (frameworkJackType)), server (serverToAsk)
{
    type->addListener (this);
    server.addListener (this);
    jackServerAnswered (server.getLastPorts());
}

JackDeviceType::~JackDeviceType()
{
    server.removeListener (this);
    type->removeListener (this);

    // A device set aside tells the framework's type of its ports whenever its call ends, and a
    // making set aside is still inside it.
    if (numSetAsideDevices > 0 || callsInside->load() > 0)
        leaveBehind (std::move (type));
}

void JackDeviceType::scanForDevices()
{
    server.ask();
}

void JackDeviceType::jackServerAnswered (const JackServerRead::Answer& answer)
{
    // The framework's names: every client with ports of the direction, but the program's own.
    const auto ports = answer.value_or (JackServerRead::Ports {});
    auto inputs = findJackClients (ports, true);
    auto outputs = findJackClients (ports, false);
    inputs.removeString (ownJackClient);
    outputs.removeString (ownJackClient);

    if (inputs == inputNames && outputs == outputNames)
        return;

    inputNames = inputs;
    outputNames = outputs;
    callDeviceChangeListeners();
}

StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const { return wantInputNames ? inputNames : outputNames; }
// The framework's type names its first device; asked, it reads what a making on a call of its
// own may be writing.
int JackDeviceType::getDefaultDeviceIndex (bool) const          { return 0; }
bool JackDeviceType::hasSeparateInputsAndOutputs() const        { return type->hasSeparateInputsAndOutputs(); }

int JackDeviceType::getIndexOfDevice (AudioIODevice* device, bool asInput) const
{
    if (auto* ours = dynamic_cast<Device*> (device))
        return asInput ? inputNames.indexOf (ours->inputName) : outputNames.indexOf (ours->outputName);

    return -1;
}

AudioIODevice* JackDeviceType::createDevice (const String& outputDeviceName, const String& inputDeviceName)
{
    if (callsInside->load() > 0)
        return nullptr;

    // The framework's type makes only devices its own scan listed, and its device opens its
    // libjack client as it is made. One made too late is deleted on the call's thread: nothing
    // else ever saw it.
    auto* frameworkType = type.get();
    auto device = callInside<std::unique_ptr<AudioIODevice>> (callsInside, [frameworkType, outputDeviceName, inputDeviceName]
    {
        frameworkType->scanForDevices();
        return std::unique_ptr<AudioIODevice> (frameworkType->createDevice (outputDeviceName, inputDeviceName));
    }, openTimeoutMs);

    if (! device.has_value() || *device == nullptr)
        return nullptr;

    return new Device (*this, std::move (*device), inputDeviceName, outputDeviceName);
}

void JackDeviceType::audioDeviceListChanged()
{
    // An open on a call of its own tells of its ports from there.
    if (MessageManager::existsAndIsCurrentThread())
        callDeviceChangeListeners();
    else
        triggerAsyncUpdate();
}

void JackDeviceType::handleAsyncUpdate()
{
    callDeviceChangeListeners();
}

void JackDeviceType::release (std::unique_ptr<AudioIODevice> device, bool lostServer, bool setAside)
{
    if (lostServer)
        keptDevices.add (device.release());
    else if (setAside)
    {
        // Left to the call still inside it, for good: a quit ends the process under it.
        ++numSetAsideDevices;
        leaveBehind (std::move (device));
    }
}
} // namespace juce::gravlok_standalone
