#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvStandaloneStartup
{
/** The message dialog's OK button: a rounded fill fading toward the accent under the mouse
    (smoothstep), a light layer while pressed, white Montserrat Medium 16 text. */
class StartupButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    StartupButtonLookAndFeel() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartupButtonLookAndFeel)
};
} // namespace orvStandaloneStartup
