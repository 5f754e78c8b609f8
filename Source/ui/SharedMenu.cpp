/*
 * Sizes, draws and runs a pop-up list menu inside a JUCE call-out box. showSharedMenu builds the
 * popup from the request, closes a menu still open, then launches the new box and fades it in. The
 * popup owns the request from then on and reads its rows for painting and clicks. One process-wide
 * slot remembers the open box without owning it, so a later call can find and close it. Closing is
 * posted, so the box and its popup outlive the call that asks for it.
 */
#include "SharedMenu.h"

#include "PresetCardStyle.h"
#include "ui/SharedFonts.h"
#include "ui/SharedUntilShutdown.h"

namespace orvane::presets
{
namespace
{
juce::Component::SafePointer<juce::CallOutBox>& openSharedMenuSlot()
{
    static juce::Component::SafePointer<juce::CallOutBox> slot;
    return slot;
}

int effectiveRowHeight (const SharedMenuRequest& request)
{
    return request.rowHeight > 0 ? request.rowHeight : request.style.rowHeight;
}

// Cancels the fade, lets go of the shared look and posts the box's own dismiss.
void closeCalloutNow (juce::CallOutBox& box)
{
    juce::Desktop::getInstance().getAnimator().cancelAnimation (&box, true);
    // The box lives on until its posted dismiss is handled, and the shared look must have no
    // component using it at shutdown.
    box.setLookAndFeel (nullptr);
    box.dismiss();
}
} // namespace

// Subtracts first and reads the sign, so the counter may wrap: now 0xfffffff0 and reopen 0x10
// differ by 32, which still counts as before. Equal times give false. The two must lie less than
// 2^31 ms apart, about 24 days.
bool isBeforeReopenTime (juce::uint32 nowMs, juce::uint32 reopenTimeMs)
{
    return (juce::int32) (reopenTimeMs - nowMs) > 0;
}

juce::Rectangle<int> sharedMenuSize (const SharedMenuRequest& request)
{
    // Five rows of 28 under a limit of 8 give 5 * 28 + 8 = 148 pixels; the 8 is the 4-pixel margin
    // resized() leaves above and below the list.
    const auto rows = juce::jmin (request.style.maxVisibleRows, (int) request.items.size());
    return { juce::jmax (220, request.area.getWidth()), effectiveRowHeight (request) * rows + 8 };
}

//==============================================================================
SharedMenuPopup::SharedMenuPopup (SharedMenuRequest r)
    : request (std::move (r)), rowHeight (effectiveRowHeight (request))
{
    addAndMakeVisible (list);
    list.setModel (this);
    list.setRowHeight (juce::jmax (1, rowHeight));
    list.getViewport()->setSingleStepSizes (20, juce::jmax (1, rowHeight));
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);

    for (auto* bar : { &list.getVerticalScrollBar(), &list.getHorizontalScrollBar() })
    {
        bar->setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff383838));
        bar->setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    }

    // Runs resized(), which gives the viewport the height that the scroll sum below needs.
    setSize (sharedMenuSize (request).getWidth(), sharedMenuSize (request).getHeight());
    list.getViewport()->setViewPosition (0, 0);

    const auto count = (int) request.items.size();

    if (count > 0)
    {
        // Clamping needs at least one row. A row below the view is brought to its bottom edge: row
        // 9 of 28 pixels in a 140-pixel view scrolls to 10 * 28 - 140 = 140.
        const auto row = juce::jlimit (0, count - 1, request.initialRow);
        const auto visibleHeight = list.getViewport()->getViewHeight();

        if (row > 0 && (row + 1) * rowHeight > visibleHeight)
            list.getViewport()->setViewPosition (0, juce::jmax (0, (row + 1) * rowHeight - visibleHeight));
    }
}

SharedMenuPopup::~SharedMenuPopup()
{
    // Runs while the popup's members still exist. The list is cut off from its model afterwards,
    // because it is destroyed only once this body has ended.
    if (request.onDismiss)
        request.onDismiss();

    list.setModel (nullptr);
}

int SharedMenuPopup::getNumRows()
{
    return (int) request.items.size();
}

void SharedMenuPopup::paint (juce::Graphics& g)
{
    auto style = makeAccentCardStyle (request.style.accentColour);
    style.cornerRadius = 12.0f;
    drawSoftCard (g, getLocalBounds().toFloat(), style);
}

void SharedMenuPopup::resized()
{
    list.setBounds (4, 4, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 8));
}

void SharedMenuPopup::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (row, (int) request.items.size()))
        return;

    const auto& item = request.items[(size_t) row];

    if (item.separator)
    {
        g.setColour (request.style.separatorColour.withAlpha ((juce::uint8) 0x59));
        g.fillRect (14, height / 2, juce::jmax (0, width - 28), 1);
        return;
    }

    g.setFont (makeMontserratMediumFont (18.0f));
    const auto background = juce::Rectangle<float> (4.0f, 2.0f, (float) juce::jmax (0, width - 8), (float) juce::jmax (0, height - 4));

    if (item.ticked)
    {
        g.setColour (request.style.selectedRowColour);
        g.fillRoundedRectangle (background, 12.0f);
    }
    else if (item.enabled && list.getHoveredRow() == row)
    {
        g.setColour (request.style.hoverRowColour.withAlpha ((juce::uint8) 0xd9));
        g.fillRoundedRectangle (background, 12.0f);
    }

    auto textX = 10, textWidth = juce::jmax (0, width - 20);

    if (item.ticked)
    {
        // In a 200-pixel row the tick moves the text from x 10, width 180 to x 26, width 164.
        const auto m = juce::jmin (textWidth, 16);
        drawTickMark (g, { 12.0f, 6.0f, (float) juce::jmax (0, m - 4), (float) juce::jmax (0, height - 12) });
        textX += m;
        textWidth -= m;
    }

    g.setColour (item.enabled ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    g.drawText (item.text, textX, 0, textWidth, juce::jmax (0, height), juce::Justification::centredLeft, true);
}

void SharedMenuPopup::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (row, (int) request.items.size()))
        return;

    // Copied, because the action may destroy this popup and with it the stored items, including
    // the function being run.
    const auto item = request.items[(size_t) row];

    if (item.separator || ! item.enabled)
        return;

    juce::Component::SafePointer<SharedMenuPopup> self (this);

    if (item.action)
        item.action();

    // The action may already have destroyed the popup, and then there is nothing left to dismiss.
    if (self != nullptr)
        if (auto* box = self->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
}

//==============================================================================
void showSharedMenu (SharedMenuRequest request)
{
    const auto size = sharedMenuSize (request);
    const auto area = request.area;
    auto* parent = request.parent;
    auto popup = std::make_unique<SharedMenuPopup> (std::move (request));
    popup->setSize (size.getWidth(), size.getHeight());

    // Must come before the slot is overwritten, or the old box could no longer be reached through
    // it. The old menu's onDismiss still runs later, when its posted dismiss is handled.
    dismissSharedMenu();

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), area, parent);
    box.setLookAndFeel (&SharedUntilShutdown<TransparentCalloutLnf>::get());
    openSharedMenuSlot() = &box;
    box.setArrowSize (0.0f);
    box.setAlpha (0.0f);
    // The click that closes the menu goes no further, so clicking the button that opened it does
    // not open it again.
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    juce::Desktop::getInstance().getAnimator().animateComponent (&box, box.getBounds(), 1.0f, 150, false, 1.0, 1.0);
}

void dismissSharedMenu()
{
    auto& slot = openSharedMenuSlot();
    juce::CallOutBox* box = slot.getComponent();

    if (box == nullptr || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        closeCalloutNow (*box);
        // Cleared at once, so getOpenSharedMenu reports no menu while the dismiss is still
        // pending.
        slot = nullptr;
        return;
    }

    juce::Component::SafePointer<juce::CallOutBox> posted (box);
    juce::MessageManager::callAsync ([posted]
                                     {
                                         // By now the box may be gone or another menu open; only
                                         // the one that was open at the time of the call is
                                         // closed.
                                         if (posted != nullptr && openSharedMenuSlot().getComponent() == posted.getComponent())
                                             dismissSharedMenu();
                                     });
}

void dismissCallout (juce::Component::SafePointer<juce::CallOutBox>& callout)
{
    juce::Component::SafePointer<juce::CallOutBox> box (callout);

    if (box == nullptr)
        return;

    callout = nullptr;

    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
    {
        closeCalloutNow (*box);
        return;
    }

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([box]
                                         {
                                             if (box != nullptr)
                                                 closeCalloutNow (*box);
                                         });
}

juce::CallOutBox* getOpenSharedMenu()
{
    return openSharedMenuSlot().getComponent();
}
} // namespace orvane::presets
