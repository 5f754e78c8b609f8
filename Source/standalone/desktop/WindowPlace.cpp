#include "standalone/desktop/WindowPlace.h"

namespace juce::gravlok_standalone
{
Point<int> WindowPlace::frameCorner (Point<int> inner, BorderSize<int> frame)
{
    return inner - Point<int> (frame.getLeft(), frame.getTop());
}

Rectangle<int> WindowPlace::innerBoundsToRequest (Point<int> storedFrameCorner, int w, int h,
                                                  BorderSize<int> frame, Rectangle<int> userArea)
{
    const auto frameW = w + frame.getLeftAndRight();
    const auto frameH = h + frame.getTopAndBottom();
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
