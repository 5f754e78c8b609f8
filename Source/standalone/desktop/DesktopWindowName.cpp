/*
 * Writes one UTF-8 property on the peer's window through a short-lived X connection of its own,
 * leaving the framework's connection untouched.
 */
#include "standalone/desktop/DesktopWindowName.h"

// Last: Xlib's macros would break the framework's headers.
#include <X11/Xlib.h>

namespace juce::gravlok_standalone
{
void setDesktopWindowName (ComponentPeer& peer, const String& name)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    const auto window = (::Window) (pointer_sized_uint) peer.getNativeHandle();
    const auto property = XInternAtom (display, "_NET_WM_NAME", False);
    const auto utf8 = XInternAtom (display, "UTF8_STRING", False);
    const auto text = name.toUTF8();

    // The length leaves out the terminating zero that sizeInBytes counts: "Bass" is 5 bytes there
    // and 4 here.
    XChangeProperty (display, window, property, utf8, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (text.getAddress()), (int) text.sizeInBytes() - 1);
    XCloseDisplay (display);   // flushes the request
}
} // namespace juce::gravlok_standalone
