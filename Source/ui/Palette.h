#pragma once

#include <juce_graphics/juce_graphics.h>

// The dark control colours the look-and-feels share.
namespace Palette
{
inline const juce::Colour controlFill { 0xff383838 };      // resting buttons, combo boxes, knob bodies
inline const juce::Colour controlHoverFill { 0xff4c4c4c }; // hovered fill; brightened for pressed
inline const juce::Colour flashFill { 0xff7a7a7a };        // attack/release flash overlay
inline const juce::Colour trackFill { 0xff2d2d2d };        // cabinet view slider tracks
} // namespace Palette
