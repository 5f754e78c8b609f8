#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace juce::gravlok_standalone
{
/** Whether the device is still being made or opened by its driver's thread (ALSA's or JACK's):
    one that plays once it has, not one that failed. Message thread. */
bool isStillOpening (AudioIODevice& device);

/** Why the device did not open, where its open answered after it returned (JACK's); empty while
    it opens, plays, or failed as it was asked to open. Message thread. */
String getLateOpenFailure (AudioIODevice& device);
} // namespace juce::gravlok_standalone
