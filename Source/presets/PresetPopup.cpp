/*
 * Shows the preset menu inside a call-out box: a list whose model is the popup itself, painted row
 * by row. It holds the full set of rows and a visible subset, which is rebuilt whenever a category
 * is folded or unfolded; row numbers from the list refer to the visible subset. The fold state
 * lives in the controller, so it outlasts a single popup. Mouse clicks and the Return and Space
 * keys meet in activateRow, which folds a category, hands a preset key to its callback, or closes
 * the box and runs an action.
 */
#include "presets/PresetPopup.h"

#include "ui/PresetCardStyle.h"
#include "ui/SharedFonts.h"

namespace orvane::presets
{
namespace
{
bool isAction (PresetMenuRowKind kind)
{
    return kind == PresetMenuRowKind::saveAction || kind == PresetMenuRowKind::deleteAction
        || kind == PresetMenuRowKind::selectUserIRsAction || kind == PresetMenuRowKind::reloadDefaultIRsAction;
}

// Calling an empty std::function throws, so a callback that was not supplied is skipped.
void run (const std::function<void()>& callback)
{
    if (callback)
        callback();
}
} // namespace

Controller::Popup::Popup (Controller& c, const Style& s, const juce::String& key, std::vector<Row> rows,
                          std::function<void (const juce::String&)> chosen, std::function<void()> save,
                          std::function<void()> remove, std::function<void()> selectIRs, std::function<void()> reloadIRs)
    : controller (&c), style (s), currentKey (key), allRows (std::move (rows)), onPresetChosen (std::move (chosen)),
      onSave (std::move (save)), onDelete (std::move (remove)), onSelectUserIRs (std::move (selectIRs)),
      onReloadDefaultIRs (std::move (reloadIRs))
{
    setPresetPopupOpen (true);
    setOpaque (false);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (list);
    // The model and the row height are set before rebuildVisibleRows and selectCurrentRow run
    // below, because those make the list count its rows and scroll by that height.
    list.setModel (this);
    list.setRowHeight (juce::jmax (1, style.rowHeight));
    list.getViewport()->setSingleStepSizes (20, juce::jmax (1, style.rowHeight));
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);

    for (auto* bar : { &list.getVerticalScrollBar(), &list.getHorizontalScrollBar() })
    {
        bar->setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff383838));
        bar->setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    }

    // emplace leaves an existing entry alone, so a category folded in an earlier popup of the same
    // controller stays folded, while a new one starts expanded.
    for (const auto& row : allRows)
        if (row.kind == RowKind::category)
            c.categoryExpanded.emplace (row.key, true);

    rebuildVisibleRows (false);
    selectCurrentRow();
    // The popup answers the keys and hands the rest to the list.
    list.setWantsKeyboardFocus (false);
}

Controller::Popup::~Popup()
{
    // The list is a member and is destroyed after this body, so it must let go of its model before
    // the popup is gone.
    list.setModel (nullptr);
    setPresetPopupOpen (false);
}

bool Controller::Popup::isCategoryExpanded (const juce::String& category) const
{
    if (controller == nullptr)
        return true;

    // A category without an entry counts as expanded, as does every category when there is no
    // controller.
    const auto found = controller->categoryExpanded.find (category);
    return found == controller->categoryExpanded.end() || found->second;
}

void Controller::Popup::rebuildVisibleRows (bool keepScroll)
{
    // Read before the content changes, since a shorter list can make the viewport move.
    const auto position = list.getViewport()->getViewPosition();
    visibleRows.clear();
    // Carries the state of the latest header down to the presets below it; starting with true
    // keeps presets without a header visible. Separator and action rows ignore it, so folding the
    // last category does not hide them.
    auto expanded = true;

    for (const auto& row : allRows)
    {
        if (row.kind == RowKind::category)
            expanded = isCategoryExpanded (row.key);
        else if (row.kind == RowKind::preset && ! expanded)
            continue;

        visibleRows.push_back (row);
    }

    list.updateContent();

    if (keepScroll)
        list.getViewport()->setViewPosition (position);

    updateSize();
    repaint();
}

void Controller::Popup::updateSize()
{
    // The extra 8 pixels are the 4 pixel margins above and below the list that resized leaves.
    // With a row height of 28, a limit of 12 and 20 visible rows this gives 28 * 12 + 8 = 344, and
    // the list scrolls.
    const auto h = style.rowHeight * juce::jmin (style.maxVisibleRows, (int) visibleRows.size()) + 8;

    if (h == getHeight())
        return;

    auto* box = findCallOutBox();

    // No box encloses the popup while it is being constructed, so only its own height is set then.
    if (box == nullptr)
    {
        setSize (getWidth(), h);
        return;
    }

    // The position is recorded once, before the first resize, and reused for later ones, so
    // repeated folding does not make the box drift.
    if (! calloutAnchorRecorded)
    {
        calloutAnchor = box->getPosition();
        calloutAnchorRecorded = true;
    }

    setSize (getWidth(), h);
    box->setSize (getWidth(), h);
    box->setTopLeftPosition (calloutAnchor);

    // The call-out box may lay itself out again before the next message.
    juce::Component::SafePointer<juce::CallOutBox> safeBox (box);
    // Both captures are copies, so the message does not touch the popup, which may be gone by
    // then; the safe pointer turns null if the box has been deleted.
    juce::MessageManager::callAsync ([safeBox, anchor = calloutAnchor]
                                     {
                                         if (safeBox != nullptr)
                                             safeBox->setTopLeftPosition (anchor);
                                     });
}

// Supplies the anchor in advance, so updateSize no longer reads it from the box at the first
// resize.
void Controller::Popup::setCalloutAnchor (juce::Point<int> topLeft)
{
    calloutAnchor = topLeft;
    calloutAnchorRecorded = true;
}

// Selects the current preset and scrolls to it. When its category is folded the row is not among
// the visible ones, and selection and scroll position stay as they are.
void Controller::Popup::selectCurrentRow()
{
    for (int i = 0; i < (int) visibleRows.size(); ++i)
    {
        if (visibleRows[(size_t) i].kind == RowKind::preset && visibleRows[(size_t) i].current)
        {
            list.selectRow (i, true, true);
            // Leaves one row of context above: row 5 at a height of 28 scrolls to (5 - 1) * 28 =
            // 112. The next call corrects the position if the row is still not fully in view.
            list.getViewport()->setViewPosition (0, juce::jmax (0, i - 1) * list.getRowHeight());
            list.scrollToEnsureRowIsOnscreen (i);
            return;
        }
    }
}

int Controller::Popup::getNumRows()
{
    return (int) visibleRows.size();
}

void Controller::Popup::paint (juce::Graphics& g)
{
    auto card = makeAccentCardStyle (style.accentColour);
    card.cornerRadius = 12.0f;
    drawSoftCard (g, getLocalBounds().toFloat(), card);
}

void Controller::Popup::resized()
{
    // These margins must match the 8 pixels that updateSize adds, or the last row is cut off.
    list.setBounds (4, 4, juce::jmax (0, getWidth() - 8), juce::jmax (0, getHeight() - 8));
}

void Controller::Popup::paintListBoxItem (int rowIndex, juce::Graphics& g, int w, int h, bool selected)
{
    // A ListBox may ask for rows beyond the model's count, so the index is checked before use.
    if (! juce::isPositiveAndBelow (rowIndex, (int) visibleRows.size()))
        return;

    const auto& row = visibleRows[(size_t) rowIndex];
    const auto background = juce::Rectangle<float> (4.0f, 2.0f, (float) juce::jmax (0, w - 8), (float) juce::jmax (0, h - 4));
    const auto action = isAction (row.kind);
    const auto mutedDelete = row.kind == RowKind::deleteAction && ! deleteAllowed;

    // A preset is filled for being current, not for being selected; an action is filled when
    // selected. A muted delete row misses this fill but still gets the hover one.
    if ((row.kind == RowKind::preset && row.current) || (action && selected && ! mutedDelete))
    {
        g.setColour (style.selectedRowColour);
        g.fillRoundedRectangle (background, 12.0f);
    }
    else if ((row.kind == RowKind::preset || action) && list.getHoveredRow() == rowIndex)
    {
        g.setColour (style.hoverRowColour.withAlpha ((juce::uint8) 0xd9));
        g.fillRoundedRectangle (background, 12.0f);
    }

    // Texts start at x = 10 and end 10 pixels before the right edge. For w = 200, tw is 180; a
    // category text gives up 26 of that and ends at 164, clear of the icon, which covers 170 to
    // 190.
    const auto tw = juce::jmax (0, w - 20), th = juce::jmax (0, h);
    g.setFont (makeMontserratMediumFont (18.0f));
    g.setColour (juce::Colours::white);

    switch (row.kind)
    {
        case RowKind::category:
            g.setFont (makeMontserratBoldFont (18.0f));
            g.drawText (row.text, 10, 0, tw - juce::jmin (tw, 26), th, juce::Justification::centredLeft, true);
            drawFolderIcon (g, { (float) (w - 30), 6.0f, 20.0f, (float) juce::jmax (0, h - 12) },
                            isCategoryExpanded (row.key) ? 0.9f : 0.45f);
            break;

        case RowKind::preset:
            if (row.current)
            {
                // The tick takes up to 16 pixels, so the text starts at 26 and is narrowed by the
                // same amount, which keeps its right edge in line with the other rows. Those
                // indent with spaces instead.
                const auto m = juce::jmin (tw, 16);
                drawTickMark (g, { 12.0f, 6.0f, (float) juce::jmax (0, m - 4), (float) juce::jmax (0, h - 12) });
                g.drawText ("  " + row.text, m + 10, 0, tw - m, th, juce::Justification::centredLeft, true);
            }
            else
            {
                g.drawText ("       " + row.text, 10, 0, tw, th, juce::Justification::centredLeft, true);
            }
            break;

        case RowKind::separator:
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
            g.fillRect (14, h / 2, juce::jmax (0, w - 28), 1);
            break;

        case RowKind::deleteAction:
            g.setColour (deleteAllowed ? juce::Colours::white : juce::Colour (0xff1c1c1c));
            g.drawText (presetMenuActionLabel (row.kind), 10, 0, tw, th, juce::Justification::centredLeft, true);
            break;

        case RowKind::saveAction:
        case RowKind::selectUserIRsAction:
        case RowKind::reloadDefaultIRsAction:
            g.drawText (presetMenuActionLabel (row.kind), 10, 0, tw, th, juce::Justification::centredLeft, true);
            break;
    }
}

void Controller::Popup::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (juce::isPositiveAndBelow (row, (int) visibleRows.size()))
        activateRow (row);
}

void Controller::Popup::activateRow (int rowIndex)
{
    if (! juce::isPositiveAndBelow (rowIndex, (int) visibleRows.size()))
        return;

    // A copy, because rebuildVisibleRows clears the vector that a reference would point into.
    const auto row = visibleRows[(size_t) rowIndex];

    switch (row.kind)
    {
        case RowKind::category:
            if (controller != nullptr)
                controller->categoryExpanded[row.key] = ! isCategoryExpanded (row.key);

            rebuildVisibleRows (true);
            repaint();
            // Row numbers below the header have shifted, so an old selection could now mean
            // another row. Return and Space do nothing until a row is selected again.
            list.deselectAllRows();
            break;

        case RowKind::separator:
            list.deselectAllRows();
            break;

        case RowKind::preset:
            list.selectRow (rowIndex);

            // The preset callback runs while the box is still up; the actions below ask it to
            // close first.
            if (onPresetChosen)
                onPresetChosen (row.key);

            dismiss();
            break;

        // CallOutBox::dismiss only posts a message, so the popup and its callbacks still exist
        // when run is called right after it.
        case RowKind::saveAction:             dismiss(); run (onSave); break;
        case RowKind::selectUserIRsAction:    dismiss(); run (onSelectUserIRs); break;
        case RowKind::reloadDefaultIRsAction: dismiss(); run (onReloadDefaultIRs); break;

        // Muted for a factory preset, yet still handed on: the delete flow tells the user why
        // it refuses instead of doing nothing.
        case RowKind::deleteAction:           dismiss(); run (onDelete); break;
    }
}

bool Controller::Popup::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // With Shift, Ctrl or Alt held, Escape, Return and Space are not handled here and go to the
    // list like other keys.
    const auto plain = ! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown());

    if (plain && key.isKeyCode (juce::KeyPress::escapeKey))
    {
        dismiss();
        return true;
    }

    if (plain && (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey)))
    {
        if (const auto selected = list.getSelectedRow(); selected >= 0)
            activateRow (selected);

        // Consumed even without a selection, so the key does not travel on to the list.
        return true;
    }

    return list.keyPressed (key);
}

juce::CallOutBox* Controller::Popup::findCallOutBox()
{
    return findParentComponentOfClass<juce::CallOutBox>();
}

void Controller::Popup::dismiss()
{
    // Outside a call-out box there is nothing to close and the call has no effect.
    if (auto* box = findCallOutBox())
        box->dismiss();
}
} // namespace orvane::presets
