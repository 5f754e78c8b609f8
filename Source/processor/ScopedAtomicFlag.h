#pragma once

#include <atomic>

/** Sets an atomic flag for a scope and puts its previous value back, also on an exception. */
class ScopedAtomicFlag
{
public:
    explicit ScopedAtomicFlag (std::atomic<bool>& flagToSet) noexcept
        : flag (flagToSet), previous (flagToSet.exchange (true))
    {
    }

    ~ScopedAtomicFlag() { flag = previous; }

    ScopedAtomicFlag (const ScopedAtomicFlag&) = delete;
    ScopedAtomicFlag& operator= (const ScopedAtomicFlag&) = delete;

private:
    std::atomic<bool>& flag;
    const bool previous;
};
