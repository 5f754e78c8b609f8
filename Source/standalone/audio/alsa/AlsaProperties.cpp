/*
 * Answers from a cache what a device's streams offer, and fills that cache from background
 * threads. A read takes the lock, copies out what is known, marks the streams it must ask for as
 * being read and starts one background call for them after unlocking. That call hands its results
 * to keep, which stores them, clears the marks and posts the listener to the message thread when
 * something new was learnt. The object must be owned by a shared_ptr, since both hops hold one to
 * keep it alive.
 */
#include "standalone/audio/alsa/AlsaProperties.h"

#include "standalone/audio/threads/BoundedCall.h"

#include <juce_events/juce_events.h>

namespace juce::gravlok_standalone
{
namespace
{
// The prefix keeps a device's two directions apart: "hw:0" is stored as "in:hw:0" and "out:hw:0".
std::string keyOf (const String& id, bool forInput)
{
    return (forInput ? "in:" : "out:") + id.toStdString();
}

bool hasChannels (const AlsaPcm::Properties& properties)
{
    return properties.maxChannels > 0 && ! properties.sampleRates.isEmpty();
}
} // namespace

AlsaProperties::Pair AlsaProperties::read (const String& inputId, const String& outputId)
{
    Pair result;
    String toReadIn, toReadOut;

    {
        const std::lock_guard guard (mutex);
        const auto now = Clock::now();

        for (auto [id, stream, forInput] : { std::tuple (inputId, &result.input, true), std::tuple (outputId, &result.output, false) })
        {
            if (id.isEmpty())
                continue;

            const auto found = known.find (keyOf (id, forInput));

            if (found != known.end())
                *stream = found->second.properties;
            else
                result.answered = false;

            // An empty answer 400 ms old is simply returned; from 1000 ms on it is still returned,
            // with answered left true, while a new read starts.
            const auto stale = found != known.end() && ! hasChannels (found->second.properties)
                            && now - found->second.answeredAt >= std::chrono::milliseconds (failureKeptMs);

            // One read of a stream at a time: one that never answers holds one thread.
            if ((found == known.end() || stale) && reading.insert (keyOf (id, forInput)).second)
                (forInput ? toReadIn : toReadOut) = id;
        }

        // The other direction of the same device is read with it: the framework asks for each
        // direction alone, then for both.
        for (auto [id, other, forInput] : { std::tuple (toReadOut, &toReadIn, true), std::tuple (toReadIn, &toReadOut, false) })
            if (id.isNotEmpty() && other->isEmpty() && known.count (keyOf (id, forInput)) == 0 && reading.insert (keyOf (id, forInput)).second)
                *other = id;
    }

    if (toReadIn.isNotEmpty() || toReadOut.isNotEmpty())
        BoundedCall::inBackground ([self = shared_from_this(), toReadIn, toReadOut]
        {
            self->keep (toReadIn, toReadOut, { AlsaPcm::readProperties (toReadIn, true), AlsaPcm::readProperties (toReadOut, false), true });
        });

    return result;
}

void AlsaProperties::setLateReadListener (std::function<void()> listener)
{
    const std::lock_guard guard (mutex);
    lateReadListener = std::move (listener);
}

void AlsaProperties::keep (const String& inputId, const String& outputId, const Pair& pair)
{
    auto changed = false;

    {
        const std::lock_guard guard (mutex);

        for (auto [id, properties, forInput] : { std::tuple (inputId, pair.input, true), std::tuple (outputId, pair.output, false) })
        {
            if (id.isEmpty())
                continue;

            const auto key = keyOf (id, forInput);
            // Unmarked under the same lock that stores the answer, so no caller finds the stream
            // neither known nor being read and starts a second read.
            reading.erase (key);
            const auto found = known.find (key);
            // Compared before the entry is overwritten. A first answer counts even when empty; a
            // repeated empty one does not.
            changed = changed || found == known.end() || (hasChannels (properties) && ! hasChannels (found->second.properties));
            known[key] = { properties, Clock::now() };
        }
    }

    if (changed)
    {
        MessageManager::callAsync ([self = shared_from_this()]
        {
            std::function<void()> listener;

            {
                const std::lock_guard guard (self->mutex);
                // Copied out so that it runs unlocked: a listener calling read would otherwise
                // deadlock on this mutex.
                listener = self->lateReadListener;
            }

            if (listener)
                listener();
        });
    }
}
} // namespace juce::gravlok_standalone
