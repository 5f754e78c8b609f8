/*
 * Sizes the window by the rules of the editor inside it, converting between window and editor
 * bounds around the call. The content must be set first; without it, an editor or a constrainer of
 * the editor's, the window's own limits apply.
 */
#include "standalone/shell/DecoratorConstrainer.h"

#include "standalone/shell/StandaloneBanner.h"
#include "standalone/shell/StandaloneContent.h"

namespace juce::gravlok_standalone
{
// Looked up on each call and not stored, so a replaced editor is followed.
ComponentBoundsConstrainer* DecoratorConstrainer::getWrappedConstrainer() const
{
    if (contentComponent != nullptr)
        if (auto* editor = contentComponent->getEditor())
            return editor->getConstrainer();

    return nullptr;
}

BorderSize<int> DecoratorConstrainer::getAdditionalBorder() const
{
    if (contentComponent == nullptr)
        return {};

    // Stays zero when the window has no peer or the peer does not know its frame yet.
    BorderSize<int> nativeFrame;

    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            nativeFrame = *frame;

    return nativeFrame.addedTo (window.getContentComponentBorder())
                      .addedTo (BorderSize<int> { StandaloneBanner::height, 0, 0, 0 });
}

void DecoratorConstrainer::checkBounds (Rectangle<int>& bounds, const Rectangle<int>& previousBounds, const Rectangle<int>& limits,
                                        bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    auto* wrapped = getWrappedConstrainer();

    if (wrapped == nullptr)
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                 isStretchingBottom, isStretchingRight);
        return;
    }

    const auto border = getAdditionalBorder();
    const auto requested = bounds;

    border.subtractFrom (bounds);
    wrapped->checkBounds (bounds, border.subtractedFrom (previousBounds), limits, isStretchingTop, isStretchingLeft,
                          isStretchingBottom, isStretchingRight);
    border.addTo (bounds);
    // Only the size is taken from the editor's answer. The position goes back to the requested
    // one, and the edges that are not being dragged are then pinned to where they were.
    bounds = bounds.withPosition (requested.getPosition());

    if (isStretchingTop && ! isStretchingBottom)
        bounds = bounds.withBottomY (previousBounds.getBottom());

    if (! isStretchingTop && isStretchingBottom)
        bounds = bounds.withY (previousBounds.getY());

    // Shifts the window without resizing it. Dragging the left edge of a window spanning 100 to
    // 500 to x = 200 asks for 300; if the result is 350 wide, it spans 150 to 500, not 200 to 550.
    if (isStretchingLeft && ! isStretchingRight)
        bounds = bounds.withRightX (previousBounds.getRight());

    if (! isStretchingLeft && isStretchingRight)
        bounds = bounds.withX (previousBounds.getX());
}
} // namespace juce::gravlok_standalone
