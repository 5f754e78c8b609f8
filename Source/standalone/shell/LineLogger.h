#pragma once

#include <juce_core/juce_core.h>

namespace juce::gravlok_standalone
{
/** Writes each log message to standard error as one whole line in a single write, so that
    messages from two threads never run together (the framework's own writes the text and the
    line end apart). Any thread. */
class LineLogger : public Logger
{
public:
    /** Makes the one LineLogger the current logger for the rest of the program's life: threads
        left behind in a sound library may still log while the program ends. */
    static void install();

private:
    void logMessage (const String& message) override;
};
} // namespace juce::gravlok_standalone
