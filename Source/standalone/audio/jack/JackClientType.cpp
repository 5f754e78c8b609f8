/*
 * Makes JackClientDevice objects and passes their change reports to the listeners through a shared
 * pointer that outlives the type: the destructor nulls it, so a later report does nothing.
 */
#include "standalone/audio/jack/JackClientType.h"

#include "standalone/audio/jack/JackClientDevice.h"

namespace juce::gravlok_standalone
{
JackClientType::JackClientType (const String& name) : AudioIODeviceType ("JACK"), clientName (name) {}

JackClientType::~JackClientType()
{
    *alive = nullptr;
}

AudioIODevice* JackClientType::createDevice (const String& outputDeviceName, const String& inputDeviceName)
{
    auto device = std::make_unique<JackClientDevice> (clientName, inputDeviceName, outputDeviceName, [alive = alive]
    {
        if (auto* type = *alive)
            type->callDeviceChangeListeners();
    });

    // The rate stays 0 when no client was opened; such a device is still returned, and its open()
    // answers noClientMessage.
    const auto made = device->getCurrentSampleRate() > 0.0;

    if (made && device->getInputChannelNames().isEmpty() && device->getOutputChannelNames().isEmpty())
        return nullptr;

    return device.release();
}
} // namespace juce::gravlok_standalone
