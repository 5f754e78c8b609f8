#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Rounded selector buttons (the TUNER button, the amplifier's selectors). Honours the component
    properties "roundTL", "roundTR", "roundBL", "roundBR" (default true), "suppressToggleOverlay"
    and "invertToggleOverlay".
*/
class PresetSelectorButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};

/** The one shared instance, made on first use on the message thread. */
PresetSelectorButtonLookAndFeel& sharedPresetSelectorButtonLookAndFeel();
