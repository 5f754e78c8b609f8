/*
 * Checks the soft card by rendering it into images and reading single pixels, and checks the cache
 * of blurred shadow images behind it. paintCard leaves a clear margin around the card, so drawing
 * that spills over its edge can be seen. The cache lives with the shared PictureStore: tests that
 * count its entries hold a share while they paint and compare with the count taken before, since
 * other entries may already be there.
 */
#include "ui/PictureStore.h"
#include "ui/SoftCard.h"
#include "UiTestSupport.h"

namespace
{
// The caller's fill is set on the context before the card is drawn, because the shadows are
// painted with whatever fill is current. The card's top left corner lands at (margin, margin), so
// tests add the margin to card coordinates.
juce::Image paintCard (int width, int height, const SoftCardStyle& style, juce::Colour callerFill = juce::Colours::black,
                       int margin = 40)
{
    juce::Image image (juce::Image::ARGB, width + 2 * margin, height + 2 * margin, true);
    juce::Graphics g (image);
    g.setColour (callerFill);
    drawSoftCard (g, { (float) margin, (float) margin, (float) width, (float) height }, style);
    return image;
}

// Empty border around a blurred shape: a blur of 3 gives 2 * 3 + 6 = 12 on each side. It takes the
// blur as given and does not raise values below 2, as the shadow renderer does, so it matches the
// images from a blur of 2 upwards.
int marginFor (int blur) { return juce::jmax (2 * blur + 6, 6); }
} // namespace

TEST (SoftCard, DefaultStyle)
{
    const SoftCardStyle style;
    EXPECT_EQ (style.shadow1Colour.getARGB(), 0x7a000000u);
    EXPECT_EQ (style.shadow2Colour.getARGB(), 0x3b000000u);
    EXPECT_EQ (style.bottomShade.getARGB(), 0x3d000000u);
    EXPECT_EQ (style.shadow1Blur, 52);
    EXPECT_EQ (style.shadow2Blur, 32);
    EXPECT_FLOAT_EQ (style.cornerRadius, 18.0f);
    EXPECT_EQ (style.outlineColour, juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.2f));
}

TEST (SoftCard, ShadowImagesAreSizedByShapeAndBlur)
{
    struct Case { int w, h, blur, expectedW, expectedH; };
    // A blur of 10 adds 2 * 10 + 6 = 26 on each side, so 100 x 40 becomes 152 x 92. A blur of 2
    // adds 10.
    const Case cases[] = {
        { 100, 40, 10, 100 + 2 * 26, 40 + 2 * 26 },
        { 1, 1, 2, 1 + 2 * 10, 1 + 2 * 10 },
        { 0, -3, 2, 1 + 2 * 10, 1 + 2 * 10 },  // raised to 1 x 1
        { 7, 9, 0, 7 + 2 * 10, 9 + 2 * 10 },   // blur below 2 renders as 2
    };

    for (const auto& c : cases)
    {
        const auto& image = getCachedShadowImage (c.w, c.h, 4.0f, juce::Colours::black, c.blur);
        EXPECT_EQ (image.getWidth(), c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ (image.getHeight(), c.expectedH) << c.w << "x" << c.h;
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    }
}

TEST (SoftCard, OneByOneShapeStillGetsABlurredSquare)
{
    const auto& image = getCachedShadowImage (1, 1, 0.0f, juce::Colours::black, 3);
    // With a margin of 12 the image is 25 x 25 and the one pixel of the shape sits at (12, 12),
    // which is why m serves as both border and centre.
    const auto m = marginFor (3);
    ASSERT_EQ (image.getWidth(), 2 * m + 1);
    ASSERT_EQ (image.getHeight(), 2 * m + 1);

    // The single pixel is spread out: the centre is faint and its neighbours are not empty.
    EXPECT_LT (image.getPixelAt (m, m).getAlpha(), 255);
    EXPECT_GT (image.getPixelAt (m + 1, m).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (SoftCard, SameGeometryReusesOneImagePerShadowWhileTheStoreIsShared)
{
    // The share must be held for the whole test. Without it the shadows could be freed between the
    // two paints and the count would say nothing about reuse.
    auto pictures = PictureStore::share();
    const auto before = getShadowCacheSize();
    SoftCardStyle style;
    paintCard (313, 77, style);
    // One new entry for each of the card's two shadows. The second paint has the same size and
    // style and adds none.
    EXPECT_EQ (getShadowCacheSize(), before + 2);

    paintCard (313, 77, style);
    EXPECT_EQ (getShadowCacheSize(), before + 2);

    // The first shadow's shape is the card grown by 16 in both directions, 329 x 93 here. The
    // unchanged count below proves that this is the key the card used. Both results are handles,
    // and equal pixel pointers mean that they share one bitmap.
    const auto first = getCachedShadowImage (313 + 16, 77 + 16, 18.0f, style.shadow1Colour, style.shadow1Blur);
    const auto again = getCachedShadowImage (313 + 16, 77 + 16, 18.0f, style.shadow1Colour, style.shadow1Blur);
    EXPECT_EQ (first.getPixelData(), again.getPixelData());
    EXPECT_EQ (getShadowCacheSize(), before + 2);

    // The last share frees every shadow with the store.
    pictures.reset();
    EXPECT_EQ (getShadowCacheSize(), 0u);
}

TEST (SoftCard, TransparentShadowsAreNeitherDrawnNorCached)
{
    SoftCardStyle style;
    // Only the alpha goes to 0 and the colour and blur stay, so it is transparency that keeps the
    // shadows out of the cache.
    style.shadow1Colour = style.shadow1Colour.withAlpha ((juce::uint8) 0);
    style.shadow2Colour = style.shadow2Colour.withAlpha ((juce::uint8) 0);

    const auto pictures = PictureStore::share();
    const auto before = getShadowCacheSize();
    paintCard (211, 59, style);
    EXPECT_EQ (getShadowCacheSize(), before);
}

TEST (SoftCard, ShadowsTakeTheCallersFillAndStayInsideTheCard)
{
    SoftCardStyle style;
    // With fill, highlight, shade and outline transparent, what is left in the image comes from
    // the shadows.
    style.fillTop = style.fillBottom = juce::Colours::transparentBlack;
    style.topHighlight = style.bottomShade = style.outlineColour = juce::Colours::transparentBlack;
    const auto margin = 40;
    const auto red = paintCard (200, 100, style, juce::Colours::red, margin);

    // Ten pixels above the card's bottom edge, halfway across. Red without green or blue shows the
    // caller's fill; the style's own black would leave red at 0.
    const auto inside = red.getPixelAt (margin + 100, margin + 90);
    EXPECT_GT (inside.getAlpha(), 0);
    EXPECT_GT (inside.getRed(), 0);
    EXPECT_EQ (inside.getGreen(), 0);
    EXPECT_EQ (inside.getBlue(), 0);

    // Below the card (where the offset shadow would fall) and outside a rounded corner: nothing.
    EXPECT_EQ (red.getPixelAt (margin + 100, margin + 100 + 8).getAlpha(), 0);
    // The corner's arc has its centre at (58, 58) and a radius of 18. This pixel is about 23 away
    // from it, so it lies outside the arc although it is inside the bounding rectangle.
    EXPECT_EQ (red.getPixelAt (margin + 1, margin + 1).getAlpha(), 0);
}

TEST (SoftCard, RendersTheDialogSizedCard)
{
    // No margin here, so image and card coordinates are the same and the picture is exactly 480 x
    // 180.
    const auto image = paintCard (480, 180, SoftCardStyle(), juce::Colours::black, 0);
    uitest::writePng (image, "soft-card-480x180.png");

    const auto centre = image.getPixelAt (240, 90);
    EXPECT_GT (centre.getAlpha(), 200);
    EXPECT_LT (centre.getBrightness(), 0.2f);

    // The top highlight makes the upper part lighter than the lower part.
    EXPECT_GT (image.getPixelAt (240, 12).getBrightness(), image.getPixelAt (240, 170).getBrightness());
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // outside the rounded corner
}
