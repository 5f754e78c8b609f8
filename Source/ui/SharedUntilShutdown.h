#pragma once

#include <juce_events/juce_events.h>

#include <mutex>

/*  One process-wide object made on first use (never during static initialisation) and deleted
    when the framework shuts down, after every window, rather than in static destruction, where
    the framework's leak checks and libraries may already be gone. A use after a shutdown (a
    plug-in opened again) makes a new one. Creation is thread-safe.
    Look-and-feels held here must be reset on every component using them before shutdown.
*/
template <typename Type>
class SharedUntilShutdown final : public juce::DeletedAtShutdown
{
public:
    static Type& get()
    {
        const std::lock_guard<std::mutex> lock (creation);

        if (instance == nullptr)
            instance = new SharedUntilShutdown();

        return instance->object;
    }

    ~SharedUntilShutdown() override
    {
        const std::lock_guard<std::mutex> lock (creation);
        instance = nullptr;
    }

private:
    SharedUntilShutdown() = default;

    Type object;
    static inline SharedUntilShutdown* instance = nullptr;
    static inline std::mutex creation;
};
