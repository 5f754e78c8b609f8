#pragma once

#include <juce_graphics/juce_graphics.h>

/** The look of a soft card; callers copy the default and change single fields. */
struct SoftCardStyle
{
    juce::Colour shadow1Colour { juce::Colours::black.withAlpha ((juce::uint8) 0x7a) };
    int shadow1Blur = 52;
    float shadow1Spread = 8.0f;
    float shadow1OffsetY = 16.0f;
    juce::Colour shadow2Colour { juce::Colours::black.withAlpha ((juce::uint8) 0x3b) };
    int shadow2Blur = 32;
    float shadow2Spread = 4.0f;
    float shadow2OffsetY = 5.0f;
    juce::Colour fillTop { juce::Colour::fromFloatRGBA (0.06f, 0.06f, 0.07f, 0.87f) };
    juce::Colour fillBottom { juce::Colour::fromFloatRGBA (0.01f, 0.01f, 0.02f, 0.82f) };
    juce::Colour outlineColour { juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.2f) };
    juce::Colour topHighlight { juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.1f) };
    juce::Colour bottomShade { juce::Colours::black.withAlpha ((juce::uint8) 0x3d) };
    float cornerRadius = 18.0f;
    float outlineThickness = 1.0f;
};

/*  Paints one card (shadows, gradient, highlight and shade strips, outline), all inside the
    card's rounded outline; leaves the context's state as it found it. Message thread only.
*/
void drawSoftCard (juce::Graphics& g, juce::Rectangle<float> bounds, const SoftCardStyle& style);

/** Composites one cached shadow in the context's current fill, at the shadow colour's alpha. */
void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                     juce::Colour colour, int blurRadius, float spread, float offsetY);

/** The shadow image, rendered on a miss and kept in the shared picture store while it is shared. */
juce::Image getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius);

/** A new blurred rounded rectangle of w x h inside a margin of max (2 blur + 6, 6) pixels. */
juce::Image renderShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius);

/** Number of shadow images the shared picture store holds (for tests and diagnostics). */
size_t getShadowCacheSize();
