#include "standalone/desktop/QuitSignals.h"

#include "standalone/desktop/QuitWatchdog.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <iterator>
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
} // namespace

QuitSignals::QuitSignals (std::function<void()> quitRequest)
    : onQuitRequested (std::move (quitRequest))
{
    jassert (signalWriteEnd.load() < 0);   // one instance at a time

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
}

QuitSignals::~QuitSignals()
{
    if (pipeEnds[0] < 0)
        return;

    for (size_t i = 0; i < std::size (handledSignals); ++i)
        ::sigaction (handledSignals[i], &previousActions[i], nullptr);

    signalWriteEnd = -1;
    LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}

void QuitSignals::readPipe()
{
    char bytes[16];
    auto pending = false;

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
