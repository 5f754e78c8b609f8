#pragma once

#include "standalone/audio/AlsaPcm.h"

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace juce::gravlok_standalone
{
/** What ALSA devices offer (channels, rates), read by opening each stream briefly, and kept per
    device once known, so that a device slow to open holds no new device object of its own.
    A read is waited for only so long; one that comes late is kept and told. Any thread. */
class AlsaProperties : public std::enable_shared_from_this<AlsaProperties>
{
public:
    struct Pair
    {
        AlsaPcm::Properties input, output;

        /** False when the device did not answer in time. */
        bool answered = true;
    };

    /** A device's streams (an empty id: none), as kept or read now within waitMs; a read that
        comes later gives nothing for now, and so does a device still being read. */
    Pair read (const String& inputId, const String& outputId, int waitMs);

    /** Called on the message thread when a read that came late has found channels. */
    void setLateReadListener (std::function<void()> listener);

private:
    void keep (const String& inputId, const String& outputId, const Pair& pair, bool late);

    std::mutex mutex;
    std::unordered_map<std::string, AlsaPcm::Properties> known;
    std::unordered_set<std::string> unanswered;
    std::function<void()> lateReadListener;
};
} // namespace juce::gravlok_standalone
