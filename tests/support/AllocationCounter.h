#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport
{

/** Counts heap allocations made on the constructing thread while it lives. The test binary
    replaces operator new, malloc and its relatives (in sanitizer builds it hooks the
    sanitizer's allocator instead), so allocations inside the framework are seen too. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    std::int64_t allocations() const noexcept;

    /** The largest single request in bytes seen on this thread while it lives. */
    std::size_t largestAllocation() const noexcept;

private:
    std::int64_t startCount;
    std::size_t outerLargest;
    bool wasCounting;
};

/** Allocations seen on this thread since the program started (only while counting is on). */
std::int64_t threadAllocationCount() noexcept;

} // namespace testsupport
