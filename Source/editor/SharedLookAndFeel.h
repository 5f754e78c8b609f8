#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

/*  One process-wide instance of a look-and-feel, made on first use (never during static
    initialisation) and deleted when the framework shuts down; a later use after a shutdown
    makes a new one. Every component using it must have its look-and-feel reset first.
*/
template <typename LookAndFeelType>
class SharedLookAndFeel final : public juce::DeletedAtShutdown
{
public:
    static LookAndFeelType& get()
    {
        const std::lock_guard<std::mutex> lock (creation);

        if (instance == nullptr)
            instance = new SharedLookAndFeel();

        return instance->lookAndFeel;
    }

    ~SharedLookAndFeel() override
    {
        const std::lock_guard<std::mutex> lock (creation);
        instance = nullptr;
    }

private:
    SharedLookAndFeel() = default;

    LookAndFeelType lookAndFeel;
    static inline SharedLookAndFeel* instance = nullptr;
    static inline std::mutex creation;
};
