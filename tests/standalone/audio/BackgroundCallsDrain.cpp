#include "standalone/audio/threads/BoundedCall.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// A call a test left in a sound library posts its answer to the message queue whenever it ends,
// on a thread of its own: the run keeps the queue up until then, dispatching what comes. One still
// stuck after a generous while ends the run as a quit ends the program, the queue left up.
namespace
{
using juce::gravlok_standalone::BoundedCall;

class BackgroundCallsDrain final : public ::testing::Environment
{
public:
    void TearDown() override
    {
        for (const auto end = juce::Time::getMillisecondCounter() + 30000;
             BoundedCall::getNumSetAside() > 0 && juce::Time::getMillisecondCounter() < end;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        if (BoundedCall::getNumSetAside() == 0)
            return;

        std::fflush (nullptr);
        std::_Exit (::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
    }
};

[[maybe_unused]] const auto* const drain = ::testing::AddGlobalTestEnvironment (new BackgroundCallsDrain);
} // namespace
