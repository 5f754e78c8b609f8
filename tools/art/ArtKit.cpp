/*
 * Paints the plates, sockets, screws, recesses and lettering of the views, and turns painter
 * functions into finished pictures. renderView makes a clear image and scales its graphics
 * context, so painters work in design units; Kit::render wraps it with the picture name and the
 * recording switch that recordSocket consults. Textures are built at full picture size as black or
 * white pixels of varying alpha, then blended over a base colour across the whole view. Surfaces
 * are layered back to front, so the order of the drawing calls matters. cropAt cuts single
 * controls out of a rendered view.
 */
#include "ArtKit.h"

#include <cstdlib>
#include <iostream>

namespace art
{
namespace
{
// Builds the typeface from the file's bytes in memory, so the font need not be installed on the
// machine that runs the tool.
juce::Typeface::Ptr loadFont (const juce::File& file)
{
    juce::MemoryBlock data;
    const auto loaded = file.loadFileAsData (data);
    jassertquiet (loaded);
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

/** Grey value 0..1 to an overlay pixel: black below 0.5, white above, alpha the distance from 0.5. */
juce::PixelARGB overlayPixel (float value)
{
    // The clamp matters because noise and streaks can push the value outside 0..1. 0.5 gives alpha
    // 0 and leaves the surface as it was; 0.75 gives 0.5, about alpha 128 of white; 0.25 gives the
    // same alpha of black.
    const auto amount = juce::jlimit (0.0f, 1.0f, std::abs (value - 0.5f) * 2.0f);
    const auto a = (juce::uint8) juce::roundToInt (amount * 255.0f);
    const auto c = value > 0.5f ? a : (juce::uint8) 0;   // premultiplied
    return juce::PixelARGB (a, c, c, c);
}

/** Soft random field: a coarse grid of random values smoothly upscaled. */
juce::Image smoothField (int width, int height, int cellsX, int cellsY, juce::Random& random)
{
    // Left uncleared because the loop writes each cell. The random value goes into the alpha,
    // which is what a single-channel image stores.
    juce::Image coarse (juce::Image::SingleChannel, cellsX, cellsY, false);
    for (int y = 0; y < cellsY; ++y)
        for (int x = 0; x < cellsX; ++x)
            coarse.setPixelAt (x, y, juce::Colour::fromFloatRGBA (0, 0, 0, random.nextFloat()));

    // Cleared first, since drawImage blends onto what is already there.
    juce::Image result (juce::Image::SingleChannel, width, height, true);
    juce::Graphics g (result);
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    g.drawImage (coarse, 0, 0, width, height, 0, 0, cellsX, cellsY);
    return result;
}
} // namespace

Kit::Kit (const juce::File& fontFolder, const juce::File& partsFolder)
    : montserratBold (loadFont (fontFolder.getChildFile ("MontserratBold.ttf"))),
      montserratMedium (loadFont (fontFolder.getChildFile ("MontserratMedium.ttf"))),
      jostBlack (loadFont (fontFolder.getChildFile ("JostBlack.ttf"))),
      parts (partsFolder)
{
}

// Loads a part on first use and serves it from the cache afterwards; the cache is mutable so that
// const painters can fill it. A part that cannot be loaded ends the program with exit status 1, so
// callers need not test for an empty image.
juce::Image Kit::part (const juce::String& name) const
{
    // Looking up a new name inserts an empty image, and that invalid image is the sign that the
    // file has yet to be loaded. The reference lets the loaded picture land straight in the map.
    auto& cached = partCache[name];
    if (! cached.isValid())
    {
        cached = juce::ImageFileFormat::loadFrom (parts.getChildFile (name + ".png"));
        if (! cached.isValid())
        {
            std::cerr << "missing rendered part " << name << "\n";
            std::exit (1);
        }
    }
    return cached;
}

void Kit::drawPart (Graphics& g, const juce::String& name, juce::Point<float> centre, float width, float height) const
{
    const auto image = part (name);
    // With no height given, the part keeps its own proportions: a 200 x 100 picture drawn 50 wide
    // becomes 25 high. An explicit height may stretch it.
    if (height <= 0.0f)
        height = width * (float) image.getHeight() / (float) image.getWidth();
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    g.drawImage (image, Area (width, height).withCentre (centre));
}

juce::Image Kit::render (const juce::String& picture, bool record, const std::function<void (Graphics&)>& paint)
{
    currentPicture = picture;
    recording = record;
    auto image = renderView (paint);
    // Switched off again so that sockets are noted only while a base picture is being painted.
    // currentPicture keeps its last value.
    recording = false;
    return image;
}

void Kit::recordSocket (const juce::String& picture, const char* control, juce::Point<float> centre)
{
    // Painters call this on every pass, lit or not; the flag keeps repeated renders of one view
    // from adding the same sockets again. The control name is copied into a String, so a temporary
    // may be passed.
    if (recording)
        drawn.push_back ({ picture, control, centre.x, centre.y });
}

//==============================================================================
void printText (Graphics& g, const juce::String& text, Area area, juce::Font font, Colour colour,
                juce::Justification justification, float emboss)
{
    g.setFont (font);
    // The dark copy goes down first, slightly right and below, and the coloured text covers most
    // of it. An emboss of 0 skips it, which suits glowing legends.
    if (emboss > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (emboss));
        g.drawText (text, area.translated (0.4f, 0.6f), justification, false);
    }
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

juce::Image noiseTexture (int width, int height, int seed, float grain, float mottle, float mottleScale)
{
    juce::Random random (seed);
    // Cells are mottleScale pixels wide: 1984 / 8 gives 248 columns. At least two cells each way
    // keep some variation when the scale is larger than the picture. Both fields draw from one
    // generator, so swapping these two calls would change the texture for a given seed.
    const auto field = smoothField (width, height, juce::jmax (2, (int) ((float) width / mottleScale)),
                                    juce::jmax (2, (int) ((float) height / mottleScale)), random);
    // The grain is one design-space pixel across: fine on screen, and it keeps the pictures small.
    const auto fine = smoothField (width, height, width / 2, height / 2, random);
    juce::Image result (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData soft (field, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData grainData (fine, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Stored bytes 0..255 become offsets of -0.5..0.5 around neutral grey. With mottle 0.3
            // and grain 0.6 the sum can shift the value by up to 0.15 + 0.48, beyond the 0..1
            // range that overlayPixel clamps to.
            const auto s = (float) *soft.getPixelPointer (x, y) / 255.0f - 0.5f;
            const auto f = (float) *grainData.getPixelPointer (x, y) / 255.0f - 0.5f;
            *(juce::PixelARGB*) out.getPixelPointer (x, y) = overlayPixel (0.5f + s * mottle + f * grain * 1.6f);
        }
    return result;
}

juce::Image brushedTexture (int width, int height, int seed, float strength)
{
    // Streaks: along each row a slow random walk, drawn at half the width and stretched, so each
    // streak is long and the picture stays compressible.
    juce::Random random (seed);
    const auto halfWidth = width / 2;
    juce::Image streaks (juce::Image::ARGB, halfWidth, height, false);
    {
        // The surrounding braces end this pixel access before the streaks are drawn into the
        // result, so the written pixels are in place by then.
        juce::Image::BitmapData out (streaks, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            float walk = 0.0f, smooth = 0.0f;
            // Shifts a whole row lighter or darker by up to 0.175 before strength is applied,
            // which separates neighbouring rows even where their walks are alike.
            const auto rowOffset = (random.nextFloat() - 0.5f) * 0.35f;
            for (int x = 0; x < halfWidth; ++x)
            {
                // The factor 0.996 pulls the walk back towards zero, so it cannot drift without
                // limit along the row. The next line follows it by 4 percent per pixel, which
                // removes the jitter and leaves long, slow changes.
                walk = walk * 0.996f + (random.nextFloat() - 0.5f) * 0.12f;
                smooth += (walk - smooth) * 0.04f;
                *(juce::PixelARGB*) out.getPixelPointer (x, y) = overlayPixel (0.5f + strength * (rowOffset + smooth));
            }
        }
    }
    juce::Image result (juce::Image::ARGB, width, height, true);
    Graphics g (result);
    g.setImageResamplingQuality (Graphics::highResamplingQuality);
    g.drawImage (streaks, 0, 0, width, height, 0, 0, halfWidth, height);
    return result;
}

// The texture is laid over the whole view and clipped to the area, not squeezed into it.
// Neighbouring surfaces therefore share one continuous grain at one scale. The saved state
// restores both the clip and the opacity, which would otherwise affect later drawing.
void applyTexture (Graphics& g, const juce::Image& texture, Area area, float strength)
{
    const Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    g.setOpacity (strength);
    g.drawImage (texture, Area ((float) ViewLayout::viewWidth, (float) ViewLayout::viewHeight),
                 juce::RectanglePlacement::stretchToFit);
}

// Layers run from base colour through texture and light to bevel. The light goes over the texture
// so that the grain is shaded with the plate. A null texture leaves a plain plate.
void paintPlate (Graphics& g, Area area, float corner, Colour base, const juce::Image* texture, float textureStrength)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, corner);

    g.setColour (base);
    g.fillPath (shape);
    if (texture != nullptr)
    {
        const Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (shape);
        g.setOpacity (textureStrength);
        g.drawImage (*texture, Area ((float) ViewLayout::viewWidth, (float) ViewLayout::viewHeight),
                     juce::RectanglePlacement::stretchToFit);
    }
    // Studio light from the top left falls off across the surface.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.10f), area.getX(), area.getY(),
                                             juce::Colours::black.withAlpha (0.22f), area.getRight(), area.getBottom(), false));
    g.fillPath (shape);

    // Bevel: lit along the top and left edges, shaded along the bottom and right.
    const auto inner = area.reduced (0.75f);
    juce::Path edge;
    edge.addRoundedRectangle (inner, juce::jmax (0.0f, corner - 0.75f));
    // The gradient ends equally far right and down, 0.9 of the shorter side, so it runs at 45
    // degrees whatever the plate's proportions.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), inner.getX(), inner.getY(),
                                             juce::Colours::black.withAlpha (0.45f), inner.getX() + juce::jmin (inner.getWidth(), inner.getHeight()) * 0.9f,
                                             inner.getY() + juce::jmin (inner.getWidth(), inner.getHeight()) * 0.9f, false));
    g.strokePath (edge, juce::PathStrokeType (1.2f));
}

// The blur also fills the area beneath the shape, so the object has to be painted after its
// shadow.
void dropShadow (Graphics& g, const juce::Path& shape, float radius, juce::Point<int> offset, float alpha)
{
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), juce::roundToInt (radius), offset).drawForPath (g, shape);
}

// All sizes are multiples of capRadius, so the socket scales with its knob. tickCount must be at
// least 2, because the spacing divides by tickCount - 1.
void paintKnobSocket (Graphics& g, juce::Point<float> centre, float capRadius, Colour plate, Colour ticks, int tickCount)
{
    // The cap's contact shadow, thrown towards the bottom right.
    const auto shadowCentre = centre.translated (capRadius * 0.10f, capRadius * 0.16f);
    juce::ColourGradient shadow (juce::Colours::black.withAlpha (0.7f), shadowCentre.x, shadowCentre.y,
                                 juce::Colours::transparentBlack, shadowCentre.x + capRadius * 1.22f, shadowCentre.y, true);
    // Keeps the shadow dense until 0.78 of its 1.22 radius, about 0.95 of the cap radius, then
    // lets it fade out. Being offset, it shows beyond the washer at the bottom right and is hidden
    // under it at the top left.
    shadow.addColour (0.78, juce::Colours::black.withAlpha (0.55f));
    g.setGradientFill (shadow);
    g.fillEllipse (Area (capRadius * 2.44f, capRadius * 2.44f).withCentre (shadowCentre));

    // Washer under the cap: satin metal, lit at the top left, carrying the light the cap leaves out.
    const auto washer = Area (capRadius * 2.2f, capRadius * 2.2f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (Colour (0xffe2e4e8), washer.getX() + capRadius * 0.3f, washer.getY() + capRadius * 0.3f,
                                             Colour (0xff34363a), washer.getRight() - capRadius * 0.3f, washer.getBottom() - capRadius * 0.3f, false));
    g.fillEllipse (washer);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (washer.expanded (0.5f), 0.8f);
    g.setColour (plate.darker (0.8f));
    // Covers the washer out to 1.03 cap radii, leaving a metal ring 0.07 wide.
    g.fillEllipse (washer.reduced (capRadius * 0.07f));
    // Scale: from 7 o'clock to 5 o'clock, the long ends and the middle marked.
    const auto inner = capRadius * 1.2f, outer = capRadius * 1.38f;
    for (int i = 0; i < tickCount; ++i)
    {
        const auto t = (float) i / (float) (tickCount - 1);
        // Angle 0 points up and grows clockwise. The scale runs from 1.2 pi (216 degrees) through
        // 2 pi, straight up, to 2.8 pi (144 degrees past the top).
        const auto angle = juce::MathConstants<float>::pi * (1.2f + 1.6f * t);
        // Only an odd count has a middle tick: with 11, i = 5 gives 10 == 10. An even count marks
        // just the two ends.
        const auto major = i == 0 || i == tickCount - 1 || i * 2 == tickCount - 1;
        const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
        const auto from = centre + direction * inner;
        const auto to = centre + direction * (major ? outer + capRadius * 0.08f : outer);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawLine ({ from.translated (0.3f, 0.45f), to.translated (0.3f, 0.45f) }, major ? 1.5f : 1.0f);
        g.setColour (ticks);
        g.drawLine ({ from, to }, major ? 1.4f : 0.9f);
    }
}

void paintScrew (Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    const auto head = Area (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (head.translated (0.5f, 0.8f).expanded (0.6f));
    g.setGradientFill (juce::ColourGradient (Colour (0xffd8dadc), head.getX(), head.getY(),
                                             Colour (0xff4a4c50), head.getRight(), head.getBottom(), false));
    g.fillEllipse (head);
    // This gradient runs the opposite way to the rim's, dark at the top left, which makes the face
    // look dished.
    g.setGradientFill (juce::ColourGradient (Colour (0xff8a8c90), head.getX(), head.getY(),
                                             Colour (0xffb8babe), head.getRight(), head.getBottom(), false));
    g.fillEllipse (head.reduced (radius * 0.18f));
    // slotAngle is in radians. The half-length of 0.72 radius stays inside the inner face, which
    // reaches 0.82.
    const auto direction = juce::Point<float> (std::cos (slotAngle), std::sin (slotAngle)) * radius * 0.72f;
    g.setColour (Colour (0xff2a2b2e));
    g.drawLine ({ centre - direction, centre + direction }, radius * 0.28f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine ({ (centre - direction).translated (0.3f, 0.45f), (centre + direction).translated (0.3f, 0.45f) }, radius * 0.08f);
}

void paintBloom (Graphics& g, juce::Point<float> centre, float radius, Colour colour, float strength)
{
    // Fades to the same colour at zero alpha. The two stops make the glow drop quickly at first
    // and then trail off: at strength 0.35 it is about 0.19 a quarter of the way out and 0.06 just
    // past half.
    juce::ColourGradient bloom (colour.withAlpha (strength), centre.x, centre.y,
                                colour.withAlpha (0.0f), centre.x + radius, centre.y, true);
    bloom.addColour (0.25, colour.withAlpha (strength * 0.55f));
    bloom.addColour (0.55, colour.withAlpha (strength * 0.16f));
    g.setGradientFill (bloom);
    g.fillEllipse (Area (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

void paintBackdrop (Graphics& g, Colour base, const juce::Image& texture, float strength, juce::Point<float> spot)
{
    const Area view ((float) ViewLayout::viewWidth, (float) ViewLayout::viewHeight);
    g.setColour (base);
    g.fillRect (view);
    applyTexture (g, texture, view, strength);
    // The spotlight's radius is the distance from spot to the fixed point (980, 540), so moving
    // the spot also resizes it. From (200, -80) that is about 996 units. The spot may lie outside
    // the view.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.08f), spot.x, spot.y,
                                             juce::Colours::transparentWhite, 980.0f, 540.0f, true));
    g.fillRect (view);
}

void paintRecess (Graphics& g, Area area, float corner, Colour inside)
{
    g.setColour (inside);
    g.fillRoundedRectangle (area, corner);
    // Inner shadow along the top and left, a lit lip along the bottom and right.
    const Graphics::ScopedSaveState saved (g);
    juce::Path hole;
    hole.addRoundedRectangle (area, corner);
    g.reduceClipRegion (hole);
    juce::Path outside;
    outside.addRectangle (area.expanded (20.0f));
    outside.addRoundedRectangle (area, corner);
    // Even-odd filling turns the two shapes into a frame with a hole, and the frame's shadow falls
    // into the hole. Its 20 unit margin exceeds the blur and offset, so the frame's outer edge
    // casts nothing inside. The clip set above hides the frame's own surroundings.
    outside.setUsingNonZeroWinding (false);
    juce::DropShadow (juce::Colours::black.withAlpha (0.85f), 6, { 1, 2 }).drawForPath (g, outside);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (area.translated (0.6f, 0.8f), corner, 1.0f);
}

juce::Image renderView (const std::function<void (Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, ViewLayout::viewWidth * ViewLayout::artScale,
                       ViewLayout::viewHeight * ViewLayout::artScale, true);
    Graphics g (image);
    // Has to come before paint, which then draws in design units while edges and text are rendered
    // at full picture resolution.
    g.addTransform (juce::AffineTransform::scale ((float) ViewLayout::artScale));
    paint (g);
    return image;
}

juce::Image cropAt (const juce::Image& view, juce::Point<float> centre, int pixelWidth, int pixelHeight, float pixelsPerUnit)
{
    // Image pixels per output pixel. With artScale 2 and 1.5 pixels per unit this is 1.333, so a
    // 168 x 144 result is cut from 224 x 192 image pixels and then scaled down.
    const auto scale = (float) ViewLayout::artScale / pixelsPerUnit;
    const auto source = Area ((float) pixelWidth * scale, (float) pixelHeight * scale)
                            .withCentre (centre * (float) ViewLayout::artScale)
                            .getSmallestIntegerContainer();
    // The region has to lie inside the view: clipping at the border would shrink the cut, and the
    // rescale would stretch it. The copy detaches the cut from the full view's pixels.
    const auto cut = view.getClippedImage (source).createCopy();
    if (cut.getWidth() == pixelWidth && cut.getHeight() == pixelHeight)
        return cut;
    return cut.rescaled (pixelWidth, pixelHeight, Graphics::highResamplingQuality);
}
} // namespace art
