/*
 * Checks that the counter sees both new and malloc, keeps threads apart and lets nested scopes add
 * up. The first test steps two threads through an atomic stage, so that the foreign allocation
 * falls between two readings of one scope.
 */
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
// Every no-allocation test relies on the counter; one that sees nothing would pass them all.
TEST (AllocationCounter, SeesNewAndMallocOnItsOwnThreadOnly)
{
    std::atomic<int> stage { 0 };
    // Started before the scope opens, so that the allocations of creating a thread are not
    // counted.
    std::thread other ([&stage]
    {
        while (stage.load() != 1)
            std::this_thread::yield();

        auto object = std::make_unique<int> (2);
        stage = 2;
    });

    std::int64_t here = 0, afterOther = 0;

    {
        const testsupport::ScopedAllocationCount count;
        auto object = std::make_unique<int> (1);
        void* volatile raw = std::malloc (64);   // volatile: the pair cannot be optimised away
        here = count.allocations();

        stage = 1;

        while (stage.load() != 2)
            std::this_thread::yield();

        afterOther = count.allocations();
        std::free (raw);
    }

    other.join();
    EXPECT_EQ (here, 2);
    EXPECT_EQ (afterOther, here) << "another thread's allocation was counted here";
}

TEST (AllocationCounter, NestedScopesCountTheirOwnShare)
{
    const testsupport::ScopedAllocationCount outer;
    auto a = std::make_unique<int> (1);

    {
        const testsupport::ScopedAllocationCount inner;
        auto b = std::make_unique<int> (2);
        EXPECT_EQ (inner.allocations(), 1);
    }

    // The inner scope's allocation counts here too: one for a, one for b.
    EXPECT_EQ (outer.allocations(), 2);
}
} // namespace
