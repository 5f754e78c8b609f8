#pragma once

#include "views/CabSelector.h"

/** The selector strip: "<" rounded on the left, the combo box square, ">" rounded on the right,
    so the three read as one bar; fills glide with the hover registry and stay lit while the
    selector's menu is open. */
class CabSelector::CabSelectorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit CabSelectorLookAndFeel (CabSelector& owner);

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    /** The fill of a strip part for its hover amount; the pressed fill while down. */
    static juce::Colour fillColour (float hoverAmount, bool down);

private:
    juce::Colour fillFor (juce::Component&, bool hovered, bool down);

    juce::WeakReference<CabSelector> owner;
};
