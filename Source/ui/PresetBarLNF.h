#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Fonts of the preset bar; owned by the editor (nested there as GravlokAudioProcessorEditor::PresetBarLNF). */
class PresetBarLNF : public juce::LookAndFeel_V4
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
};
