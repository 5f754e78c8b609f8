/*
 * Wraps the framework's JACK device type so that it decides what becomes of a device when its user
 * deletes it. createDevice puts each framework device inside a Device, which forwards every call
 * and gives the inner device back through release from its destructor. There a device that lost
 * its server is kept, and any other is destroyed. Scans, names and list changes pass straight
 * through.
 */
#include "standalone/JackDeviceType.h"

namespace juce::gravlok_standalone
{
/** The framework's device, handed back to the type when deleted. */
class JackDeviceType::Device : public AudioIODevice
{
public:
    // The base class is built first, so the names are read while frameworkDevice still holds the
    // device; the move comes after.
    Device (JackDeviceType& ownerType, std::unique_ptr<AudioIODevice> frameworkDevice)
        : AudioIODevice (frameworkDevice->getName(), frameworkDevice->getTypeName()),
          owner (ownerType), device (std::move (frameworkDevice))
    {
    }

    ~Device() override
    {
        // A device that had a client and has none lost it to the server's shutdown.
        const auto lostServer = hadClient && device->getCurrentSampleRate() <= 0.0;
        // The sample rate is read before this call, so that closing can't be mistaken for a lost
        // server. The call is made even if the user has already closed the device.
        device->close();
        // Uses the owner, so the type must outlive every Device it created.
        owner.release (std::move (device), lostServer);
    }

    // Lets the type find the inner device; ownership stays here.
    AudioIODevice& getFrameworkDevice() const noexcept { return *device; }

    StringArray getOutputChannelNames() override     { return device->getOutputChannelNames(); }
    StringArray getInputChannelNames() override      { return device->getInputChannelNames(); }
    Array<double> getAvailableSampleRates() override { return device->getAvailableSampleRates(); }
    Array<int> getAvailableBufferSizes() override    { return device->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override              { return device->getDefaultBufferSize(); }

    String open (const BigInteger& inputChannels, const BigInteger& outputChannels,
                 double sampleRate, int bufferSizeSamples) override
    {
        // Looks before opening, while the state left by the server is still visible, and once true
        // it stays true. A device that never showed a sample rate above 0 here is therefore not
        // taken for one that lost its server.
        hadClient = hadClient || device->getCurrentSampleRate() > 0.0;
        return device->open (inputChannels, outputChannels, sampleRate, bufferSizeSamples);
    }

    void close() override                                  { device->close(); }
    bool isOpen() override                                 { return device->isOpen(); }
    void start (AudioIODeviceCallback* callback) override  { device->start (callback); }
    void stop() override                                   { device->stop(); }
    bool isPlaying() override                              { return device->isPlaying(); }
    String getLastError() override                         { return device->getLastError(); }
    int getCurrentBufferSizeSamples() override             { return device->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override                 { return device->getCurrentSampleRate(); }
    int getCurrentBitDepth() override                      { return device->getCurrentBitDepth(); }
    BigInteger getActiveOutputChannels() const override    { return device->getActiveOutputChannels(); }
    BigInteger getActiveInputChannels() const override     { return device->getActiveInputChannels(); }
    int getOutputLatencyInSamples() override               { return device->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override                { return device->getInputLatencyInSamples(); }
    bool hasControlPanel() const override                  { return device->hasControlPanel(); }
    bool showControlPanel() override                       { return device->showControlPanel(); }
    bool setAudioPreprocessingEnabled (bool on) override   { return device->setAudioPreprocessingEnabled (on); }
    int getXRunCount() const noexcept override             { return device->getXRunCount(); }

private:
    JackDeviceType& owner;
    std::unique_ptr<AudioIODevice> device;
    bool hadClient = false;
};

//==============================================================================
JackDeviceType::JackDeviceType (std::unique_ptr<AudioIODeviceType> frameworkJackType)
    : AudioIODeviceType (frameworkJackType->getTypeName()), type (std::move (frameworkJackType))
{
    // The framework type reports changes to this object, which passes them to its own listeners.
    type->addListener (this);
}

JackDeviceType::~JackDeviceType()
{
    // Done while type still exists; members are destroyed only after this body.
    type->removeListener (this);
}

void JackDeviceType::scanForDevices()                           { type->scanForDevices(); }
StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const { return type->getDeviceNames (wantInputNames); }
int JackDeviceType::getDefaultDeviceIndex (bool forInput) const { return type->getDefaultDeviceIndex (forInput); }
bool JackDeviceType::hasSeparateInputsAndOutputs() const        { return type->hasSeparateInputsAndOutputs(); }

int JackDeviceType::getIndexOfDevice (AudioIODevice* device, bool asInput) const
{
    // The framework type knows only its own devices, so a wrapper is opened up first. A null
    // pointer or a foreign device fails the cast and is passed on unchanged.
    auto* ours = dynamic_cast<Device*> (device);
    return type->getIndexOfDevice (ours != nullptr ? &ours->getFrameworkDevice() : device, asInput);
}

AudioIODevice* JackDeviceType::createDevice (const String& outputDeviceName, const String& inputDeviceName)
{
    std::unique_ptr<AudioIODevice> device (type->createDevice (outputDeviceName, inputDeviceName));
    // The caller owns the result, and gets null when the framework type made no device.
    return device != nullptr ? new Device (*this, std::move (device)) : nullptr;
}

void JackDeviceType::audioDeviceListChanged()
{
    // Users of this type are registered here and not with the inner type, so the news must be
    // repeated to them.
    callDeviceChangeListeners();
}

void JackDeviceType::release (std::unique_ptr<AudioIODevice> device, bool lostServer)
{
    // Moves ownership to keptDevices, so the device outlives its wrapper. Otherwise the parameter
    // still owns it and destroys it as this function ends.
    if (lostServer)
        keptDevices.add (device.release());
}
} // namespace juce::gravlok_standalone
