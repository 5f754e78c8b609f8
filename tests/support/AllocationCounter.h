#pragma once

#include <cstdint>

namespace testsupport
{

/** Counts global operator new calls made on the constructing thread while it lives.
    The test binary replaces operator new/delete, so every heap allocation is seen,
    including those made inside the framework. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    std::int64_t allocations() const noexcept;

private:
    std::int64_t startCount;
    bool wasCounting;
};

/** Allocations seen on this thread since the program started (only while counting is on). */
std::int64_t threadAllocationCount() noexcept;

} // namespace testsupport
