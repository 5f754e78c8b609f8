/*
 * Paints a soft card and keeps its blurred shadows as ready-made images. drawSoftCard clips to the
 * rounded outline and lays shadows, fill, strips and outline over one another. drawSoftShadow gets
 * its picture through getCachedShadowImage, which asks the picture store by a key built from size,
 * radius, blur and colour. The image is larger than its shape by a margin on each side, and
 * drawing must subtract that same margin.
 */
#include "SoftCard.h"

#include "StackBlur.h"
#include "ui/PictureStore.h"

namespace
{
int shadowMargin (int blurRadius)
{
    return juce::jmax (2 * blurRadius + 6, 6);
}
} // namespace

juce::Image renderShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius)
{
    width = juce::jmax (width, 1);
    height = juce::jmax (height, 1);
    const auto margin = shadowMargin (blurRadius);

    juce::Image image (juce::Image::ARGB, width + 2 * margin, height + 2 * margin, true);

    {
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) margin, (float) margin, (float) width, (float) height, cornerRadius);
    }

    if (image.isValid() && blurRadius > 0)
    {
        // A blur of 0 or less leaves the edge sharp, while 1 is raised to 2, the smallest radius
        // the blur takes.
        const auto radius = juce::jlimit (2, 254, blurRadius);

        if (image.getFormat() == juce::Image::ARGB)
            stackBlurArgb (image, radius);
        else if (image.getFormat() == juce::Image::RGB)
            stackBlurRgb (image, radius);
        else
            stackBlurSingleChannel (image, radius);
    }

    return image;
}

juce::Image getCachedShadowImage (int width, int height, float cornerRadius, juce::Colour colour, int blurRadius)
{
    width = juce::jmax (width, 1);
    height = juce::jmax (height, 1);
    blurRadius = juce::jmax (blurRadius, 2);
    // Radii that round to the same hundredth share an image. A 316 x 164 shape with radius 18,
    // blur 52 and black at alpha 0x7a has the key "shadow 316 164 1800 52 7a000000".
    const auto radiusHundredths = juce::roundToInt (cornerRadius * 100.0f);
    const auto key = "shadow " + juce::String (width) + " " + juce::String (height) + " " + juce::String (radiusHundredths)
                   + " " + juce::String (blurRadius) + " " + juce::String::toHexString ((int) colour.getARGB());

    return PictureStore::share()->made (key, [&] { return renderShadowImage (width, height, cornerRadius, colour, blurRadius); });
}

size_t getShadowCacheSize()
{
    return PictureStore::share()->getNumMade();
}

void drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerRadius,
                     juce::Colour colour, int blurRadius, float spread, float offsetY)
{
    if (colour.getAlpha() == 0)
        return;

    const auto shapeWidth = juce::jmax (juce::roundToInt (juce::jmax (bounds.getWidth() + 2.0f * spread, 0.0f)), 1);
    const auto shapeHeight = juce::jmax (juce::roundToInt (juce::jmax (bounds.getHeight() + 2.0f * spread, 0.0f)), 1);
    const auto image = getCachedShadowImage (shapeWidth, shapeHeight, cornerRadius, colour, blurRadius);
    // Needs the same floor of 2 as getCachedShadowImage, or the margins would differ and the
    // shadow shift. Bounds at (10, 20) with spread 8, offset 16 and blur 52 put the shape at (2,
    // 28) and the image, with its margin of 110, at (-108, -82).
    const auto margin = shadowMargin (juce::jmax (blurRadius, 2));
    const auto x0 = juce::roundToInt (bounds.getX() - spread);
    const auto y0 = juce::roundToInt (bounds.getY() - spread + offsetY);

    if (image.isValid() && ! g.isClipEmpty())
        g.drawImageAt (image, x0 - margin, y0 - margin, true);
}

void drawSoftCard (juce::Graphics& g, juce::Rectangle<float> bounds, const SoftCardStyle& style)
{
    const auto radius = style.cornerRadius;
    juce::Path card;
    card.addRoundedRectangle (bounds, radius);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (card);

    // The shadows come first: each image is a mask for the fill the caller left set, which the
    // gradient below replaces.
    drawSoftShadow (g, bounds, radius, style.shadow1Colour, style.shadow1Blur, style.shadow1Spread, style.shadow1OffsetY);
    drawSoftShadow (g, bounds, radius, style.shadow2Colour, style.shadow2Blur, style.shadow2Spread, style.shadow2OffsetY);

    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    g.setGradientFill (juce::ColourGradient (style.fillTop, x, y, style.fillBottom, x, y + h, false));
    g.fillPath (card);

    const auto left = x + 1.5f, top = y + 1.5f;
    const auto innerW = juce::jmax (w - 3.0f, 0.0f), innerH = juce::jmax (h - 3.0f, 0.0f);

    const auto highlightH = juce::jmin (innerH, 0.46f * h);
    g.setGradientFill (juce::ColourGradient (style.topHighlight, left, top,
                                             style.topHighlight.withAlpha (0.0f), left, top + highlightH, false));
    g.fillRect (left, top, innerW, highlightH);

    // At height 100 the highlight runs from 1.5 to 47.5 and the shade from 46.5 to 98.5, so they
    // overlap by one pixel. On a very flat card both shrink to the inner height.
    const auto shadeH = juce::jmin (innerH, 0.52f * h);
    const auto shadeTop = top + innerH - shadeH;
    g.setGradientFill (juce::ColourGradient (style.bottomShade.withAlpha (0.0f), left, shadeTop,
                                             style.bottomShade, left, shadeTop + shadeH, false));
    g.fillRect (left, shadeTop, innerW, shadeH);

    g.setColour (style.outlineColour);
    // Inset by half a pixel, so a 1-pixel stroke falls wholly inside the clip.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f),
                            radius, style.outlineThickness);
}
