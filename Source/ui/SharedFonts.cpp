/*
 * Loads the embedded typefaces and makes fonts of any height from them. The first request for any
 * of them loads all four into one shared holder, and later calls reuse it. Each make function
 * passes its typeface to makeFont, which falls back to the default sans serif when the typeface is
 * null, so callers get a usable font either way.
 */
#include "SharedFonts.h"

#include "SharedUntilShutdown.h"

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

    // The style matters only in this fallback, where it keeps the bold font bold; an embedded
    // typeface carries its own weight.
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, fallbackStyle);
}

// Kept until the framework shuts down; see SharedUntilShutdown.
struct EmbeddedTypefaces
{
    juce::Typeface::Ptr montserratMedium = loadEmbeddedTypeface ("MontserratMedium_ttf");
    juce::Typeface::Ptr montserratLight = loadEmbeddedTypeface ("MontserratLight_ttf");
    juce::Typeface::Ptr montserratBold = loadEmbeddedTypeface ("MontserratBold_ttf");
    juce::Typeface::Ptr jost = loadEmbeddedTypeface ("JostBlack_ttf");
};

EmbeddedTypefaces& typefaces()
{
    return SharedUntilShutdown<EmbeddedTypefaces>::get();
}
} // namespace

// These getters return references to the stored pointers, so assigning through one changes the
// typeface for fonts made later.
juce::Typeface::Ptr& getMontserratMediumTypeface() { return typefaces().montserratMedium; }
juce::Typeface::Ptr& getMontserratLightTypeface()  { return typefaces().montserratLight; }
juce::Typeface::Ptr& getMontserratBoldTypeface()   { return typefaces().montserratBold; }
juce::Typeface::Ptr& getJostTypeface()             { return typefaces().jost; }

juce::Font makeMontserratMediumFont (float height) { return makeFont (getMontserratMediumTypeface(), height, juce::Font::plain); }
juce::Font makeMontserratLightFont (float height)  { return makeFont (getMontserratLightTypeface(), height, juce::Font::plain); }
juce::Font makeMontserratBoldFont (float height)   { return makeFont (getMontserratBoldTypeface(), height, juce::Font::bold); }
juce::Font makeJostFont (float height)             { return makeFont (getJostTypeface(), height, juce::Font::plain); }
