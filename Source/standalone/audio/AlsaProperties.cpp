/*
 * Serves the properties of ALSA streams from memory where it can and opens a device only for those
 * it lacks. read claims these by marking them unanswered under the mutex, opens them outside it
 * and passes the answer to keep, which clears the marks. A late answer reaches keep from the
 * reading thread and then goes to the listener as well. The object must be owned by a shared_ptr,
 * because reads and messages hold it through shared_from_this.
 */
#include "standalone/audio/AlsaProperties.h"

#include "standalone/audio/BoundedCall.h"

#include <juce_events/juce_events.h>

namespace juce::gravlok_standalone
{
namespace
{
// One id can name both a capture and a playback stream, each with its own properties: hw:0 becomes
// in:hw:0 or out:hw:0.
std::string keyOf (const String& id, bool forInput)
{
    return (forInput ? "in:" : "out:") + id.toStdString();
}

bool hasChannels (const AlsaPcm::Properties& properties)
{
    return properties.maxChannels > 0 && ! properties.sampleRates.isEmpty();
}
} // namespace

AlsaProperties::Pair AlsaProperties::read (const String& inputId, const String& outputId, int waitMs)
{
    Pair result;
    String toReadIn, toReadOut;

    {
        const std::lock_guard guard (mutex);

        for (auto [id, stream, toRead, forInput] : { std::tuple (inputId, &result.input, &toReadIn, true),
                                                     std::tuple (outputId, &result.output, &toReadOut, false) })
        {
            if (id.isEmpty())
                continue;

            // A stream still being read is not waited for again until it has answered.
            if (const auto found = known.find (keyOf (id, forInput)); found != known.end())
                *stream = found->second;
            else if (unanswered.insert (keyOf (id, forInput)).second)
                *toRead = id;
            else
                result.answered = false;
        }
    }

    if (toReadIn.isEmpty() && toReadOut.isEmpty())
        return result;

    // The other direction of the same device is read with it: the framework asks for each
    // direction alone, then for both.
    {
        // The tuples copy both ids before the loop starts, so an id filled in by the first round
        // is not taken up by the second. With only output hw:0 to read, toReadIn becomes hw:0 as
        // well.
        const std::lock_guard guard (mutex);

        for (auto [id, other, forInput] : { std::tuple (toReadOut, &toReadIn, true), std::tuple (toReadIn, &toReadOut, false) })
            if (id.isNotEmpty() && other->isEmpty() && known.count (keyOf (id, forInput)) == 0
                && unanswered.insert (keyOf (id, forInput)).second)
                *other = id;
    }

    const auto pair = BoundedCall::returning<Pair> ([toReadIn, toReadOut]
    {
        return Pair { AlsaPcm::readProperties (toReadIn, true), AlsaPcm::readProperties (toReadOut, false), true };
    }, waitMs, [self = shared_from_this(), toReadIn, toReadOut] (Pair late) { self->keep (toReadIn, toReadOut, late, true); });

    // The marks stay until the late answer calls keep, so no second open piles up on a hanging
    // device.
    if (! pair.has_value())
        return { result.input, result.output, false };

    keep (toReadIn, toReadOut, *pair, false);

    // toReadIn may be the output's id, added above: with input A known and output B being read,
    // the kept values of A must stay.
    if (inputId.isNotEmpty() && toReadIn == inputId)
        result.input = pair->input;

    if (outputId.isNotEmpty() && toReadOut == outputId)
        result.output = pair->output;

    return result;
}

void AlsaProperties::setLateReadListener (std::function<void()> listener)
{
    const std::lock_guard guard (mutex);
    lateReadListener = std::move (listener);
}

void AlsaProperties::keep (const String& inputId, const String& outputId, const Pair& pair, bool late)
{
    auto found = false;

    {
        const std::lock_guard guard (mutex);

        for (auto [id, properties, forInput] : { std::tuple (inputId, pair.input, true), std::tuple (outputId, pair.output, false) })
        {
            if (id.isEmpty())
                continue;

            // Cleared even when no channels were found, so that the next request opens the device
            // again.
            unanswered.erase (keyOf (id, forInput));

            if (hasChannels (properties))
            {
                known[keyOf (id, forInput)] = properties;
                found = true;
            }
        }
    }

    if (late && found)
    {
        MessageManager::callAsync ([self = shared_from_this()]
        {
            std::function<void()> listener;

            {
                const std::lock_guard guard (self->mutex);
                listener = self->lateReadListener;
            }

            // Called outside the lock, so the listener may call read, which takes the same mutex.
            if (listener)
                listener();
        });
    }
}
} // namespace juce::gravlok_standalone
