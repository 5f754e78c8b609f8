/*
 * Counts heap requests per thread from inside the allocation path. Depending on the build, the
 * sanitizer's malloc hook or the replaced C functions report each request to one noting function,
 * which updates thread-local totals while counting is on. The replaced operator new gets its
 * memory through those C functions. Scope objects switch counting on and report against the values
 * saved at construction, so they must end on their own thread, in reverse order of creation.
 */
#include "support/AllocationCounter.h"

#include <cstdint>
#include <cstdlib>
#include <new>

// Every heap allocation of a counting thread is seen: operator new and the C allocation
// functions, since the framework's buffers call malloc directly. Sanitizer runtimes own both,
// so there the counter listens to their allocation hook instead of replacing anything, which
// also keeps their new/delete mismatch checks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define GRAVLOK_SANITIZER_HOOK 1
#else
 #define GRAVLOK_SANITIZER_HOOK 0
#endif

namespace
{
// Constants initialise these per-thread values, so the noting function can use them inside malloc
// without a constructor running or a lock.
thread_local bool counting = false;
thread_local std::int64_t allocationCount = 0;
thread_local std::size_t largestSize = 0;

inline void noteAllocation (std::size_t size) noexcept
{
    if (counting)
    {
        ++allocationCount;
        largestSize = size > largestSize ? size : largestSize;
    }
}

// Saturates where the product would wrap, so an overflowing calloc request is noted as SIZE_MAX
// and not as a small size.
inline std::size_t product (std::size_t n, std::size_t size) noexcept
{
    return size != 0 && n > SIZE_MAX / size ? SIZE_MAX : n * size;
}
} // namespace

#if GRAVLOK_SANITIZER_HOOK

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                         void (*) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t size) { noteAllocation (size); }
void onSanitizerFree (const volatile void*) {}

// The initialiser does the work: it installs the hooks during static initialisation.
[[maybe_unused]] const int hookSlot = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace

#else

namespace
{
// Notes nothing itself, because std::malloc reaches the replacement below, which does; noting here
// too would count each new twice. Size 0 becomes 1, as operator new must not return null.
void* allocate (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at alignment
    // 64 become 163 / 64 * 64 = 128, which is also the size noted.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

extern "C"
{
// glibc's own entry points. The replacements forward to these, since calling malloc by name would
// recurse.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size) { noteAllocation (size); return __libc_malloc (size); }
void* calloc (std::size_t n, std::size_t size) { noteAllocation (product (n, size)); return __libc_calloc (n, size); }
// Counts as one allocation of the whole new size, even if the block grows in place.
void* realloc (void* p, std::size_t size) { noteAllocation (size); return __libc_realloc (p, size); }
void* aligned_alloc (std::size_t align, std::size_t size) { noteAllocation (size); return __libc_memalign (align, size); }
void* memalign (std::size_t align, std::size_t size) { noteAllocation (size); return __libc_memalign (align, size); }
void free (void* p) { __libc_free (p); }

int posix_memalign (void** result, std::size_t align, std::size_t size)
{
    noteAllocation (size);
    auto* p = __libc_memalign (align, size);

    // Failure is told by the return value alone, and *result stays untouched. The request has been
    // noted all the same.
    if (p == nullptr)
        return 12; // ENOMEM

    *result = p;
    return 0;
}
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// One free serves every form of delete, as plain and aligned blocks alike come from the C
// allocation functions.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#endif

namespace testsupport
{
// The largest size restarts at 0 for this scope, but the running count is not reset, because an
// enclosing scope still subtracts its own start from it.
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : startCount (allocationCount), outerLargest (largestSize), wasCounting (counting)
{
    counting = true;
    largestSize = 0;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    counting = wasCounting;
    // Hands the larger value back to the enclosing scope: 64 bytes outside and 256 inside leave
    // 256.
    largestSize = outerLargest > largestSize ? outerLargest : largestSize;
}

std::size_t ScopedAllocationCount::largestAllocation() const noexcept
{
    return largestSize;
}

std::int64_t ScopedAllocationCount::allocations() const noexcept
{
    // Includes what nested scopes counted, since they add to the same total.
    return allocationCount - startCount;
}

std::int64_t threadAllocationCount() noexcept
{
    return allocationCount;
}
} // namespace testsupport
