/*
 * Sends the process's standard error to a temporary file while four threads log through
 * LineLogger, then puts error stream and logger back and checks the captured lines.
 */
#include "standalone/shell/LineLogger.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

// Log messages from several threads at once (the message thread's and an audio thread's) each
// reach standard error as a whole line of their own.
namespace
{
TEST (LineLogger, MessagesFromThreadsAtOnceNeverRunTogether)
{
    juce::TemporaryFile capture;
    std::FILE* file = std::fopen (capture.getFile().getFullPathName().toRawUTF8(), "w");
    ASSERT_NE (file, nullptr);
    // Keeps the original standard error open under a second descriptor, since dup2 closes the one
    // it replaces.
    const auto savedError = ::dup (STDERR_FILENO);
    ::dup2 (::fileno (file), STDERR_FILENO);

    auto* previous = juce::Logger::getCurrentLogger();
    juce::gravlok_standalone::LineLogger::install();
    constexpr int threads = 4, lines = 300;
    std::vector<std::thread> loggers;

    for (int t = 0; t < threads; ++t)
        loggers.emplace_back ([t]
        {
            for (int i = 0; i < lines; ++i)
                juce::Logger::writeToLog ("thread " + juce::String (t) + " says line " + juce::String (i) + ".");
        });

    for (auto& logger : loggers)
        logger.join();

    // Only after the joins, as the threads log through whichever logger is current.
    juce::Logger::setCurrentLogger (previous);
    ::dup2 (savedError, STDERR_FILENO);
    ::close (savedError);
    std::fclose (file);

    juce::StringArray read;
    read.addLines (capture.getFile().loadFileAsString());
    read.removeEmptyStrings();
    // 4 * 300 = 1200 lines: a lost or merged message changes the count.
    ASSERT_EQ (read.size(), threads * lines);

    for (const auto& line : read)
        EXPECT_TRUE (line.startsWith ("thread ") && line.endsWith (".") && line.indexOf (".") == line.length() - 1) << line;
}
} // namespace
