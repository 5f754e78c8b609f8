#include "standalone/audio/threads/BoundedCall.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

// A call that may never return runs on a thread of its own, counted until it ends.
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

TEST (BoundedCall, ACallInTheBackgroundIsCountedKeepingWhatItHoldsUntilItEnds)
{
    juce::WaitableEvent release;
    auto held = std::make_shared<int> (7);
    std::atomic<int> seen { 0 };
    const auto before = BoundedCall::getNumSetAside();

    BoundedCall::inBackground ([&release, &seen, held] { release.wait(); seen = *held; });
    EXPECT_EQ (BoundedCall::getNumSetAside(), before + 1);

    held.reset();   // the call keeps its own share
    release.signal();
    EXPECT_TRUE (waitUntil ([&] { return BoundedCall::getNumSetAside() == before; }));
    EXPECT_EQ (seen.load(), 7);
}
} // namespace

namespace
{
/** After the last test of a run: a background call that ended as the test did may have posted its
    answer, which is dispatched here, before the framework's message queue is deleted under it. */
class BackgroundCallsSettle final : public ::testing::Environment
{
    void TearDown() override
    {
        // Short: a test may leave a call stuck in a library for good.
        for (const auto end = juce::Time::getMillisecondCounter() + 2000;
             BoundedCall::getNumSetAside() > 0 && juce::Time::getMillisecondCounter() < end;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
};

[[maybe_unused]] auto* const backgroundCallsSettle = ::testing::AddGlobalTestEnvironment (new BackgroundCallsSettle());
} // namespace
