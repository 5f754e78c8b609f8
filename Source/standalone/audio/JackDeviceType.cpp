#include "standalone/audio/JackDeviceType.h"

namespace juce::gravlok_standalone
{
/** The framework's device, handed back to the type when deleted. Its callbacks pass through
    here: a stop on a thread other than the message thread is the server's shutdown, which
    closes the framework's device on the server's thread. From then on nothing here reads or
    closes it (the server's thread may still be inside its close()); it is kept. */
class JackDeviceType::Device : public AudioIODevice,
                               private AudioIODeviceCallback
{
public:
    Device (JackDeviceType& ownerType, std::unique_ptr<AudioIODevice> frameworkDevice)
        : AudioIODevice (frameworkDevice->getName(), frameworkDevice->getTypeName()),
          owner (ownerType), device (std::move (frameworkDevice))
    {
    }

    ~Device() override
    {
        if (! lostServer)
            device->close();

        owner.release (std::move (device), lostServer);
    }

    AudioIODevice& getFrameworkDevice() const noexcept { return *device; }

    StringArray getOutputChannelNames() override     { return device->getOutputChannelNames(); }
    StringArray getInputChannelNames() override      { return device->getInputChannelNames(); }
    Array<double> getAvailableSampleRates() override { return device->getAvailableSampleRates(); }
    Array<int> getAvailableBufferSizes() override    { return device->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override              { return device->getDefaultBufferSize(); }

    String open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                 double sampleRate, int bufferSizeSamples) override
    {
        if (lostServer)
            return "No JACK client running";

        return device->open (inputChannels, outputChannels, sampleRate, bufferSizeSamples);
    }

    void close() override                                  { if (! lostServer) device->close(); }
    bool isOpen() override                                 { return ! lostServer && device->isOpen(); }

    void start (AudioIODeviceCallback* newCallback) override
    {
        if (lostServer)
            return;

        // The framework's device tells the old callback that it stopped from inside its start().
        if (newCallback == nullptr)
        {
            device->start (nullptr);
            callback = nullptr;
            return;
        }

        callback = newCallback;
        device->start (this);
    }

    void stop() override                                   { start (nullptr); }
    bool isPlaying() override                              { return ! lostServer && device->isPlaying(); }
    String getLastError() override                         { return device->getLastError(); }
    int getCurrentBufferSizeSamples() override             { return lostServer ? 0 : device->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override                 { return lostServer ? 0.0 : device->getCurrentSampleRate(); }
    int getCurrentBitDepth() override                      { return device->getCurrentBitDepth(); }
    BigInteger getActiveOutputChannels() const override    { return lostServer ? BigInteger() : device->getActiveOutputChannels(); }
    BigInteger getActiveInputChannels() const override     { return lostServer ? BigInteger() : device->getActiveInputChannels(); }
    int getOutputLatencyInSamples() override               { return lostServer ? 0 : device->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override                { return lostServer ? 0 : device->getInputLatencyInSamples(); }
    bool hasControlPanel() const override                  { return device->hasControlPanel(); }
    bool showControlPanel() override                       { return device->showControlPanel(); }
    bool setAudioPreprocessingEnabled (bool on) override   { return device->setAudioPreprocessingEnabled (on); }
    int getXRunCount() const noexcept override             { return device->getXRunCount(); }

private:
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
};

//==============================================================================
JackDeviceType::JackDeviceType (std::unique_ptr<AudioIODeviceType> frameworkJackType)
    : AudioIODeviceType (frameworkJackType->getTypeName()), type (std::move (frameworkJackType))
{
    type->addListener (this);
}

JackDeviceType::~JackDeviceType()
{
    type->removeListener (this);
}

void JackDeviceType::scanForDevices()                           { type->scanForDevices(); }
StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const { return type->getDeviceNames (wantInputNames); }
int JackDeviceType::getDefaultDeviceIndex (bool forInput) const { return type->getDefaultDeviceIndex (forInput); }
bool JackDeviceType::hasSeparateInputsAndOutputs() const        { return type->hasSeparateInputsAndOutputs(); }

int JackDeviceType::getIndexOfDevice (AudioIODevice* device, bool asInput) const
{
    auto* ours = dynamic_cast<Device*> (device);
    return type->getIndexOfDevice (ours != nullptr ? &ours->getFrameworkDevice() : device, asInput);
}

AudioIODevice* JackDeviceType::createDevice (const String& outputDeviceName, const String& inputDeviceName)
{
    std::unique_ptr<AudioIODevice> device (type->createDevice (outputDeviceName, inputDeviceName));
    return device != nullptr ? new Device (*this, std::move (device)) : nullptr;
}

void JackDeviceType::audioDeviceListChanged()
{
    callDeviceChangeListeners();
}

void JackDeviceType::release (std::unique_ptr<AudioIODevice> device, bool lostServer)
{
    if (lostServer)
        keptDevices.add (device.release());
}
} // namespace juce::gravlok_standalone
