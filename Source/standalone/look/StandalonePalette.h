#pragma once

#include <juce_graphics/juce_graphics.h>

/** The standalone shell's own colours (banner, settings page, device selector, message dialog).
    Several share a value on purpose: each names one use, so one can change without the others. */
namespace juce::gravlok_standalone::StandalonePalette
{
inline const Colour bannerBackground { 0xff161616 };
inline const Colour bannerText { 0xffe6e7e8 };
inline const Colour selectorText { 0xffe6e7e8 };      // selector labels and channel-grid frames
inline const Colour settingsText { 0xffe6e7e8 };      // labels and toggle buttons of the settings page
inline const Colour meterLit { 0xffe6e7e8 };
inline const Colour windowBackground { 0xff1a1a1a };  // settings window and list boxes
inline const Colour cardSeparator { 0xff2a2a2a };
inline const Colour buttonFill { 0xff2d2d2d };        // also the banner's bottom line
inline const Colour hoverFill { 0xff4c4c4c };         // hovered buttons and boxes, menu highlight, scroll track
inline const Colour boxFill { 0xff282828 };           // combo, tick and toggle boxes, unlit meter segments
inline const Colour popupBackground { 0xff282828 };
inline const Colour accent { 0xffd368ac };            // focus ring, ticks, scroll thumb
inline const Colour dangerFill { 0xff952020 };
inline const Colour dangerHoverFill { 0xffb03030 };
inline const Colour meterTopSegment { 0xff952020 };
inline const Colour disabledTick { 0xff8a8a8a };
inline const Colour white { 0xffffffff };

/** Fill and text alphas of a disabled button or box. */
inline constexpr uint8 disabledFillAlpha = 115;
inline constexpr uint8 disabledTextAlpha = 102;
} // namespace juce::gravlok_standalone::StandalonePalette
