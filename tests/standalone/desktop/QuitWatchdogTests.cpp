#include "standalone/desktop/CloseRequestWatch.h"
#include "standalone/desktop/QuitSignals.h"
#include "standalone/desktop/ServerWindow.h"
#include "standalone/desktop/QuitWatchdog.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <unistd.h>

// The last resort of a quit: armed, it ends the process after its deadline whatever holds the
// program; unarmed, never. A quit signal arms it from the signal handler, so a message thread that
// never reads the request cannot hold the quit.
namespace
{
using juce::gravlok_standalone::QuitSignals;
using juce::gravlok_standalone::QuitWatchdog;

constexpr int deadlineMs = 300;

std::atomic<juce::uint32> endedAt { 0 };
std::atomic<int> endStatus { -1 };

void recordEnd (int status)
{
    endStatus = status;
    endedAt = juce::Time::getMillisecondCounter();
}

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

/** The quit's last save, as the test lets it end. */
std::atomic<int> saveAnswer { 0 };   // 0: still saving, 1: saved, 2: failed
std::atomic<bool> saveStarted { false };

bool lastSave()
{
    saveStarted = true;

    while (saveAnswer.load() == 0)
        juce::Thread::sleep (1);

    return saveAnswer.load() == 1;
}

/** Status 0 only once the last save says the settings are on the disk: one that failed, or
    that the deadline cut off, ends with 1 and says so. */
TEST (QuitWatchdog, EndsWithStatusZeroOnlyOnceTheLastSaveLanded)
{
    const struct { const char* what; int answer; int status; } cases[] = {
        { "saved", 1, 0 },
        { "failed", 2, 1 },
        { "still saving when its time is up", 0, 1 },
    };

    for (const auto& c : cases)
    {
        endedAt = 0;
        endStatus = -1;
        saveAnswer = c.answer;
        saveStarted = false;
        testing::internal::CaptureStderr();

        {
            QuitWatchdog watchdog (deadlineMs, &recordEnd, &lastSave, 2000);
            watchdog.arm();
            EXPECT_TRUE (uitest::pumpUntil ([] { return endedAt.load() != 0; })) << c.what;
        }

        const auto said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE (saveStarted.load()) << c.what;
        EXPECT_EQ (endStatus.load(), c.status) << c.what;
        EXPECT_EQ (said.find (QuitWatchdog::unsavedWords) != std::string::npos, c.status != 0) << c.what << ": " << said;
        saveAnswer = 1;   // the save left behind ends
    }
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

    ASSERT_EQ (::kill (::getpid(), GetParam()), 0);   // to the process, as from outside
    EXPECT_TRUE (uitest::pumpUntil ([] { return endedAt.load() != 0; }));
}

// Ctrl+\ in the terminal sends SIGQUIT, whose default is to end the program outright.
INSTANTIATE_TEST_SUITE_P (EveryQuitSignal, QuitSignalArms, ::testing::Values (SIGTERM, SIGHUP, SIGINT, SIGQUIT));

// The message thread busy (a long paint) and every thread of the process taking signals only once
// it is free, as a sanitizer's runtime defers a handler in a thread that makes no call: the
// deadline still runs from the signal, and the request reaches the message thread once it is free.
TEST (QuitWatchdog, StartsFromTheSignalWhileTheMessageThreadIsBusy)
{
    sigset_t set, before;
    sigemptyset (&set);
    sigaddset (&set, SIGTERM);
    ASSERT_EQ (::pthread_sigmask (SIG_BLOCK, &set, &before), 0);
    endedAt = 0;
    auto requests = 0;

    {
        QuitWatchdog watchdog (deadlineMs, &recordEnd);
        const QuitSignals signals ([&requests] { ++requests; });
        const auto signalledAt = juce::Time::getMillisecondCounter();
        ASSERT_EQ (::kill (::getpid(), SIGTERM), 0);

        // Busy, taking no signal and reading no message.
        while (endedAt.load() == 0 && juce::Time::getMillisecondCounter() - signalledAt < 20000)
            std::atomic_signal_fence (std::memory_order_seq_cst);

        EXPECT_NE (endedAt.load(), 0u) << "the deadline waited for the message thread";
        EXPECT_GE (endedAt.load() - signalledAt, (juce::uint32) deadlineMs);
        EXPECT_TRUE (uitest::pumpUntil ([&requests] { return requests > 0; })) << "the quit request never came";
    }

    // A signal left pending (taken by nobody) must not end the test once unblocked.
    const timespec none {};
    while (::sigtimedwait (&set, nullptr, &none) > 0) {}
    ::pthread_sigmask (SIG_SETMASK, &before, nullptr);
}

// The window's close asked of the window manager (a taskbar, wmctrl) while the message thread is
// busy and reads nothing: the deadline runs from the request for this window, not another's.
TEST (QuitWatchdog, StartsFromACloseRequestWhileTheMessageThreadIsBusy)
{
    endedAt = 0;
    QuitWatchdog watchdog (deadlineMs, &recordEnd);
    juce::Component window, other;

    for (auto* w : { &window, &other })
    {
        w->setSize (200, 100);
        w->addToDesktop (0);
        w->setVisible (true);
    }

    const juce::gravlok_standalone::CloseRequestWatch watch (*window.getPeer());
    standalonetest::ServerWindow server (window.getPeer()->getNativeHandle()), otherServer (other.getPeer()->getNativeHandle());
    ASSERT_TRUE (server.isConnected()) << "no X server";

    const auto busyFor = [] (juce::uint32 ms)
    {
        for (const auto start = juce::Time::getMillisecondCounter(); endedAt.load() == 0 && juce::Time::getMillisecondCounter() - start < ms;)
            std::atomic_signal_fence (std::memory_order_seq_cst);
    };

    otherServer.askToClose();
    busyFor (3 * deadlineMs);
    EXPECT_EQ (endedAt.load(), 0u) << "another window's close started the deadline";

    const auto askedAt = juce::Time::getMillisecondCounter();
    server.askToClose();
    busyFor (20000);
    EXPECT_NE (endedAt.load(), 0u) << "the deadline waited for the message thread";
    EXPECT_GE (endedAt.load() - askedAt, (juce::uint32) deadlineMs);
}
} // namespace
