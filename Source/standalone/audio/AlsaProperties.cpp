#include "standalone/audio/AlsaProperties.h"

#include "standalone/audio/BoundedCall.h"

#include <juce_events/juce_events.h>

namespace juce::gravlok_standalone
{
namespace
{
std::string keyOf (const String& id, bool forInput)
{
    return (forInput ? "in:" : "out:") + id.toStdString();
}

bool hasChannels (const AlsaPcm::Properties& properties)
{
    return properties.maxChannels > 0 && ! properties.sampleRates.isEmpty();
}

/** What the reader and the read share: whether the reader still waits, and the read. */
struct Reading
{
    std::mutex mutex;
    bool waiting = true;
    AlsaProperties::Pair pair { {}, {}, false };
};
} // namespace

AlsaProperties::Pair AlsaProperties::read (const String& inputId, const String& outputId, int waitMs)
{
    {
        const std::lock_guard guard (mutex);
        const auto input = known.find (keyOf (inputId, true));
        const auto output = known.find (keyOf (outputId, false));

        if ((inputId.isEmpty() || input != known.end()) && (outputId.isEmpty() || output != known.end()))
            return { inputId.isEmpty() ? AlsaPcm::Properties() : input->second,
                     outputId.isEmpty() ? AlsaPcm::Properties() : output->second };
    }

    auto reading = std::make_shared<Reading>();

    BoundedCall::run ([self = shared_from_this(), reading, inputId, outputId]
    {
        const Pair pair { AlsaPcm::readProperties (inputId, true), AlsaPcm::readProperties (outputId, false), true };
        bool late;

        {
            const std::lock_guard guard (reading->mutex);
            late = ! reading->waiting;
            reading->pair = pair;
        }

        self->keep (inputId, outputId, pair, late);
    }, waitMs);

    const std::lock_guard guard (reading->mutex);
    reading->waiting = false;
    return reading->pair;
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
            if (id.isNotEmpty() && hasChannels (properties))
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

            if (listener)
                listener();
        });
    }
}
} // namespace juce::gravlok_standalone
