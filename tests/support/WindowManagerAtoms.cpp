#include <gtest/gtest.h>

#include <cstdlib>

// Last: Xlib's macros would break the test framework's headers.
#include <X11/Xlib.h>

namespace
{
/** A bare virtual X server has no window manager, so atoms such as "WM_PROTOCOLS" do not exist
    yet, and the framework sets window properties under them as soon as a window opens (the
    server rejects atom 0 and Xlib ends the process). Interning them here, on a connection kept
    open for the whole run so the server does not reset, lets the tests open real windows. */
class WindowManagerAtoms : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr || (display = XOpenDisplay (nullptr)) == nullptr)
            return;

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

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new WindowManagerAtoms);
} // namespace
