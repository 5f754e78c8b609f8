#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The cabinet view's "RANDO" button: no background at rest, a hover-faded fill, a pressed fill. */
class RandoButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};

/** The one shared instance, made on first use on the message thread. */
RandoButtonLookAndFeel& sharedRandoButtonLookAndFeel();
