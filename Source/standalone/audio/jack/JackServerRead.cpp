/*
 * Runs one blocking read at a time on a background thread and shares its answer with everyone
 * waiting. A caller queues its callback, and a read starts only when none is out. The answer
 * returns as a message on the message thread, which empties the queue. The thread keeps the shared
 * state alive, not this object, so the object may go first.
 */
#include "standalone/audio/jack/JackServerRead.h"

#include "standalone/audio/threads/BoundedCall.h"

namespace juce::gravlok_standalone
{
/** What a question's thread needs: the read, and whom to answer (message thread; none once gone). */
struct JackServerRead::Shared
{
    std::function<Answer()> read;
    JackServerRead* owner = nullptr;
};

JackServerRead::JackServerRead (std::function<Answer()> read)
    : shared (std::make_shared<Shared>())
{
    shared->read = std::move (read);
    shared->owner = this;
}

JackServerRead::~JackServerRead()
{
    // A question still out finds no owner when its message runs, and its answer is dropped.
    shared->owner = nullptr;
}

JackServerRead& JackServerRead::getDefault()
{
    // Never deleted: a question may still be out as the program ends.
    static auto* server = new JackServerRead (readJackServer);
    return *server;
}

void JackServerRead::ask (std::function<void (const Answer&)> onAnswer)
{
    if (onAnswer)
        waiting.push_back (std::move (onAnswer));

    if (! asking)
        start();
}

void JackServerRead::start()
{
    asking = true;

    BoundedCall::inBackground ([running = shared]
    {
        auto answer = running->read();

        MessageManager::callAsync ([running, answer = std::move (answer)]
        {
            if (running->owner != nullptr)
                running->owner->answered (answer);
        });
    });
}

void JackServerRead::answered (const Answer& answer)
{
    asking = false;
    lastPorts = answer.value_or (Ports {});
    // Taken out before anyone is told: asking is already false, so whoever asks again from here
    // starts a new read.
    const auto callbacks = std::exchange (waiting, {});
    listeners.call ([&answer] (Listener& listener) { listener.jackServerAnswered (answer); });

    for (const auto& callback : callbacks)
        callback (answer);
}

std::vector<JackPort> getLastJackPorts()
{
    return JackServerRead::getDefault().getLastPorts();
}
} // namespace juce::gravlok_standalone
