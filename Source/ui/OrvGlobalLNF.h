#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane::presets
{
/*  The base look-and-feel: set on the editor by the preset controller, and the base of the
    standalone shell's look-and-feels. Maps every font without a typeface of its own onto the
    built-in Montserrat faces.
*/
class OrvGlobalLNF : public juce::LookAndFeel_V4
{
public:
    OrvGlobalLNF();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
};
} // namespace orvane::presets
