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

        if (c.area.contains (Rect (c.stored.x, c.stored.y, 992 + c.frame.getLeftAndRight(), 769 + c.frame.getTopAndBottom())))
        {
            EXPECT_EQ (WindowPlace::frameCorner (inner.getPosition(), c.frame), c.stored) << c.what << ": stored, restored, stored again";
        }
    }
}

TEST (StandaloneWindowPlace, OnceTheFrameIsKnownAllOfItIsBroughtInside)
{
    const juce::BorderSize<int> titled { 21, 1, 1, 1 };   // top, left, bottom, right
    const Rect screen { 0, 0, 1600, 1200 }, belowAPanel { 0, 30, 1600, 1170 };

    struct Case { const char* what; juce::Point<int> inner; juce::BorderSize<int> frame; Rect area; juce::Point<int> kept; };
    const Case cases[] = {
        // Clamped without its frame (y 1200 - 769), then framed by the window manager there.
        { "bottom past the screen by the frame",    { 101, 452 },    titled, screen,         { 101, 1200 - 791 + 21 } },
        { "inside: stays",                          { 201, 171 },    titled, screen,         { 201, 171 } },
        { "frame right at the bottom edge: stays",  { 101, 430 },    titled, screen,         { 101, 430 } },
        { "title bar above the screen",             { 50, 10 },      titled, screen,         { 50, 21 } },
        { "title bar under a panel",                { 50, 40 },      titled, belowAPanel,    { 50, 51 } },
        { "right border past the edge",             { 700, 100 },    titled, screen,         { 1600 - 993, 100 } },
        { "screen got smaller",                     { 1801, 1521 },  titled, screen,         { 1600 - 993, 1200 - 770 } },
        { "no frame",                               { 100, 431 },    {},     screen,         { 100, 431 } },
    };

    for (const auto& c : cases)
    {
        const auto kept = WindowPlace::innerCornerKeepingFrameInside (Rect (c.inner.x, c.inner.y, 992, 769), c.frame, c.area);
        EXPECT_EQ (kept, c.kept) << c.what;
        EXPECT_TRUE (c.area.contains (c.frame.addedTo (Rect (kept.x, kept.y, 992, 769)))) << c.what;
    }
}
} // namespace
