/*
 * Converts between the corner of a window's frame and that of its inner area, and keeps the frame
 * inside the user area. innerCornerOnceFramed goes through innerBoundsToRequest, so the first
 * request and the later correction follow one rule.
 */
#include "standalone/desktop/WindowPlace.h"

namespace juce::gravlok_standalone
{
namespace
{
constexpr int lowestCoordinate = -32768, highestCoordinate = 32767;
} // namespace

int WindowPlace::readStoredCoordinate (const String& text)
{
    auto s = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *s == '-';

    if (negative || *s == '+')
        ++s;

    int64 magnitude = 0;

    // Capping at 32768 after each digit keeps text of any length from overflowing, and still lets
    // -32768 through: "-99999" gives -32768 and "99999" gives 32767.
    for (; *s >= '0' && *s <= '9'; ++s)
        magnitude = jmin ((int64) highestCoordinate + 1, magnitude * 10 + (int64) (*s - '0'));

    return (int) jlimit ((int64) lowestCoordinate, (int64) highestCoordinate, negative ? -magnitude : magnitude);
}

Point<int> WindowPlace::frameCorner (Point<int> inner, BorderSize<int> frame)
{
    return inner - Point<int> (frame.getLeft(), frame.getTop());
}

Rectangle<int> WindowPlace::innerBoundsToRequest (Point<int> storedFrameCorner, int w, int h,
                                                  BorderSize<int> frame, Rectangle<int> userArea)
{
    const auto frameW = w + frame.getLeftAndRight();
    const auto frameH = h + frame.getTopAndBottom();
    // jmax keeps the upper limit from dropping below the lower one. In an area from 0 to 1920, a
    // stored x of 1500 becomes 920 for a frame 1000 wide, and 0 for one 2000 wide.
    const auto x = jlimit (userArea.getX(), jmax (userArea.getX(), userArea.getRight() - frameW), storedFrameCorner.x);
    const auto y = jlimit (userArea.getY(), jmax (userArea.getY(), userArea.getBottom() - frameH), storedFrameCorner.y);
    return { x + frame.getLeft(), y + frame.getTop(), w, h };
}

Point<int> WindowPlace::innerCornerOnceFramed (Point<int> askedFrameCorner, Rectangle<int> inner,
                                               BorderSize<int> frame, Rectangle<int> userArea)
{
    return innerBoundsToRequest (askedFrameCorner, inner.getWidth(), inner.getHeight(), frame, userArea).getPosition();
}
} // namespace juce::gravlok_standalone
