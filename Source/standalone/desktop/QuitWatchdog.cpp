#include "standalone/desktop/QuitWatchdog.h"

#include <cerrno>
#include <ctime>
#include <future>
#include <unistd.h>

namespace juce::gravlok_standalone
{
namespace
{
std::atomic<QuitWatchdog*> current { nullptr };

/** Whether work returned true within ms. It runs on a thread of its own, left to itself when
    late: whatever holds it (a lock of a thread that hangs) must not hold the end. */
bool answersWithin (bool (*work)(), int ms)
{
    auto answer = std::make_shared<std::promise<bool>>();
    auto result = answer->get_future();
    std::thread ([answer, work] { answer->set_value (work()); }).detach();
    return result.wait_for (std::chrono::milliseconds (ms)) == std::future_status::ready && result.get();
}
} // namespace

QuitWatchdog::QuitWatchdog (int timeout, void (*onEnd) (int), bool (*save)(), int saveMs)
    : timeoutMs (timeout), lastSaveMs (saveMs), endAction (onEnd), lastSave (save)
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

void QuitWatchdog::endProcess (int status)
{
    ::_exit (status);
}

void QuitWatchdog::end()
{
    if (lastSave == nullptr || answersWithin (lastSave, lastSaveMs))
        return endAction (0);

    Logger::writeToLog (unsavedWords);
    endAction (1);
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
            return end();
}
} // namespace juce::gravlok_standalone
