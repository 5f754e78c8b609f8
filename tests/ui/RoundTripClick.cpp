// Before the framework's headers: it declares its X window system only with Xlib's asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/RoundTripClick.h"
#include "ui/XEventQueuePump.h"

namespace uitest
{
int clickReadByARoundTrip (juce::Component& onDesktop, juce::Point<int> at)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) (juce::pointer_sized_uint) onDesktop.getPeer()->getNativeHandle();

    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow (display);
        event.xbutton.x = at.x;
        event.xbutton.y = at.y;
        event.xbutton.button = Button1;
        // X reports the buttons as they were just before the event: none for the press, the first
        // one for the release.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        // With an empty event mask, X delivers the event to the client that created the window.
        XSendEvent (display, window, False, NoEventMask, &event);
    }

    // Waits until the server has handled the requests; events read meanwhile land in Xlib's queue,
    // and False keeps them there.
    XSync (display, False);
    return XEventQueuePump::getNumQueuedEvents();
}
} // namespace uitest
