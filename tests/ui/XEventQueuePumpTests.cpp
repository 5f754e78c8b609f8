#include "ui/RoundTripClick.h"
#include "ui/UiTestSupport.h"
#include "ui/XEventQueuePump.h"

namespace
{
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

    const XEventQueuePump pump;
    ClickTarget target;
};

TEST_F (XEventQueue, AClickReadOffTheConnectionReachesItsComponent)
{
    ASSERT_EQ (uitest::clickReadByARoundTrip (target, { 50, 40 }), 2);

    EXPECT_TRUE (uitest::pumpUntil ([this] { return target.ups == 1; }));
    EXPECT_EQ (target.downs, 1);

    // What the framework's own round trips read since waits for the pump too, and then is gone.
    EXPECT_TRUE (uitest::pumpUntil ([] { return XEventQueuePump::getNumQueuedEvents() == 0; }))
        << XEventQueuePump::getNumQueuedEvents() << " events left in the queue";
}
} // namespace
