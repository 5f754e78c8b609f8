/*
 * Gives the preset bar's buttons, menus and labels a typeface each, all at height 18 whatever the
 * component.
 */
#include "PresetBarLNF.h"

#include "SharedFonts.h"

juce::Font PresetBarLNF::getTextButtonFont (juce::TextButton&, int) { return makeMontserratMediumFont (18.0f); }
juce::Font PresetBarLNF::getPopupMenuFont()                        { return makeMontserratLightFont (18.0f); }
juce::Font PresetBarLNF::getLabelFont (juce::Label&)               { return makeJostFont (18.0f); }
