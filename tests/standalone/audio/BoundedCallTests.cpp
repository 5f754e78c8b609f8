#include "standalone/audio/BoundedCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

// A call that may never return is waited for only so long, then set aside and left to end by itself.
namespace
{
using juce::gravlok_standalone::BoundedCall;

bool waitUntil (const std::function<bool()>& condition)
{
    for (const auto end = juce::Time::getMillisecondCounter() + 20000; juce::Time::getMillisecondCounter() < end;)
    {
        if (condition())
            return true;

        juce::Thread::sleep (5);
    }

    return condition();
}

TEST (BoundedCall, ACallThatReturnsInTimeIsWaitedFor)
{
    auto result = 0;
    EXPECT_TRUE (BoundedCall::run ([&result] { result = 42; }, 20000));
    EXPECT_EQ (result, 42);
}

TEST (BoundedCall, ACallThatHangsIsSetAsideKeepingWhatItHoldsUntilItEnds)
{
    juce::WaitableEvent release;
    auto held = std::make_shared<int> (7);
    std::atomic<int> seen { 0 };
    const auto before = BoundedCall::getNumSetAside();
    const auto start = juce::Time::getMillisecondCounter();

    EXPECT_FALSE (BoundedCall::run ([&release, &seen, held] { release.wait(); seen = *held; }, 50));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 10000u);
    EXPECT_EQ (BoundedCall::getNumSetAside(), before + 1);

    held.reset();   // the call keeps its own share
    release.signal();
    EXPECT_TRUE (waitUntil ([&] { return BoundedCall::getNumSetAside() == before; }));
    EXPECT_EQ (seen.load(), 7);
}

TEST (BoundedCall, AResultInTimeIsReturnedAndALateOneGoesToItsHandlerOnTheCallsThread)
{
    EXPECT_EQ (BoundedCall::returning<int> ([] { return 42; }, 20000), 42);

    juce::WaitableEvent release, handed;
    std::atomic<int> late { 0 };
    std::atomic<bool> onCallersThread { true };
    const auto caller = std::this_thread::get_id();

    const auto result = BoundedCall::returning<int> ([&release] { release.wait(); return 7; }, 50,
                                                     [&] (int value) { onCallersThread = std::this_thread::get_id() == caller;
                                                                       late = value;
                                                                       handed.signal(); });
    EXPECT_FALSE (result.has_value());

    release.signal();
    ASSERT_TRUE (handed.wait (20000));
    EXPECT_EQ (late.load(), 7);
    EXPECT_FALSE (onCallersThread.load());
}
// A quit (a signal's, from its handler) cuts short the wait the message thread is in and every one
// after, so the quit gets to its work long before its deadline. In a child process of its own, as
// it is for good.
TEST (BoundedCallDeathTest, AQuitCutsShortTheWaitItComesInAndTheNext)
{
    EXPECT_EXIT ({
        auto server = std::make_shared<juce::WaitableEvent> (true);
        std::thread ([] { juce::Thread::sleep (100); BoundedCall::stopWaiting(); }).detach();

        auto start = juce::Time::getMillisecondCounter();
        const auto first = BoundedCall::run ([server] { server->wait(); }, 60000);
        const auto firstMs = juce::Time::getMillisecondCounter() - start;

        start = juce::Time::getMillisecondCounter();
        const auto next = BoundedCall::run ([server] { server->wait(); }, 60000);
        const auto nextMs = juce::Time::getMillisecondCounter() - start;

        // Calls that return in time are still waited for.
        const auto quick = BoundedCall::run ([] {}, 60000);
        std::fprintf (stderr, "waits %u and %u ms\n", firstMs, nextMs);
        std::_Exit (! first && ! next && quick && firstMs < 100 + 5 * BoundedCall::quitWaitMs
                    && nextMs < 5 * BoundedCall::quitWaitMs ? 0 : 1);
    }, testing::ExitedWithCode (0), "waits");
}
} // namespace
