#pragma once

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

private:
    std::int64_t startCount;
    bool wasCounting;
};

/** Allocations seen on this thread since the program started (only while counting is on). */
std::int64_t threadAllocationCount() noexcept;

} // namespace testsupport
