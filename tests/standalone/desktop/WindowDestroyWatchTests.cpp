#include "standalone/desktop/ServerWindow.h"
#include "standalone/desktop/WindowDestroyWatch.h"
#include "ui/UiTestSupport.h"

namespace
{
using juce::gravlok_standalone::WindowDestroyWatch;
using standalonetest::ServerWindow;

/** A top-level window on the suite's X server, watched; told counts what the watch told. */
struct WatchedWindow
{
    WatchedWindow()
    {
        window.setSize (200, 100);
        window.addToDesktop (0);
        window.setVisible (true);
        watch = std::make_unique<WindowDestroyWatch> (*window.getPeer(), [told = told] { ++*told; });
    }

    juce::Component window;
    std::shared_ptr<int> told = std::make_shared<int> (0);
    std::unique_ptr<WindowDestroyWatch> watch;
};

/** Destroys the window from another client, and waits until its watch tells of it. */
::testing::AssertionResult destroyFromOutside (WatchedWindow& watched)
{
    ServerWindow server (watched.window.getPeer()->getNativeHandle());

    if (! server.isConnected())
        return ::testing::AssertionFailure() << "no X server";

    server.destroy();
    return uitest::pumpUntil ([&] { return *watched.told > 0; }) ? ::testing::AssertionSuccess()
                                                                 : ::testing::AssertionFailure() << "nothing told";
}

TEST (WindowDestroyWatch, TellsOnceOfAWindowAnotherClientDestroys)
{
    WatchedWindow watched;
    ASSERT_TRUE (destroyFromOutside (watched));
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_EQ (*watched.told, 1);
}

TEST (WindowDestroyWatch, TellsNothingOfAWindowTheProgramDestroys)
{
    WatchedWindow own, other;
    own.window.removeFromDesktop();   // the framework destroys the window and waits for the server

    // The other's notice comes later than the first one's could: once it is told, so would that be.
    ASSERT_TRUE (destroyFromOutside (other));
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_EQ (*own.told, 0);
}
} // namespace
