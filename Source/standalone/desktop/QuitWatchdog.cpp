#include "standalone/desktop/QuitWatchdog.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace juce::gravlok_standalone
{
namespace
{
std::atomic<QuitWatchdog*> current { nullptr };
} // namespace

QuitWatchdog::QuitWatchdog (int timeout, void (*onLate)())
    : timeoutMs (timeout), lateAction (onLate)
{
    jassert (current.load() == nullptr);   // one instance at a time

    ::sem_init (&wakeUp, 0, 0);
    thread = std::thread ([this] { run(); });
    current = this;
}

QuitWatchdog::~QuitWatchdog()
{
    current = nullptr;
    ending = true;
    ::sem_post (&wakeUp);
    thread.join();
    ::sem_destroy (&wakeUp);
}

void QuitWatchdog::arm() noexcept
{
    if (armed.exchange (true))
        return;

    ::sem_post (&wakeUp);
}

void QuitWatchdog::armCurrent() noexcept
{
    if (auto* watchdog = current.load())
        watchdog->arm();
}

void QuitWatchdog::endProcess()
{
    ::_exit (0);
}

void QuitWatchdog::run()
{
    while (! ending && ! armed)
        ::sem_wait (&wakeUp);

    timespec deadline {};
    ::clock_gettime (CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += (long) (timeoutMs % 1000) * 1000000L;

    if (deadline.tv_nsec >= 1000000000L)
    {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }

    // Woken early only to end with its owner; an interrupted wait goes on.
    while (! ending)
        if (::sem_clockwait (&wakeUp, CLOCK_MONOTONIC, &deadline) != 0 && errno == ETIMEDOUT)
            return lateAction();
}
} // namespace juce::gravlok_standalone
