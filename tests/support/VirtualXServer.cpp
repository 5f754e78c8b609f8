#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

// Last: Xlib's macros would break the test framework's headers.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

/** Prepares a bare virtual X server for the tests' real windows, as a desktop and a plug-in host
    would: it has no window manager, so atoms such as "WM_PROTOCOLS" do not exist yet and the
    framework would set window properties under atom 0; and the framework installs no X error
    handler outside a standalone application, so Xlib's default one would end the process on a
    late request to a window that has just closed. The connection stays open for the whole run so
    the server does not reset and forget the atoms.

    A server that drops a connection while setting it up (resetting after its last client left)
    would end the process with SIGPIPE; with the signal ignored the open fails and is tried again. */
class VirtualXServer : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;

        std::signal (SIGPIPE, SIG_IGN);

        for (int attempt = 0; attempt < 20 && display == nullptr; ++attempt)
            if ((display = XOpenDisplay (nullptr)) == nullptr)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));

        if (display == nullptr)
            return;

        XSetErrorHandler (ignoreXError);

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);

        display = nullptr;
    }

private:
    Display* display = nullptr;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new VirtualXServer);
} // namespace
