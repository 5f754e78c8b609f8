/*
 * Loads the embedded typefaces and makes fonts from them at a given height. Each getter loads its
 * resource on its first call and keeps the result in a static. The font makers pass that typeface
 * to makeFont, which turns to the default sans-serif font when there is none.
 */
#include "SharedFonts.h"

#include <BinaryData.h>

namespace
{
juce::Typeface::Ptr loadEmbeddedTypeface (const char* resourceName)
{
    int size = 0;

    // A missing or empty resource gives null, which makeFont accepts.
    if (const auto* data = BinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

    return nullptr;
}

// A Font made from a typeface keeps it only while its name and style stay untouched, so the
// height is the one thing changed afterwards.
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, int fallbackStyle)
{
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);

    // The style counts only here; a loaded typeface brings its own weight.
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, fallbackStyle);
}
} // namespace

// The reference is to the static itself, so a caller can clear it. It is not loaded a second time:
// after that, or after a failed load, fonts use the fallback.
juce::Typeface::Ptr& getMontserratMediumTypeface()
{
    static juce::Typeface::Ptr typeface = loadEmbeddedTypeface ("MontserratMedium_ttf");
    return typeface;
}

juce::Typeface::Ptr& getMontserratLightTypeface()
{
    static juce::Typeface::Ptr typeface = loadEmbeddedTypeface ("MontserratLight_ttf");
    return typeface;
}

juce::Typeface::Ptr& getMontserratBoldTypeface()
{
    static juce::Typeface::Ptr typeface = loadEmbeddedTypeface ("MontserratBold_ttf");
    return typeface;
}

juce::Typeface::Ptr& getJostTypeface()
{
    static juce::Typeface::Ptr typeface = loadEmbeddedTypeface ("JostBlack_ttf");
    return typeface;
}

juce::Font makeMontserratMediumFont (float height) { return makeFont (getMontserratMediumTypeface(), height, juce::Font::plain); }
juce::Font makeMontserratLightFont (float height)  { return makeFont (getMontserratLightTypeface(), height, juce::Font::plain); }
juce::Font makeMontserratBoldFont (float height)   { return makeFont (getMontserratBoldTypeface(), height, juce::Font::bold); }
juce::Font makeJostFont (float height)             { return makeFont (getJostTypeface(), height, juce::Font::plain); }
