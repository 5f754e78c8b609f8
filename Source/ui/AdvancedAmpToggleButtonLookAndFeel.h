#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  Text-only toggle of the amplifier's advanced card: grey off (white with "forceWhiteOffText"),
    lighter on hover, white on, and the running colour flash while one runs.
*/
class AdvancedAmpToggleButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};

/** The one shared instance, made on first use on the message thread. */
AdvancedAmpToggleButtonLookAndFeel& sharedAdvancedAmpToggleButtonLookAndFeel();
