#pragma once

#include "ui/OrvGlobalLNF.h"

namespace juce::gravlok_standalone
{
/** Text buttons of the banner and the settings page: a rounded fill that fades toward the
    hover colour, red while the button's "dangerWhenOn"/"dangerWhenOff" state holds (as far as
    "orv_danger_alpha" says), white Montserrat text; dimmed while disabled. */
class ButtonLookAndFeel : public orvane::presets::OrvGlobalLNF
{
public:
    ButtonLookAndFeel();

    void drawButtonBackground (Graphics&, Button&, const Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (Graphics&, TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The fill the background is drawn with. */
    static Colour getFillColour (const Button& button, bool highlighted, bool down);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLookAndFeel)
};
} // namespace juce::gravlok_standalone
