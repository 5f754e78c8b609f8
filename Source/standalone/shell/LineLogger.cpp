/*
 * Sends log text to standard error with the raw write call, after install has set the logger.
 */
#include "standalone/shell/LineLogger.h"

#include <cerrno>
#include <unistd.h>

namespace juce::gravlok_standalone
{
void LineLogger::install()
{
    static auto* logger = new LineLogger();   // never deleted: see install's comment
    Logger::setCurrentLogger (logger);
}

void LineLogger::logMessage (const String& message)
{
    const auto line = message + "\n";
    const auto* data = line.toRawUTF8();

    for (auto left = line.getNumBytesAsUTF8(); left > 0;)
    {
        const auto written = ::write (STDERR_FILENO, data, left);

        // A signal came before any byte went out: the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return;

        // After 4 of 10 bytes, the next write starts at the fifth.
        data += written;
        left -= (size_t) written;
    }
}
} // namespace juce::gravlok_standalone
