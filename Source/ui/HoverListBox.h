#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane::presets
{
/** A list box that tracks the row under the mouse, so its model can paint a hover background. */
class HoverListBox : public juce::ListBox
{
public:
    using juce::ListBox::ListBox;
    ~HoverListBox() override;

    /** The row under the mouse, or -1. */
    int getHoveredRow() const noexcept { return hoveredRow; }

    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    void trackRowAt (const juce::MouseEvent&);
    void setHoveredRow (int row);

    int hoveredRow = -1;
    bool listenerInstalled = false;
};
} // namespace orvane::presets
