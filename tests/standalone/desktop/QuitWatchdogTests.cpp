#include "standalone/desktop/QuitSignals.h"
#include "standalone/desktop/QuitWatchdog.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

// The last resort of a quit: armed, it ends the process after its deadline whatever holds the
// program; unarmed, never. A quit signal arms it from the signal handler, so a message thread that
// never reads the request cannot hold the quit.
namespace
{
using juce::gravlok_standalone::QuitSignals;
using juce::gravlok_standalone::QuitWatchdog;

constexpr int deadlineMs = 300;

std::atomic<juce::uint32> endedAt { 0 };

void recordEnd() { endedAt = juce::Time::getMillisecondCounter(); }

TEST (QuitWatchdog, ArmedEndsTheProcessOnceItsDeadlinePassed)
{
    endedAt = 0;
    QuitWatchdog watchdog (deadlineMs, &recordEnd);
    const auto armedAt = juce::Time::getMillisecondCounter();
    watchdog.arm();
    watchdog.arm();   // a second quit request does not move the deadline

    ASSERT_TRUE (uitest::pumpUntil ([] { return endedAt.load() != 0; }));
    EXPECT_GE (endedAt.load() - armedAt, (juce::uint32) deadlineMs);
}

TEST (QuitWatchdog, UnarmedOrDestroyedBeforeItsDeadlineNeverEndsIt)
{
    endedAt = 0;

    {
        const QuitWatchdog unarmed (deadlineMs, &recordEnd);
        juce::Thread::sleep (2 * deadlineMs);
    }

    {
        QuitWatchdog armed (20000, &recordEnd);
        armed.arm();
    }

    juce::Thread::sleep (2 * deadlineMs);
    EXPECT_EQ (endedAt.load(), 0u);
}

class QuitSignalArms : public ::testing::TestWithParam<int> {};

TEST_P (QuitSignalArms, TheWatchdogFromTheSignalHandler)
{
    endedAt = 0;
    QuitWatchdog watchdog (deadlineMs, &recordEnd);
    const QuitSignals signals ([] {});   // a request that ends nothing, as from a message thread that hangs

    ASSERT_EQ (std::raise (GetParam()), 0);
    EXPECT_TRUE (uitest::pumpUntil ([] { return endedAt.load() != 0; }));
}

// Ctrl+\ in the terminal sends SIGQUIT, whose default is to end the program outright.
INSTANTIATE_TEST_SUITE_P (EveryQuitSignal, QuitSignalArms, ::testing::Values (SIGTERM, SIGHUP, SIGINT, SIGQUIT));
} // namespace
