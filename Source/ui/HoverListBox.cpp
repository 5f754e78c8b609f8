/*
 * Follows the mouse through a listener on the viewport's row container, because the row components
 * receive the events rather than the list itself. Moves and drags are turned into a row number,
 * and a change of row repaints just the rows concerned.
 */
#include "HoverListBox.h"

namespace orvane::presets
{
namespace
{
// The component inside the viewport that holds the rows.
juce::Component* rowHolder (juce::ListBox& list)
{
    if (auto* viewport = list.getViewport())
        return viewport->getViewedComponent();

    return nullptr;
}
} // namespace

HoverListBox::~HoverListBox()
{
    // The base class is still whole at this point, so its viewport can be asked for the container.
    if (auto* holder = rowHolder (*this); listenerInstalled && holder != nullptr)
        holder->removeMouseListener (this);
}

void HoverListBox::resized()
{
    juce::ListBox::resized();

    // The flag keeps later resizes from adding the listener a second time.
    if (auto* holder = rowHolder (*this); ! listenerInstalled && holder != nullptr)
    {
        // Passing true includes nested children, which is what brings in events from the rows.
        holder->addMouseListener (this, true);
        listenerInstalled = true;
    }
}

void HoverListBox::mouseMove (const juce::MouseEvent& e) { trackRowAt (e); }
void HoverListBox::mouseDrag (const juce::MouseEvent& e) { trackRowAt (e); }

void HoverListBox::mouseExit (const juce::MouseEvent&)
{
    setHoveredRow (-1);
}

void HoverListBox::trackRowAt (const juce::MouseEvent& e)
{
    // The event's position is relative to the row that was hit, while the row lookup needs list
    // coordinates.
    const auto position = e.getEventRelativeTo (this).position.toInt();
    setHoveredRow (getRowContainingPosition (position.x, position.y));
}

void HoverListBox::setHoveredRow (int row)
{
    if (row == hoveredRow)
        return;

    const auto old = hoveredRow;
    hoveredRow = row;

    if (old >= 0)
        repaintRow (old);

    if (row >= 0)
        repaintRow (row);
}
} // namespace orvane::presets
