#include "standalone/audio/devices/DeviceOpening.h"

#include "standalone/audio/alsa/AlsaDevice.h"
#include "standalone/audio/devices/JackDeviceType.h"

namespace juce::gravlok_standalone
{
bool isStillOpening (AudioIODevice& device)
{
    return AlsaDevice::isStillOpening (device) || JackDeviceType::isStillOpening (device);
}

String getLateOpenFailure (AudioIODevice& device)
{
    return JackDeviceType::getOpenFailure (device);
}
} // namespace juce::gravlok_standalone
