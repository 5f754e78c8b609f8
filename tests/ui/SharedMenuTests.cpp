/*
 * Drives the shared popup menu at two levels. Most tests build a SharedMenuRequest, move it into a
 * bare SharedMenuPopup and read its size, scroll position, painted pixels or hovered row directly,
 * with no window and no message loop. The tests of opening and closing go through showSharedMenu
 * and dismissSharedMenu with a MenuWindow as parent; there one open menu is shared state, read
 * with getOpenSharedMenu. Dismissal finishes on the message loop, so those tests pump messages
 * before they count callbacks.
 */
#include "ui/SharedMenu.h"
#include "ui/UiTestSupport.h"

#include <thread>

using namespace orvane::presets;

namespace
{
// Builds enabled, unticked rows without an action. With itemCount 0 the list stays empty, for
// tests that assign their own items. The area is 100 wide by default, less than the 220 minimum
// menu width, so the minimum decides unless a test passes more.
SharedMenuRequest makeRequest (int itemCount, int areaWidth = 100)
{
    SharedMenuRequest request;
    request.area = { 10, 10, areaWidth, 30 };

    for (int i = 0; i < itemCount; ++i)
        request.items.push_back ({ "Item " + juce::String (i), false, false, true, nullptr });

    return request;
}

// Calls the row handler directly, so the row argument picks the item and the fixed point (10, 10)
// plays no part in finding it. That also lets a test name a row that does not exist.
void click (SharedMenuPopup& popup, int row)
{
    const juce::Point<float> p (10.0f, 10.0f);
    popup.listBoxItemClicked (row, uitest::mouseEvent (popup, p, uitest::leftButton, p, false));
}

// A top-level window the menus open in.
struct MenuWindow
{
    MenuWindow()
    {
        parent.setSize (600, 600);
        parent.addToDesktop (0);
        parent.setVisible (true);
    }

    ~MenuWindow()
    {
        // Closing is finished by the message loop, so the loop runs for 50 ms while the parent is
        // still on the desktop. A menu still open at the end of a test would otherwise lose its
        // parent window in the middle of closing.
        dismissSharedMenu();
        uitest::pumpMessages (50);
        parent.removeFromDesktop();
    }

    juce::Component parent;
};
} // namespace

TEST (SharedMenu, SizeFollowsRowsAndArea)
{
    struct Case { int items, areaWidth, rowHeight; juce::Rectangle<int> expected; };
    // The height is rows times row height plus 8, with at most 15 rows counted: 40 rows give 28 *
    // 15 + 8 = 428. A row height of 0 selects 28, while 1 is taken as it is and gives 11 for three
    // rows. An area of 300 widens the menu past 220, and an empty menu keeps the 8 pixels.
    const Case cases[] = {
        { 2, 100, 0, { 0, 0, 220, 28 * 2 + 8 } },
        { 40, 100, 0, { 0, 0, 220, 28 * 15 + 8 } },
        { 3, 300, 0, { 0, 0, 300, 28 * 3 + 8 } },
        { 3, 100, 1, { 0, 0, 220, 1 * 3 + 8 } },
        { 0, 100, 0, { 0, 0, 220, 8 } },
    };

    for (const auto& c : cases)
    {
        auto request = makeRequest (c.items, c.areaWidth);
        request.rowHeight = c.rowHeight;
        // The size is asked for before the request is moved into the popup, because a moved-from
        // request may have lost its items.
        EXPECT_EQ (sharedMenuSize (request), c.expected);
        SharedMenuPopup popup (std::move (request));
        EXPECT_EQ (popup.getLocalBounds(), c.expected);
    }
}

TEST (SharedMenu, InitialRowScrollsIntoView)
{
    struct Case { int items, initialRow, expectedY; };
    // Twenty rows are 560 high in a 420 high view, so the largest scroll is 140. Row 17 ends at 18
    // * 28 = 504 and needs 504 - 420 = 84. Row 100 ends up at the 140 limit, and -5 stays at the
    // top. Rows already in view, such as 5 of 20 or 2 of 3, cause no scrolling.
    const Case cases[] = { { 20, 17, 84 }, { 20, -5, 0 }, { 20, 100, 20 * 28 - 420 }, { 20, 5, 0 }, { 3, 2, 0 } };

    for (const auto& c : cases)
    {
        auto request = makeRequest (c.items);
        request.initialRow = c.initialRow;
        SharedMenuPopup popup (std::move (request));
        EXPECT_EQ (popup.getList().getViewport()->getViewPositionY(), c.expectedY) << c.initialRow;
    }
}

TEST (SharedMenu, SeparatorsAndDisabledRowsDoNothing)
{
    int runs = 0;
    auto request = makeRequest (0);
    // The three flags are ticked, separator and enabled, in that order. The separator is marked
    // enabled and has an action, so it is the separator flag alone that must stop the click.
    request.items = { { "Off", false, false, false, [&] { ++runs; } }, { {}, false, true, true, [&] { ++runs; } },
                      { "On", false, false, true, [&] { ++runs; } } };
    SharedMenuPopup popup (std::move (request));

    click (popup, 0);
    click (popup, 1);
    // Row 7 lies past the three items and must be ignored, not used as an index.
    click (popup, 7);
    EXPECT_EQ (runs, 0);
    click (popup, 2);
    EXPECT_EQ (runs, 1);
}

TEST (SharedMenu, RowsPaintTickedDisabledAndSeparator)
{
    auto request = makeRequest (0, 240);
    request.items = { { "Factory IR", true, false, true, nullptr }, { {}, false, true, true, nullptr },
                      { "Disabled row", false, false, false, nullptr }, { "Plain row", false, false, true, nullptr },
                      { "A rather long row text that cannot fit", false, false, true, nullptr } };
    SharedMenuPopup popup (std::move (request));

    juce::Image image (juce::Image::ARGB, popup.getWidth(), popup.getHeight(), true);
    {
        // The inner scope ends the Graphics before the image is read, so that its drawing is
        // complete.
        juce::Graphics g (image);
        popup.paintEntireComponent (g, true);
    }
    uitest::writePng (image, "shared-list-menu.png");

    // A row is 232 wide here: the 240 of the area less the same 8 pixels that the height formula
    // adds. Painting one row into its own image makes the pixel positions independent of the
    // list's scrolling.
    juce::Image row (juce::Image::ARGB, 232, 28, true);
    {
        juce::Graphics g (row);
        popup.paintListBoxItem (0, g, 232, 28, false);
    }
    EXPECT_EQ (row.getPixelAt (200, 14).getARGB(), 0xff1c1c1cu); // ticked background
    // The tick is antialiased, so its exact pixels are not fixed; the brightest one in a 12 x 16
    // box is taken instead. The background there has a brightness of about 28 / 255 = 0.11, so it
    // cannot pass the 0.9 limit by itself.
    auto tickBrightness = 0.0f;

    for (int y = 6; y < 22; ++y)
        for (int x = 12; x < 24; ++x)
            tickBrightness = juce::jmax (tickBrightness, row.getPixelAt (x, y).getBrightness());

    EXPECT_GT (tickBrightness, 0.9f); // the white tick

    juce::Image separator (juce::Image::ARGB, 232, 10, true);
    {
        juce::Graphics g (separator);
        popup.paintListBoxItem (1, g, 232, 10, false);
    }
    // The line is black at alpha 0x59, about 35 %. The two empty pixels show that it is inset from
    // the left edge and does not reach up to y = 4.
    EXPECT_EQ (separator.getPixelAt (100, 5).getARGB(), 0x59000000u);
    EXPECT_EQ (separator.getPixelAt (10, 5).getAlpha(), 0);
    EXPECT_EQ (separator.getPixelAt (100, 4).getAlpha(), 0);
}

TEST (SharedMenu, SecondMenuDismissesTheFirst)
{
    MenuWindow window;
    int firstDismissed = 0, secondDismissed = 0;

    auto first = makeRequest (3);
    first.parent = &window.parent;
    first.onDismiss = [&] { ++firstDismissed; };
    showSharedMenu (std::move (first));
    auto* firstBox = getOpenSharedMenu();
    ASSERT_NE (firstBox, nullptr);
    EXPECT_EQ (firstBox->getParentComponent(), &window.parent);

    auto second = makeRequest (2);
    second.parent = &window.parent;
    second.onDismiss = [&] { ++secondDismissed; };
    showSharedMenu (std::move (second));
    auto* secondBox = getOpenSharedMenu();
    // Only the addresses are compared. The first box is on its way out, so its pointer must not be
    // followed from here on.
    EXPECT_NE (secondBox, firstBox);
    EXPECT_NE (dynamic_cast<TransparentCalloutLnf*> (&secondBox->getLookAndFeel()), nullptr);
    // Read before the message loop runs again, while the fade has hardly begun. The later wait for
    // exactly 1.0 shows that the fade reaches full opacity.
    EXPECT_LT (secondBox->getAlpha(), 0.5f); // fades in
    EXPECT_TRUE (uitest::pumpUntil ([&] { return firstDismissed > 0; }));

    EXPECT_EQ (firstDismissed, 1);
    EXPECT_EQ (secondDismissed, 0);
    EXPECT_EQ (getOpenSharedMenu(), secondBox);
    EXPECT_TRUE (uitest::pumpUntil ([secondBox] { return secondBox->getAlpha() == 1.0f; }));

    dismissSharedMenu();
    // Waits for the callback and for the open menu to be cleared, so the checks below do not
    // depend on which comes first.
    EXPECT_TRUE (uitest::pumpUntil ([&] { return secondDismissed > 0 && getOpenSharedMenu() == nullptr; }));
    EXPECT_EQ (secondDismissed, 1);
    EXPECT_EQ (getOpenSharedMenu(), nullptr);
}

TEST (SharedMenu, ClickingARowRunsItsActionAndCloses)
{
    MenuWindow window;
    int runs = 0, dismissed = 0;
    auto request = makeRequest (0);
    request.parent = &window.parent;
    request.items = { { "Pick", false, false, true, [&] { ++runs; } } };
    request.onDismiss = [&] { ++dismissed; };
    showSharedMenu (std::move (request));

    // The open menu is the box around the list; the popup that handles the rows is its first
    // child.
    auto* popup = dynamic_cast<SharedMenuPopup*> (getOpenSharedMenu()->getChildComponent (0));
    ASSERT_NE (popup, nullptr);
    click (*popup, 0);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return runs > 0 && dismissed > 0; }));

    EXPECT_EQ (runs, 1);
    EXPECT_EQ (dismissed, 1);
    EXPECT_EQ (getOpenSharedMenu(), nullptr);
}

TEST (SharedMenu, DismissFromAnotherThreadClosesOnTheMessageThread)
{
    dismissSharedMenu(); // nothing open: nothing happens

    MenuWindow window;
    int dismissed = 0;
    auto request = makeRequest (2);
    request.parent = &window.parent;
    request.onDismiss = [&] { ++dismissed; };
    showSharedMenu (std::move (request));

    // The join guarantees that the other thread's call has returned. The count is still 0
    // afterwards because the closing waits for this thread's message loop, which has not run yet.
    std::thread ([] { dismissSharedMenu(); }).join();
    EXPECT_EQ (dismissed, 0);
    EXPECT_TRUE (uitest::pumpUntil ([&] { return dismissed > 0; }));
    EXPECT_EQ (dismissed, 1);
}

TEST (SharedMenu, ReopenGuardSurvivesTheCounterWrapping)
{
    struct Case { juce::uint32 now, reopen; bool blocked; };
    // The times are compared by their distance, not by size. From 0xffffff00 to 0x10 is 0x110, or
    // 272 ms ahead, so the menu is still blocked although the reopen time is the smaller number.
    // The moment of 1220 itself is already free.
    const Case cases[] = {
        { 1000, 1220, true }, { 1220, 1220, false }, { 1300, 1220, false },
        { 0xffffff00u, 0x00000010u, true },  // guard set just before the wrap
        { 0x00000020u, 0x00000010u, false }, // and passed after it
    };

    for (const auto& c : cases)
        EXPECT_EQ (isBeforeReopenTime (c.now, c.reopen), c.blocked) << c.now;
}

TEST (SharedMenu, HoveredRowGetsABackgroundUnlessDisabled)
{
    auto request = makeRequest (0, 240);
    request.items = { { "Plain", false, false, true, nullptr }, { "Off", false, false, false, nullptr } };
    SharedMenuPopup popup (std::move (request));
    auto& list = popup.getList();
    EXPECT_EQ (list.getHoveredRow(), -1);

    const auto moveTo = [&list] (float x, float y)
    {
        const juce::Point<float> p (x, y);
        list.mouseMove (uitest::mouseEvent (list, p, {}, p, false));
        return list.getHoveredRow();
    };

    // The selected flag is false throughout, so a background can come only from the hovered row
    // that the preceding move left in the list.
    const auto paintRow = [&popup] (int row)
    {
        juce::Image image (juce::Image::ARGB, 232, 28, true);
        juce::Graphics g (image);
        popup.paintListBoxItem (row, g, 232, 28, false);
        return image;
    };

    // Rows are 28 high, so y = 14, 42 and 70 are the middles of rows 0, 1 and 2. With two items
    // the third does not exist and must give -1.
    EXPECT_EQ (moveTo (100.0f, 14.0f), 0);
    EXPECT_TRUE (uitest::coloursNear (paintRow (0).getPixelAt (200, 14), 0xd98e8e8eu));
    EXPECT_EQ (paintRow (1).getPixelAt (200, 14).getAlpha(), 0);

    EXPECT_EQ (moveTo (100.0f, 42.0f), 1);
    const auto disabled = paintRow (1);
    EXPECT_EQ (disabled.getPixelAt (200, 14).getAlpha(), 0); // no hover background for a disabled row
    // The strongest alpha in the text area proves two things: above 0 the text was painted at all,
    // and up to 0x59 no part of it has full strength.
    auto strongest = 0;

    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 120; ++x)
            strongest = juce::jmax (strongest, (int) disabled.getPixelAt (x, y).getAlpha());

    EXPECT_GT (strongest, 0);
    EXPECT_LE (strongest, 0x59); // faint text

    EXPECT_EQ (moveTo (100.0f, 70.0f), -1);          // past the last row
    EXPECT_EQ (moveTo ((float) list.getWidth() + 5.0f, 14.0f), -1); // outside the list's width
    // Puts the hover back on row 0 first. It is -1 after the move outside, and mouseExit would
    // then have nothing to clear.
    moveTo (100.0f, 14.0f);
    list.mouseExit (uitest::mouseEvent (list, {}, {}, {}, false));
    EXPECT_EQ (list.getHoveredRow(), -1);
}
