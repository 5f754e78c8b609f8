#pragma once

#include "standalone/look/ButtonLookAndFeel.h"

namespace juce::gravlok_standalone
{
/** The settings card and everything in it: labels, combo boxes and their menus (drawn inside
    the window), toggle buttons and tick boxes, scroll bars and the seven-segment input meter.
    Its text buttons look like the banner's. */
class SettingsLookAndFeel : public orvane::presets::OrvGlobalLNF
{
public:
    SettingsLookAndFeel();

    //==============================================================================
    void drawButtonBackground (Graphics&, Button&, const Colour&, bool highlighted, bool down) override;
    void drawButtonText (Graphics&, TextButton&, bool highlighted, bool down) override;
    Font getTextButtonFont (TextButton&, int buttonHeight) override;

    Font getLabelFont (Label&) override;
    void drawLabel (Graphics&, Label&) override;

    Font getComboBoxFont (ComboBox&) override;
    void drawComboBox (Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, ComboBox&) override;
    void positionComboBoxText (ComboBox&, Label&) override;
    PopupMenu::Options getOptionsForComboBoxPopupMenu (ComboBox&, Label&) override;

    Component* getParentComponentForMenuOptions (const PopupMenu::Options&) override;
    void preparePopupMenuWindow (Component&) override;
    int getPopupMenuBorderSize() override { return 0; }
    Font getPopupMenuFont() override;
    void drawPopupMenuBackground (Graphics&, int width, int height) override;
    void drawPopupMenuItem (Graphics&, const Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const String& text,
                            const String& shortcutKeyText, const Drawable* icon, const Colour* textColour) override;
    void getIdealPopupMenuItemSize (const String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawScrollbar (Graphics&, ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 10; }

    void drawTickBox (Graphics&, Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool highlighted, bool down) override;
    void drawToggleButton (Graphics&, ToggleButton&, bool highlighted, bool down) override;

    void drawLevelMeter (Graphics&, int width, int height, float level) override;

    //==============================================================================
    /** Lit segments of the meter for a level (0..7). */
    static int litMeterSegments (float level);

    /** Segment i of the meter in a width x height area. */
    static Rectangle<float> meterSegmentBounds (int index, int width, int height);

private:
    ButtonLookAndFeel buttonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsLookAndFeel)
};
} // namespace juce::gravlok_standalone
