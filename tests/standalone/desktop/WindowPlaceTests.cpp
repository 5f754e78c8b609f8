/*
 * Checks the arithmetic that keeps a window and its frame inside the usable screen area, with
 * tables of numbers and no real window. Stored and asked-for corners are those of the frame, while
 * results are corners of the content inside it, offset by the left and top borders. The content is
 * 992 x 769 throughout, so the titled frame measures 994 x 791. The last test covers reading a
 * stored coordinate from text.
 */
#include "standalone/desktop/WindowPlace.h"

#include <gtest/gtest.h>

namespace
{
using juce::gravlok_standalone::WindowPlace;
using Rect = juce::Rectangle<int>;

TEST (StandaloneWindowPlace, FrameGoesBackToItsStoredCornerInsideTheUserArea)
{
    const juce::BorderSize<int> none, titled { 21, 1, 1, 1 };   // top, left, bottom, right
    const Rect screen { 0, 0, 1280, 1024 }, belowAPanel { 0, 30, 1280, 994 };

    struct Case { const char* what; juce::Point<int> stored; juce::BorderSize<int> frame; Rect area; juce::Point<int> inner; };
    // Past the bottom right, the frame's corner is pulled back from 1000 to 1280 - 994 = 286,
    // which puts the content at 287. Where the frame is larger than the area, the top-left corner
    // wins: 5 + 1 and 6 + 21.
    const Case cases[] = {
        { "no window manager",              { 200, 150 },    none,   screen,         { 200, 150 } },
        { "inside the area, with a frame",  { 200, 150 },    titled, screen,         { 201, 171 } },
        { "past the bottom-right corner",   { 1000, 1000 },  titled, screen,         { 1280 - 994 + 1, 1024 - 791 + 21 } },
        { "past the top-left corner",       { -50, -40 },    titled, screen,         { 1, 21 } },
        { "under a panel",                  { 10, 0 },       titled, belowAPanel,    { 11, 51 } },
        { "area smaller than the frame",    { 300, 300 },    titled, { 5, 6, 800, 600 }, { 6, 27 } },
    };

    for (const auto& c : cases)
    {
        const auto inner = WindowPlace::innerBoundsToRequest (c.stored, 992, 769, c.frame, c.area);
        EXPECT_EQ (inner, Rect (c.inner.x, c.inner.y, 992, 769)) << c.what;

        // Only a frame that already fitted comes back to its stored corner, such as 201 - 1 and
        // 171 - 21 giving 200, 150; a clamped one has moved.
        if (c.area.contains (Rect (c.stored.x, c.stored.y, 992 + c.frame.getLeftAndRight(), 769 + c.frame.getTopAndBottom())))
        {
            EXPECT_EQ (WindowPlace::frameCorner (inner.getPosition(), c.frame), c.stored) << c.what << ": stored, restored, stored again";
        }
    }
}

TEST (StandaloneWindowPlace, OnceFramedTheWindowGoesWhereItAskedWithAllOfItsFrameInside)
{
    const juce::BorderSize<int> titled { 21, 1, 1, 1 };   // top, left, bottom, right
    const Rect screen { 0, 0, 1600, 1200 }, belowAPanel { 0, 30, 1600, 1170 };

    // Asked for with no frame known (so clamped without one), then framed by the window manager.
    struct Case { const char* what; juce::Point<int> asked, inner; juce::BorderSize<int> frame; Rect area; juce::Point<int> kept; };
    // In the first row 431 + 769 = 1200 just fits without a frame, but with one the bottom would
    // be at 1222, so the frame goes up to 409 and the content to 430. In the third, the place the
    // window was given (301, 221) yields to the one asked for, 200 + 1 and 150 + 21.
    const Case cases[] = {
        { "bottom past the screen by the frame",    { 100, 431 },  { 101, 452 },    titled, screen,      { 101, 1200 - 791 + 21 } },
        { "framed in the screen's corner instead",  { 100, 431 },  { 1, 21 },       titled, screen,      { 101, 1200 - 791 + 21 } },
        { "framed elsewhere, inside the screen",    { 200, 150 },  { 301, 221 },    titled, screen,      { 201, 171 } },
        { "inside: stays",                          { 200, 150 },  { 201, 171 },    titled, screen,      { 201, 171 } },
        { "frame right at the bottom edge: stays",  { 100, 409 },  { 101, 430 },    titled, screen,      { 101, 430 } },
        { "title bar above the screen",             { 49, -11 },   { 50, 10 },      titled, screen,      { 50, 21 } },
        { "title bar under a panel",                { 49, 19 },    { 50, 40 },      titled, belowAPanel, { 50, 51 } },
        { "right border past the edge",             { 699, 79 },   { 700, 100 },    titled, screen,      { 1600 - 993, 100 } },
        { "screen got smaller",                     { 1800, 1500 }, { 1801, 1521 }, titled, screen,      { 1600 - 993, 1200 - 770 } },
        { "no frame",                               { 100, 431 },  { 100, 431 },    {},     screen,      { 100, 431 } },
    };

    for (const auto& c : cases)
    {
        const auto kept = WindowPlace::innerCornerOnceFramed (c.asked, Rect (c.inner.x, c.inner.y, 992, 769), c.frame, c.area);
        EXPECT_EQ (kept, c.kept) << c.what;
        // Touching the edge counts as inside: a frame at 409 ends at 409 + 791 = 1200.
        EXPECT_TRUE (c.area.contains (c.frame.addedTo (Rect (kept.x, kept.y, 992, 769)))) << c.what;
    }
}

/** The settings may hold any text for the corner: it is read into the range an X server places
    windows in, so that adding the window's size to it cannot overflow. */
TEST (StandaloneWindowPlace, AStoredCornerIsReadIntoTheRangeOfTheScreen)
{
    // Numbers out of range stop at the nearest limit instead of wrapping, however many digits they
    // have. Reading ends at the first character that is no digit, so trailing text is dropped, and
    // text that starts with no number gives 0.
    const struct { const char* stored; int read; } cases[] = {
        { "312", 312 },
        { "-40", -40 },
        { " +7", 7 },
        { "32767", 32767 },
        { "32768", 32767 },
        { "-32768", -32768 },
        { "-32769", -32768 },
        { "2147483647", 32767 },
        { "-2147483648", -32768 },
        { "4294967296", 32767 },   // a 32-bit reader wraps it round to 0
        { "99999999999999999999999999", 32767 },
        { "-99999999999999999999999999", -32768 },
        { "12abc", 12 },
        { "abc", 0 },
        { "", 0 },
        { "-", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowPlace::readStoredCoordinate (c.stored), c.read) << c.stored;
}
} // namespace
