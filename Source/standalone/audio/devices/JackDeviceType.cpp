#include "standalone/audio/devices/JackDeviceType.h"

#include "standalone/audio/jack/JackClientDevice.h"
#include "standalone/audio/devices/StandaloneDeviceRules.h"

#include <mutex>
#include <optional>
#include <vector>

namespace juce::gravlok_standalone
{
namespace
{
constexpr const char* lostServerMessage = "No JACK client running";
constexpr const char* notListedMessage = "The JACK server no longer lists it";

/** How long the calls' thread waits for the message thread before it deletes a device anyway (a
    quit stops the messages). */
constexpr int postedUpdateWaitMs = 5000;

/** Keeps what a call may still use: never deleted, yet reachable, as it is no leak. Any thread. */
template <typename Object>
void leaveBehind (std::unique_ptr<Object> object)
{
    static auto* lock = new std::mutex();
    static auto* left = new std::vector<std::unique_ptr<Object>>();
    const std::lock_guard hold (*lock);
    left->push_back (std::move (object));
}

/** Whether libjack may still call the device back through a client its server shut down. */
bool mayBeCalledBack (AudioIODevice* device)
{
    auto* client = dynamic_cast<JackClientDevice*> (device);
    return client != nullptr && client->hasLostServer();
}

/** The channel names a device gives a client, from the server's last answer. */
StringArray listedChannels (const std::vector<JackPort>& ports, const String& client, bool sources)
{
    StringArray names;

    for (const auto& port : ports)
        if (port.isOutput == sources && port.getClientName() == client)
            names.add (port.getShortName());

    return names;
}
} // namespace

/** The driver's device, made, opened, closed and deleted by the type's calls (JackCalls), which
    share it with this: the message thread touches it only while none of its calls is out. Its
    callbacks pass through here: a stop on a thread other than the message thread is the server's
    shutdown. From then on nothing here reads or closes it; it is kept. The driver's device is
    stopped here before any call, so it never calls back from one. The program's callback is
    started only once the open answered, so it is prepared for the server's own rate and block
    size. */
class JackDeviceType::Device : public AudioIODevice,
                               private AudioIODeviceCallback
{
public:
    Device (JackDeviceType& ownerType, const String& input, const String& output)
        : AudioIODevice (output.isEmpty() ? input : output, ownerType.getTypeName()),
          inputName (input), outputName (output), owner (ownerType)
    {
        made->owner = this;

        // The driver's device opens its libjack client as it is made.
        ask ([made = made, driver = owner.type.get(), input, output]
        {
            if (made->wanted.load())
                made->device.reset (driver->createDevice (output, input));
        }, {});
    }

    ~Device() override
    {
        close();
        made->owner = nullptr;
        made->wanted = false;

        if (lostServer)
        {
            if (callsOut == 0)
                owner.keptDevices.add (made->device.release());
            else
                leaveBehind (std::move (made->device));

            return;
        }

        // Deleted where it was made (deleting closes its libjack client), in its turn, so the next
        // client made takes the name again; and only once the message thread has handled what the
        // driver's device posted to it before its close (an update of its ports, which it runs
        // there on itself): a message posted now comes after that. Only this thread waits for it.
        owner.calls.ask ([made = made]
        {
            const auto handled = std::make_shared<WaitableEvent>();

            if (MessageManager::callAsync ([handled] { handled->signal(); }))
                handled->wait (postedUpdateWaitMs);

            if (mayBeCalledBack (made->device.get()))
                leaveBehind (std::move (made->device));
            else
                made->device = nullptr;
        });
    }

    /** The JACK clients it reads and plays into, as it was made. */
    const String inputName, outputName;

    bool isStillOpening() const noexcept { return request.has_value() && ! opened && failure.isEmpty() && ! lostServer; }
    const String& getFailure() const noexcept { return failure; }

    String getClientName() const
    {
        auto* own = ready() ? dynamic_cast<JackClientDevice*> (made->device.get()) : nullptr;
        return own != nullptr ? own->getClientName() : String();
    }

    StringArray getOutputChannelNames() override
    {
        return ready() ? made->device->getOutputChannelNames() : listedChannels (owner.server.getLastPorts(), outputName, false);
    }

    StringArray getInputChannelNames() override
    {
        return ready() ? made->device->getInputChannelNames() : listedChannels (owner.server.getLastPorts(), inputName, true);
    }

    Array<double> getAvailableSampleRates() override { return ready() ? made->device->getAvailableSampleRates() : Array<double>(); }
    Array<int> getAvailableBufferSizes() override    { return ready() ? made->device->getAvailableBufferSizes() : Array<int>(); }
    int getDefaultBufferSize() override              { return ready() ? made->device->getDefaultBufferSize() : 0; }

    /** Asks for the open and returns at once; the device plays once it answered. */
    String open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                 double sampleRate, int bufferSizeSamples) override
    {
        if (lostServer)
            return lostServerMessage;

        stop();
        request = Request { inputChannels, outputChannels, sampleRate, bufferSizeSamples };
        opened = false;
        failure.clear();

        ask ([made = made, inputChannels, outputChannels, sampleRate, bufferSizeSamples]
        {
            if (made->wanted.load())
                made->openError = made->device == nullptr ? String (notListedMessage)
                                                          : made->device->open (inputChannels, outputChannels, sampleRate, bufferSizeSamples);
        }, [opening = ++openings] (Device& device) { device.openAnswered (opening); });

        return {};
    }

    void close() override
    {
        stop();

        if (! std::exchange (request, std::nullopt).has_value() || lostServer)
            return;

        opened = false;
        ++openings;   // an open still out answers nothing now
        ask ([made = made]
        {
            if (made->device != nullptr)
                made->device->close();
        }, {});
    }

    bool isOpen() override { return request.has_value() && failure.isEmpty() && ! lostServer; }

    void start (AudioIODeviceCallback* newCallback) override
    {
        // The driver's device tells the old callback that it stopped from inside its stop(),
        // on this thread: once it returns, the device calls nothing of ours.
        if (std::exchange (driverStarted, false) && ! lostServer)
            made->device->stop();

        callback = newCallback;
        startIfOpened();
    }

    void stop() override                                   { start (nullptr); }

    /** While it opens too: it plays once it has. */
    bool isPlaying() override
    {
        return callback != nullptr && (isStillOpening() || (driverStarted && ready() && made->device->isPlaying()));
    }

    String getLastError() override                         { return failure.isNotEmpty() ? failure : ready() ? made->device->getLastError() : String(); }

    /** What was asked until the open answered; then the server's. */
    int getCurrentBufferSizeSamples() override             { return answered() ? made->device->getCurrentBufferSizeSamples() : asked().bufferSize; }
    double getCurrentSampleRate() override                 { return answered() ? made->device->getCurrentSampleRate() : asked().sampleRate; }
    BigInteger getActiveOutputChannels() const override    { return answered() ? made->device->getActiveOutputChannels() : asked().outputs; }
    BigInteger getActiveInputChannels() const override     { return answered() ? made->device->getActiveInputChannels() : asked().inputs; }

    int getCurrentBitDepth() override                      { return ready() ? made->device->getCurrentBitDepth() : 32; }
    int getOutputLatencyInSamples() override               { return ready() ? made->device->getOutputLatencyInSamples() : 0; }
    int getInputLatencyInSamples() override                { return ready() ? made->device->getInputLatencyInSamples() : 0; }
    bool hasControlPanel() const override                  { return ready() && made->device->hasControlPanel(); }
    bool showControlPanel() override                       { return ready() && made->device->showControlPanel(); }
    bool setAudioPreprocessingEnabled (bool on) override   { return ready() && made->device->setAudioPreprocessingEnabled (on); }
    int getXRunCount() const noexcept override             { return ready() ? made->device->getXRunCount() : 0; }

private:
    /** What the device and its calls share. */
    struct Made
    {
        /** The driver's device: its calls' while one is out, else the message thread's. */
        std::unique_ptr<AudioIODevice> device;

        /** Its last open's answer, read once that answered. */
        String openError;

        /** False once the device went: a making or opening whose turn comes then does nothing. */
        std::atomic<bool> wanted { true };

        /** The device, while it exists (message thread). */
        Device* owner = nullptr;
    };

    struct Request
    {
        BigInteger inputs, outputs;
        double sampleRate = 0.0;
        int bufferSize = 0;
    };

    /** Whether the driver's device is there for the message thread to use. */
    bool ready() const noexcept { return callsOut == 0 && made->device != nullptr && ! lostServer; }

    bool answered() const noexcept { return opened && ready(); }
    Request asked() const { return request.value_or (Request {}); }

    void ask (std::function<void()> call, std::function<void (Device&)> answer)
    {
        ++callsOut;
        owner.calls.ask (std::move (call), [made = made, answer = std::move (answer)]
        {
            if (auto* device = made->owner)
            {
                --device->callsOut;

                if (answer)
                    answer (*device);
            }
        });
    }

    void openAnswered (int opening)
    {
        if (opening != openings)
            return;   // closed or opened again since

        if (made->openError.isNotEmpty())
        {
            fail (made->openError);
            return;
        }

        opened = true;
        startIfOpened();
    }

    void startIfOpened()
    {
        if (callback == nullptr || ! answered() || driverStarted)
            return;

        driverStarted = true;
        made->device->start (this);
    }

    void fail (const String& reason)
    {
        failure = reason;
        Logger::writeToLog ("The JACK device " + getName().quoted() + " did not open: " + reason);

        // The device manager tells its listeners (the settings page, the status) that it changed.
        owner.callDeviceChangeListeners();
    }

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
    std::shared_ptr<Made> made = std::make_shared<Made>();
    AudioIODeviceCallback* callback = nullptr;
    std::atomic<bool> lostServer { false };

    // Message thread.
    std::optional<Request> request;   // an open asked and not closed since
    int callsOut = 0, openings = 0;
    bool opened = false, driverStarted = false;
    String failure;
};

//==============================================================================
JackDeviceType::JackDeviceType (std::unique_ptr<AudioIODeviceType> driver, JackServerRead& serverToAsk)
    : AudioIODeviceType (driver->getTypeName()), type (std::move (driver)), server (serverToAsk)
{
    type->addListener (this);
    server.addListener (this);
    jackServerAnswered (server.getLastPorts());
}

JackDeviceType::~JackDeviceType()
{
    server.removeListener (this);
    type->removeListener (this);

    // A call still out may be inside the driver, or one of its devices may tell it of
    // its ports.
    if (calls.getNumOut() > 0)
        leaveBehind (std::move (type));
}

void JackDeviceType::scanForDevices()
{
    server.ask();
}

void JackDeviceType::askServer (std::function<void (bool answered)> onAnswer)
{
    server.ask ([onAnswer = std::move (onAnswer)] (const JackServerRead::Answer& answer) { onAnswer (answer.has_value()); });
}

void JackDeviceType::jackServerAnswered (const JackServerRead::Answer& answer)
{
    // The names: every client with ports of the direction, but the program's own, however the
    // server numbered it (a client of an earlier device may still hold the name).
    const auto ports = answer.value_or (JackServerRead::Ports {});
    const auto others = [&ports] (bool sources)
    {
        StringArray clients;

        for (const auto& client : findJackClients (ports, sources))
            if (! isClientNamed (client, ownJackClient))
                clients.add (client);

        return clients;
    };

    const auto inputs = others (true), outputs = others (false);

    if (inputs == inputNames && outputs == outputNames)
        return;

    inputNames = inputs;
    outputNames = outputs;
    callDeviceChangeListeners();
}

StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const { return wantInputNames ? inputNames : outputNames; }
// The first client listed, as JACK has no default of its own.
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
    return new Device (*this, inputDeviceName, outputDeviceName);
}

bool JackDeviceType::isStillOpening (AudioIODevice& device)
{
    auto* jack = dynamic_cast<Device*> (&device);
    return jack != nullptr && jack->isStillOpening();
}

String JackDeviceType::getOpenFailure (AudioIODevice& device)
{
    auto* jack = dynamic_cast<Device*> (&device);
    return jack != nullptr ? jack->getFailure() : String();
}

String JackDeviceType::getClientName (AudioIODevice& device)
{
    auto* jack = dynamic_cast<Device*> (&device);
    return jack != nullptr ? jack->getClientName() : String();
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
} // namespace juce::gravlok_standalone
