#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvane::presets
{
/*  The look of the preset system: colours, corner radius, menu row metrics and the load flash's
    timing. The preset controller exposes it as Controller::Style; everything that draws gets a copy.
*/
struct PresetStyle
{
    juce::Colour backgroundColour { 0xff383838 };
    juce::Colour outlineColour { 0x00000000 };
    float outlineThickness = 0.0f;
    float cornerRadius = 12.0f;
    juce::Colour textColour { 0xfff2f0e9 };
    juce::Colour extraColour1 { 0x00000000 };
    juce::Colour extraColour2 { 0x00000000 };
    juce::Colour extraColour3 { 0x00000000 };
    juce::Colour extraColour4 { 0x00000000 };
    juce::Colour extraColour5 { 0xffffffff };
    juce::Colour accentColour { 0xff4c4c4c };
    juce::Colour selectedRowColour { 0xff1c1c1c };
    juce::Colour hoverRowColour { 0xff8e8e8e };
    juce::Colour separatorColour { 0xff000000 };
    int rowHeight = 28;
    int maxVisibleRows = 15;
    int extraInt = 150;
    int menuReopenDelayMs = 220;
    float flashAlpha = 0.4f;
    int flashInMs = 50;
    int flashOutMs = 300;
    float extraHeight1 = 21.0f;
    float extraHeight2 = 21.0f;
};
} // namespace orvane::presets
