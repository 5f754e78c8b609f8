/*
 * Raises real SIGTERM and SIGHUP in the test process and checks that they reach a callback through
 * the message loop, and that the earlier handler returns once the object is gone.
 */
#include "FakeAudioDevice.h"
#include "standalone/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>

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

    // raise returns only after the handler has finished, so a count still at zero shows that the
    // callback waits for the message loop.
    ASSERT_EQ (std::raise (GetParam()), 0);
    EXPECT_EQ (requests, 0);   // nothing runs inside the signal handler

    standalonetest::pumpMessages (100);
    EXPECT_EQ (requests, 1);
    EXPECT_TRUE (onMessageThread);
}

INSTANTIATE_TEST_SUITE_P (TermAndHangup, QuitSignal, ::testing::Values (SIGTERM, SIGHUP));

TEST (QuitSignals, PutThePreviousHandlersBack)
{
    struct sigaction before {}, after {};
    ::sigaction (SIGTERM, nullptr, &before);

    {
        const QuitSignals signals ([] {});
    }

    ::sigaction (SIGTERM, nullptr, &after);
    EXPECT_EQ (after.sa_handler, before.sa_handler);
}
} // namespace
