/*
 * A signal reaches forwardQuitSignal either on the taker thread or as a real handler in a thread
 * that does not block it. From there one byte goes through a pipe to the event loop, whose
 * callback readPipe makes the quit request. Setting up runs in the order pipe, handlers, signal
 * mask, taker thread; the destructor ends the taker before it undoes the rest. The write end sits
 * in a file-level atomic because a signal handler is given no object to reach it through.
 */
#include "standalone/desktop/QuitSignals.h"

#include "standalone/desktop/QuitWatchdog.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <pthread.h>
#include <unistd.h>

namespace juce::gravlok_standalone
{
namespace
{
std::atomic<int> signalWriteEnd { -1 };
constexpr int handledSignals[] = { SIGTERM, SIGHUP, SIGINT, SIGQUIT };
struct sigaction previousActions[std::size (handledSignals)] {};

extern "C" void forwardQuitSignal (int)
{
    // The handler may interrupt code that is about to read errno, and write can change it.
    const auto savedErrno = errno;

    // Started here, so a message thread that never reads the pipe cannot hold the quit.
    QuitWatchdog::armCurrent();

    if (const auto fd = signalWriteEnd.load(); fd >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
}

sigset_t quitSignalSet()
{
    sigset_t set;
    sigemptyset (&set);

    for (auto signal : handledSignals)
        sigaddset (&set, signal);

    return set;
}

// A program started from here (a sound server, a helper) gets the signals as usual.
extern "C" void unblockQuitSignalsInChild()
{
    const auto set = quitSignalSet();
    ::pthread_sigmask (SIG_UNBLOCK, &set, nullptr);
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> quitRequest)
    : onQuitRequested (std::move (quitRequest))
{
    jassert (signalWriteEnd.load() < 0);   // one instance at a time

    // On failure both ends stay -1, which tells the destructor that there is nothing to undo.
    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    signalWriteEnd = pipeEnds[1];
    LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int) { readPipe(); });

    struct sigaction action {};
    action.sa_handler = forwardQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        ::sigaction (handledSignals[i], &action, &previousActions[i]);

    // A fork handler cannot be unregistered, so the static adds it once per process, however many
    // instances follow.
    static const auto childUnblocks = ::pthread_atfork (nullptr, nullptr, unblockQuitSignalsInChild);
    ignoreUnused (childUnblocks);

    // Blocked before the taker starts, since it inherits this mask and sigwaitinfo needs the
    // signals blocked.
    const auto set = quitSignalSet();
    ::pthread_sigmask (SIG_BLOCK, &set, &previousMask);
    taker = std::thread ([this] { takeSignals(); });
}

QuitSignals::~QuitSignals()
{
    if (pipeEnds[0] < 0)
        return;

    // Woken by a signal of its own, which it takes as the word to end.
    ending = true;
    ::pthread_kill (taker.native_handle(), SIGTERM);
    taker.join();

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        ::sigaction (handledSignals[i], &previousActions[i], nullptr);

    ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    signalWriteEnd = -1;
    LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}

void QuitSignals::takeSignals()
{
    Thread::setCurrentThreadName ("Quit signals");
    const auto set = quitSignalSet();

    // ending is read again after the wait, so the destructor's own SIGTERM neither arms the
    // watchdog nor asks for a quit.
    while (! ending.load())
        if (const auto signal = ::sigwaitinfo (&set, nullptr); signal > 0 && ! ending.load())
            forwardQuitSignal (signal);
}

void QuitSignals::readPipe()
{
    char bytes[16];
    auto pending = false;

    // Drains the pipe, so signals that came close together make one request; the empty
    // non-blocking pipe ends the loop.
    while (::read (pipeEnds[0], bytes, sizeof (bytes)) > 0)
        pending = true;

    if (pending && onQuitRequested)
        onQuitRequested();
}

void QuitSignals::requestApplicationQuit()
{
    if (auto* app = JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace juce::gravlok_standalone
