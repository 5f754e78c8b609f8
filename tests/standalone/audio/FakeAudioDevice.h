#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace standalonetest
{
/** What a fake device offers and how its driver behaves. */
struct FakeDeviceSetup
{
    juce::StringArray inputChannels { "In 1", "In 2" };
    juce::StringArray outputChannels { "Out 1", "Out 2" };
    juce::Array<int> bufferSizes { 64, 128, 256, 512, 1024 };
    double sampleRate = 48000.0;
    int fixedBufferSize = 0;        // above 0: the device runs at this size whatever is asked
    int refusedInputRequests = 0;    // this many opens ignore the input request and activate every input
    juce::String openError;          // not empty: every open fails with this text
    int activeOutputsOnOpen = -1;    // 0 or more: every open activates this many outputs whatever is asked
    bool ratesUnread = false;        // offers no rate yet, as a device whose properties have not come
};

/** A device with no hardware: the test runs its callback on whatever thread it likes. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (const juce::String& deviceName, const juce::String& typeName, FakeDeviceSetup setupToUse)
        : AudioIODevice (deviceName, typeName), setup (std::move (setupToUse)) {}

    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override      { return setup.outputChannels; }
    juce::StringArray getInputChannelNames() override       { return setup.inputChannels; }
    juce::Array<double> getAvailableSampleRates() override  { return setup.ratesUnread ? juce::Array<double>() : juce::Array<double> { setup.sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override     { return setup.bufferSizes; }
    int getDefaultBufferSize() override { return setup.bufferSizes.isEmpty() ? 0 : setup.bufferSizes.getFirst(); }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int bufferSize) override
    {
        if (setup.openError.isNotEmpty())
            return setup.openError;

        if (serverGone)
            return "No JACK client running";

        requestedInputs = activeInputs = inputs;
        requestedOutputs = activeOutputs = outputs;

        if (refusals < setup.refusedInputRequests)
        {
            ++refusals;
            activeInputs.setRange (0, setup.inputChannels.size(), true);
        }

        activeInputs.setRange (setup.inputChannels.size(), 64, false);
        activeOutputs.setRange (setup.outputChannels.size(), 64, false);

        if (setup.activeOutputsOnOpen >= 0)
        {
            activeOutputs.clear();
            activeOutputs.setRange (0, setup.activeOutputsOnOpen, true);
        }

        currentBufferSize = setup.fixedBufferSize > 0 ? setup.fixedBufferSize
                          : setup.bufferSizes.contains (bufferSize) ? bufferSize : getDefaultBufferSize();
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == nullptr)
            return;

        stop();
        newCallback->audioDeviceAboutToStart (this);
        const juce::ScopedLock sl (lock);
        callback = newCallback;
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;

        {
            const juce::ScopedLock sl (lock);
            old = std::exchange (callback, nullptr);
        }

        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override                    { return callback != nullptr; }
    juce::String getLastError() override         { const juce::ScopedLock sl (lock); return failure; }
    int getCurrentBufferSizeSamples() override   { return currentBufferSize; }
    double getCurrentSampleRate() override       { return serverGone ? 0.0 : setup.sampleRate; }
    int getCurrentBitDepth() override            { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override  { return activeInputs; }
    int getXRunCount() const noexcept override   { return xruns.load(); }
    int getOutputLatencyInSamples() override     { return 0; }
    int getInputLatencyInSamples() override      { return 0; }

    /** What the JACK driver does when a port gets or loses a connection: it stops, takes the
        connected ports as its active inputs and outputs and starts the same callback again. */
    void switchPortsLikeJack (const juce::BigInteger& connectedInputs, const juce::BigInteger& connectedOutputs)
    {
        juce::AudioIODeviceCallback* old = nullptr;

        {
            const juce::ScopedLock sl (lock);
            old = callback;
        }

        stop();
        activeInputs = connectedInputs;
        activeOutputs = connectedOutputs;
        start (old);
    }

    void switchInputsLikeJack (const juce::BigInteger& connected) { switchPortsLikeJack (connected, activeOutputs); }

    /** What the JACK driver does when its server shuts down: on the server's thread it forgets
        its client and closes, and stays the device manager's device; it can never open again. */
    void loseServerLikeJack()
    {
        std::thread ([this]
        {
            serverGone = true;
            close();
        }).join();
    }

    /** What the ALSA driver does when its stream fails for good (pulled out): from its own
        thread it tells its callback why, and calls back no more. */
    void failLikeAlsa (const juce::String& reason)
    {
        std::thread ([this, reason]
        {
            const juce::ScopedLock sl (lock);
            failure = reason;

            if (callback != nullptr)
                callback->audioDeviceError (reason);
        }).join();
    }

    /** The channels the last open asked for, whatever it connected. */
    juce::BigInteger requestedInputs, requestedOutputs;

    /** Dropouts the driver counts (xruns), as its thread would. */
    void addXRuns (int count) { xruns += count; }

    /** One driver cycle: runs the callback, as the device's own thread would. */
    bool process (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples)
    {
        const juce::ScopedLock sl (lock);

        if (callback == nullptr)
            return false;

        callback->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, {});
        return true;
    }

private:
    FakeDeviceSetup setup;
    juce::BigInteger activeInputs, activeOutputs;
    int currentBufferSize = 0, refusals = 0;
    bool opened = false;
    std::atomic<bool> serverGone { false };
    std::atomic<int> xruns { 0 };
    juce::CriticalSection lock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::String failure;
};

/** A driver with a fixed list of fake devices, counting its scans and the devices made. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    using Devices = std::vector<std::pair<juce::String, FakeDeviceSetup>>;

    FakeAudioDeviceType (const juce::String& typeName, Devices devicesToOffer)
        : AudioIODeviceType (typeName), devices (std::move (devicesToOffer)) {}

    void scanForDevices() override { ++scans; }

    juce::StringArray getDeviceNames (bool) const override
    {
        juce::StringArray names;

        for (const auto& device : devices)
            names.add (device.first);

        return names;
    }

    int getDefaultDeviceIndex (bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return separate; }

    /** Lists inputs and outputs apart, as ALSA does: a device is one listed device's outputs and
        another's inputs, and fails to open as either of them does. */
    void setSeparateInputsAndOutputs (bool separateToUse) { separate = separateToUse; }

    /** What the JACK driver does after a port got or lost a connection: the device manager takes
        the device's active channels into its setup and broadcasts a change. */
    void notifyChannelsChanged() { callDeviceChangeListeners(); }

    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? getDeviceNames (false).indexOf (device->getName()) : -1;
    }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        auto* device = makeDevice (outputName, inputName);
        lastMade = device;
        return device;
    }

    /** What a system does when a device is plugged in or pulled out: the next scan lists these. */
    void setDevices (Devices newDevices) { devices = std::move (newDevices); }
    const Devices& getDevices() const noexcept { return devices; }

    int scans = 0, devicesMade = 0;

    /** The device made last (the JACK type makes its devices on a thread of its own). */
    std::atomic<FakeAudioDevice*> lastMade { nullptr };

private:
    FakeAudioDevice* makeDevice (const juce::String& outputName, const juce::String& inputName)
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        ++devicesMade;

        if (separate)
            return createPair (outputName, inputName);

        for (const auto& device : devices)
            if (device.first == name)
                return new FakeAudioDevice (name, getTypeName(), device.second);

        return nullptr;
    }

    const FakeDeviceSetup* find (const juce::String& name) const
    {
        for (const auto& device : devices)
            if (device.first == name)
                return &device.second;

        return nullptr;
    }

    FakeAudioDevice* createPair (const juce::String& outputName, const juce::String& inputName) const
    {
        const auto* output = find (outputName);
        const auto* input = find (inputName);

        if ((outputName.isNotEmpty() && output == nullptr) || (inputName.isNotEmpty() && input == nullptr))
            return nullptr;

        auto pair = output != nullptr ? *output : *input;
        pair.inputChannels = input != nullptr ? input->inputChannels : juce::StringArray();

        if (output == nullptr)
            pair.outputChannels.clear();

        if (pair.openError.isEmpty() && input != nullptr)
            pair.openError = input->openError;

        return new FakeAudioDevice (outputName.isNotEmpty() ? outputName : inputName, getTypeName(), pair);
    }

    Devices devices;
    bool separate = false;
};

/** A one-type list for the holder, in the form it takes. */
inline std::vector<std::unique_ptr<juce::AudioIODeviceType>> fakeTypes (FakeAudioDeviceType::Devices devices)
{
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
    types.push_back (std::make_unique<FakeAudioDeviceType> ("Fake", std::move (devices)));
    return types;
}

inline FakeAudioDevice* currentFakeDevice (juce::AudioDeviceManager& manager)
{
    return dynamic_cast<FakeAudioDevice*> (manager.getCurrentAudioDevice());
}

/** One period through the device, as its thread would deliver it: the program has heard it play. */
inline bool deliverPeriod (FakeAudioDevice* device, int numSamples = 128)
{
    std::vector<float> input ((size_t) numSamples), left ((size_t) numSamples), right ((size_t) numSamples);
    const float* ins[] = { input.data() };
    float* outs[] = { left.data(), right.data() };
    return device != nullptr && device->process (ins, 1, outs, 2, numSamples);
}

/** Runs the message loop for a while, so posted messages and timers arrive. */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds, for at most 30 s; false when it never does. */
template <typename Condition>
bool pumpMessagesUntil (Condition condition)
{
    for (const auto end = juce::Time::getMillisecondCounter() + 30000; ! condition() && juce::Time::getMillisecondCounter() < end;)
        pumpMessages (10);

    return condition();
}
} // namespace standalonetest
