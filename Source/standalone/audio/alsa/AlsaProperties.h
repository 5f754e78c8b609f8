#pragma once

#include "standalone/audio/alsa/AlsaPcm.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace juce::gravlok_standalone
{
/** What ALSA devices offer (channels, rates), read by opening each stream briefly on a thread of
    its own, and kept per device once known, so that a device slow to open holds no new device
    object of its own. Nobody waits for a read: the answer is told when it comes, and a stream is
    read by one thread at a time, however often it is asked for. Any thread. */
class AlsaProperties : public std::enable_shared_from_this<AlsaProperties>
{
public:
    struct Pair
    {
        AlsaPcm::Properties input, output;

        /** False while a stream has not answered yet. */
        bool answered = true;
    };

    /** A device's streams (an empty id: none) as known now, without waiting: a stream not read
        yet is asked for (told through the listener once it answers). A stream that answered with
        nothing (absent, or failing to open) is read again, in the background, when asked for a
        while later, and told once it has channels. */
    Pair read (const String& inputId, const String& outputId);

    /** Called on the message thread when a stream answered for the first time, or found channels
        it did not have. */
    void setLateReadListener (std::function<void()> listener);

    /** How long a stream that answered with nothing is taken at its word. */
    static constexpr int failureKeptMs = 1000;

private:
    using Clock = std::chrono::steady_clock;

    struct Known
    {
        AlsaPcm::Properties properties;
        Clock::time_point answeredAt;
    };

    void keep (const String& inputId, const String& outputId, const Pair& pair);

    std::mutex mutex;
    std::unordered_map<std::string, Known> known;
    std::unordered_set<std::string> reading;
    std::function<void()> lateReadListener;
};
} // namespace juce::gravlok_standalone
