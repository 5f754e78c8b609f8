#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace juce::gravlok_standalone
{
/** The calls into a JACK server that block for as long as it does (making a client, opening and
    closing it): each runs on a thread of the audio layer, one at a time in the order asked, and
    its answer comes back as a message. A paused or hung server holds that one thread; calls asked
    meanwhile wait behind it, and a call that is no longer wanted when its turn comes does nothing.
    Message thread, but for the calls. */
class JackCalls
{
public:
    JackCalls();

    /** Answers not handed over yet are dropped; the calls still queued run by themselves. */
    ~JackCalls();

    /** Queues call; once it ran, answer (maybe empty) runs on the message thread, unless this is
        gone by then. */
    void ask (std::function<void()> call, std::function<void()> answer = {});

    /** Calls asked and not answered yet. */
    int getNumOut() const noexcept { return numOut; }

private:
    struct Shared;
    static void runQueued (std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared;
    int numOut = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackCalls)
};
} // namespace juce::gravlok_standalone
