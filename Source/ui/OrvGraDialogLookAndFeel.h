#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The look of everything inside a dialog: thin rounded scroll thumbs, rounded text editors with
    a white outline only while focused, Montserrat Medium labels, buttons and menus.
*/
class OrvGraDialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 10; }
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
};

/** The one dialog look-and-feel every dialog host points at, made on first use on the message thread. */
OrvGraDialogLookAndFeel& sharedDialogLookAndFeel();
