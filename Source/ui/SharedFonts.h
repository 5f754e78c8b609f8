#pragma once

#include <juce_graphics/juce_graphics.h>

/*  The four built-in typefaces, made once from the embedded font files and kept until the
    framework shuts down. A value is null when the framework could not read the font data.
    Safe to call from any thread.
*/
juce::Typeface::Ptr& getMontserratMediumTypeface();
juce::Typeface::Ptr& getMontserratLightTypeface();
juce::Typeface::Ptr& getMontserratBoldTypeface();
juce::Typeface::Ptr& getJostTypeface();

/*  Fonts of the given pixel height carrying the built-in typeface; the default sans-serif font
    (same height, same style) when that typeface is missing.
*/
juce::Font makeMontserratMediumFont (float height);
juce::Font makeMontserratLightFont (float height);
juce::Font makeMontserratBoldFont (float height);
juce::Font makeJostFont (float height);
