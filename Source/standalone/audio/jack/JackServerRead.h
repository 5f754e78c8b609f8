#pragma once

#include "standalone/audio/jack/JackPorts.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace juce::gravlok_standalone
{
/** The questions the program asks a JACK server about its ports. Each is asked on a thread of its
    own and its answer comes back as a message, however late: a paused or hung server holds no one
    but that thread. At most one question is out at a time: whoever asks while one is out is
    answered by it, so a server that does not answer holds one thread, not one per question.
    Message thread. */
class JackServerRead
{
public:
    using Ports = std::vector<JackPort>;

    /** The server's ports; nothing when no server answered (none runs, or libjack is missing). */
    using Answer = std::optional<Ports>;

    /** read runs on the question's thread and may block for as long as the server does. */
    explicit JackServerRead (std::function<Answer()> read);
    ~JackServerRead();

    /** The one that asks the running server through libjack; never deleted. */
    static JackServerRead& getDefault();

    /** Asks, or joins the question that is out; onAnswer (maybe empty) gets its answer. */
    void ask (std::function<void (const Answer&)> onAnswer = {});

    /** Whether a question is out. */
    bool isAsking() const noexcept { return asking; }

    /** The last answer's ports; none before the first, or from a server that was not there. */
    const Ports& getLastPorts() const noexcept { return lastPorts; }

    /** Told of every answer, before those who asked for it. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void jackServerAnswered (const Answer& answer) = 0;
    };

    void addListener (Listener* listener)    { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

private:
    struct Shared;

    void start();
    void answered (const Answer& answer);

    std::shared_ptr<Shared> shared;
    bool asking = false;
    std::vector<std::function<void (const Answer&)>> waiting;
    Ports lastPorts;
    ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackServerRead)
};

/** The default server's last answer's ports. Message thread. */
std::vector<JackPort> getLastJackPorts();
} // namespace juce::gravlok_standalone
