#include "standalone/desktop/CloseRequestWatch.h"

#include "standalone/desktop/QuitWatchdog.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Last: Xlib's macros would break the framework's headers.
#include <X11/Xlib.h>

namespace juce::gravlok_standalone
{
CloseRequestWatch::CloseRequestWatch (ComponentPeer& peer)
    : display (XOpenDisplay (nullptr)),
      window ((::Window) (pointer_sized_uint) peer.getNativeHandle())
{
    if (display == nullptr)
        return;

    if (::pipe2 (stopPipe, O_CLOEXEC) != 0)
    {
        XCloseDisplay (static_cast<::Display*> (display));
        display = nullptr;
        return;
    }

    // The request goes to the root window, to whoever listens to its children's changes.
    auto* d = static_cast<::Display*> (display);
    closeAtom = XInternAtom (d, "_NET_CLOSE_WINDOW", False);
    XSelectInput (d, DefaultRootWindow (d), SubstructureNotifyMask);
    XFlush (d);
    thread = std::thread ([this] { run(); });
}

CloseRequestWatch::~CloseRequestWatch()
{
    if (display == nullptr)
        return;

    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (stopPipe[1], &byte, 1);
    thread.join();
    ::close (stopPipe[0]);
    ::close (stopPipe[1]);
    XCloseDisplay (static_cast<::Display*> (display));
}

void CloseRequestWatch::run()
{
    Thread::setCurrentThreadName ("Close request watch");
    auto* d = static_cast<::Display*> (display);
    pollfd fds[] = { { ConnectionNumber (d), POLLIN, 0 }, { stopPipe[0], POLLIN, 0 } };

    for (;;)
    {
        // A server gone is left to the message thread's connection: Xlib's handler of a lost
        // connection ends the process, and must not run here beside that thread.
        char next = 0;

        if (const auto got = ::recv (ConnectionNumber (d), &next, 1, MSG_PEEK | MSG_DONTWAIT);
            got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            // It waits to be stopped: the process may end on that loss before anyone joins it.
            while (::poll (&fds[1], 1, -1) < 0 && errno == EINTR) {}
            return;
        }

        while (XPending (d) > 0)
        {
            XEvent event;
            XNextEvent (d, &event);

            if (event.type == ClientMessage && event.xclient.message_type == (Atom) closeAtom && event.xclient.window == (::Window) window)
                QuitWatchdog::armCurrent();
        }

        if ((::poll (fds, 2, -1) < 0 && errno != EINTR) || fds[1].revents != 0)
            return;
    }
}
} // namespace juce::gravlok_standalone
