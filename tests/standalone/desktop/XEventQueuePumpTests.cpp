// The test framework first: Xlib's macros would break its headers.
#include <gtest/gtest.h>

// Before the framework's headers: it declares its X window system only with Xlib's asked for.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "standalone/desktop/XEventQueuePump.h"
#include "ui/UiTestSupport.h"

namespace
{
using juce::gravlok_standalone::XEventQueuePump;

struct ClickTarget : public juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override   { ++ups; }

    int downs = 0, ups = 0;
};

/** A window that nothing repaints, as the settings page over an idle tuner. The framework's own
    round trips while it opens the window leave its first events in the queue, so even they wait
    for the pump. */
class XEventQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        target.setBounds (100, 100, 200, 120);
        target.addToDesktop (0);
        target.setVisible (true);
        ASSERT_TRUE (uitest::pumpUntil ([this] { return target.isShowing() && XEventQueuePump::getNumQueuedEvents() == 0; }))
            << XEventQueuePump::getNumQueuedEvents() << " events left in the queue";
    }

    void TearDown() override { target.removeFromDesktop(); }

    /** A press and a release sent to the window, then read off the connection by a round trip, as
        the framework's repaint reads it while it looks for its completions: the loop's wait on
        the connection no longer sees them. */
    void clickReadByARoundTrip()
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const auto window = (::Window) (juce::pointer_sized_uint) target.getPeer()->getNativeHandle();

        for (const auto type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = window;
            event.xbutton.root = DefaultRootWindow (display);
            event.xbutton.x = 50;
            event.xbutton.y = 40;
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            XSendEvent (display, window, False, NoEventMask, &event);
        }

        XSync (display, False);
        ASSERT_EQ (XEventQueuePump::getNumQueuedEvents(), 2);
    }

    const XEventQueuePump pump;
    ClickTarget target;
};

TEST_F (XEventQueue, AClickReadOffTheConnectionReachesItsComponent)
{
    clickReadByARoundTrip();

    EXPECT_TRUE (uitest::pumpUntil ([this] { return target.ups == 1; }));
    EXPECT_EQ (target.downs, 1);
    EXPECT_EQ (XEventQueuePump::getNumQueuedEvents(), 0);
}
} // namespace
