#include "standalone/desktop/QuitSignals.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace
{
using juce::gravlok_standalone::QuitSignals;

class QuitSignal : public ::testing::TestWithParam<int> {};

TEST_P (QuitSignal, BecomesAQuitRequestOnTheMessageThread)
{
    int requests = 0;
    bool onMessageThread = false;
    const QuitSignals signals ([&]
    {
        ++requests;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    ASSERT_EQ (::kill (::getpid(), GetParam()), 0);   // to the process, as from outside
    EXPECT_EQ (requests, 0);   // nothing runs inside the signal handler

    ASSERT_TRUE (uitest::pumpUntil ([&] { return requests > 0; }));
    EXPECT_EQ (requests, 1);
    EXPECT_TRUE (onMessageThread);
}

TEST_P (QuitSignal, PutsThePreviousHandlerBack)
{
    struct sigaction before {}, after {};
    ::sigaction (GetParam(), nullptr, &before);

    {
        const QuitSignals signals ([] {});
    }

    ::sigaction (GetParam(), nullptr, &after);
    EXPECT_EQ (after.sa_handler, before.sa_handler);
}

// Ctrl+C in the terminal the program was started from sends SIGINT, Ctrl+\ SIGQUIT.
INSTANTIATE_TEST_SUITE_P (TermHangupInterruptAndQuit, QuitSignal, ::testing::Values (SIGTERM, SIGHUP, SIGINT, SIGQUIT));
} // namespace
