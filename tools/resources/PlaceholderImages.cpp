/*
 * Draws the editor's built-in pictures in code. placeholderImages pairs each file name and size
 * with a drawing function, and renderPlaceholder later runs that function on a blank image of that
 * size. The drawing functions work from the area they are given, mostly in fractions of it, and
 * those that set text share one Painter holding the typeface.
 */
#include "PlaceholderImages.h"

namespace resources
{
namespace
{
using juce::Colour;
using juce::Graphics;
using Area = juce::Rectangle<float>;

const Colour panel { 0xff1b1c1e };
const Colour edge { 0xff3a3d41 };
const Colour ink { 0xff8c9096 };
const Colour socket { 0xff111213 };
const Colour red { 0xffe0402f };

// Views are laid out in a 992 x 576 design space and drawn from pictures of twice that size.
constexpr float viewWidth = 992.0f;

class Painter
{
public:
    explicit Painter (juce::Typeface::Ptr face) : typeface (std::move (face)) {}

    juce::Font font (float height) const { return juce::Font (typeface).withHeight (height); }

    void text (Graphics& g, const juce::String& s, Area area, Colour colour, float height,
               juce::Justification justification = juce::Justification::centred) const
    {
        g.setFont (font (height));
        g.setColour (colour);
        g.drawText (s, area, justification, false);
    }

    juce::Typeface::Ptr typeface;
};

// Centres the largest square that fits, then takes side * shrink off every edge. A 256-pixel area
// with a shrink of 0.04 loses 10.24 pixels on each side and ends up 235.52 wide.
Area square (Area area, float shrink = 0.0f)
{
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    return area.withSizeKeepingCentre (side, side).reduced (side * shrink);
}

//==============================================================================
void paintLogo (Graphics& g, const Painter& p, Area area)
{
    const auto disc = square (area, 0.04f);
    g.setColour (panel);
    g.fillRoundedRectangle (disc, disc.getWidth() * 0.2f);
    g.setColour (red);
    g.drawRoundedRectangle (disc.reduced (disc.getWidth() * 0.04f), disc.getWidth() * 0.17f, disc.getWidth() * 0.035f);
    p.text (g, "G", disc, juce::Colours::white, disc.getHeight() * 0.62f);
}

void paintTuningFork (Graphics& g, Area area)
{
    const auto box = square (area, 0.1f);
    const auto w = box.getWidth();
    const auto line = w * 0.1f;
    juce::Path fork;
    // Two prongs joined by a curve, then a separate handle. The curve does not reach its control
    // point at 0.72 of the width: its lowest point is at 0.61. The handle starts at 0.64, close
    // enough for the 0.1-wide strokes to overlap and look like one piece.
    fork.startNewSubPath (box.getX() + w * 0.3f, box.getY() + w * 0.05f);
    fork.lineTo (box.getX() + w * 0.3f, box.getY() + w * 0.5f);
    fork.quadraticTo (box.getCentreX(), box.getY() + w * 0.72f, box.getX() + w * 0.7f, box.getY() + w * 0.5f);
    fork.lineTo (box.getX() + w * 0.7f, box.getY() + w * 0.05f);
    fork.startNewSubPath (box.getCentreX(), box.getY() + w * 0.64f);
    fork.lineTo (box.getCentreX(), box.getBottom());
    g.setColour (juce::Colours::white);
    g.strokePath (fork, juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void paintGrid (Graphics& g, Area area)
{
    g.setColour (juce::Colour (0x40ffffff));
    // Both directions use a step taken from the width, so the picture must be square; 128 pixels
    // give cells of 16.
    const auto step = area.getWidth() / 8.0f;
    for (int i = 0; i <= 8; ++i)
    {
        // Shifting by half a pixel centres each line on its grid position. The outermost lines are
        // half cut off by the picture's edge, and two copies placed side by side complete them.
        g.fillRect (area.getX() + step * (float) i - 0.5f, area.getY(), 1.0f, area.getHeight());
        g.fillRect (area.getX(), area.getY() + step * (float) i - 0.5f, area.getWidth(), 1.0f);
    }
}

void socketAt (Graphics& g, Area bounds)
{
    g.setColour (socket);
    g.fillEllipse (square (bounds, 0.02f));
}

void paintEditor (Graphics& g, const Painter& p, Area area)
{
    // The editor crops this picture to cover 992 x 720: only the middle 1.378 : 1 part shows.
    g.setColour (juce::Colour (0xff141516));
    g.fillRect (area);
    // Pixels per design unit. For the 1984 x 1152 picture the scale is 1.6, so the 992-unit view
    // covers 1587.2 pixels and starts 198.4 pixels from the left.
    const auto scale = area.getHeight() / 720.0f;
    const auto left = area.getCentreX() - viewWidth * 0.5f * scale;
    const juce::Graphics::ScopedSaveState saved (g);
    // Scaling comes first and the shift second, so left is in pixels. Everything drawn after this
    // uses design units, until the saved state is restored at the end of the function.
    g.addTransform (juce::AffineTransform::scale (scale).translated (left, area.getY()));

    // The left margin turned back into design units, here 198.4 / 1.6 = 124. Starting at minus
    // this value reaches the picture's edge.
    const auto outside = left / scale;   // the bar runs to the picture's edges for wider windows
    g.setColour (juce::Colour (0xff202124));
    g.fillRect (-outside, 0.0f, viewWidth + 2.0f * outside, 144.0f);
    g.setColour (edge);
    g.fillRect (-outside, 143.0f, viewWidth + 2.0f * outside, 1.0f);
    for (auto x : { 72.0f, 168.0f, 840.0f })
        socketAt (g, { x + 8.0f, 34.0f, 72.0f, 72.0f });
    g.setColour (socket);
    g.fillRoundedRectangle ({ 320.0f, 36.0f, 352.0f, 40.0f }, 12.0f);
    p.text (g, "GRAVLOK", { 0.0f, 4.0f, viewWidth, 28.0f }, ink.withAlpha (0.6f), 18.0f);
}
} // namespace

std::vector<PlaceholderImage> placeholderImages (juce::Typeface::Ptr typeface)
{
    // The returned drawing functions run after this function has ended, so they share ownership of
    // the painter instead of referring to a local one.
    const auto p = std::make_shared<Painter> (typeface);
    return {
        { "GRAVLOK_ICON.png", 256, 256, [p] (Graphics& g, Area a) { paintLogo (g, *p, a); } },
        { "TUNER_ICON.png", 48, 48, [] (Graphics& g, Area a) { paintTuningFork (g, a); } },
        { "GRA_AMP_RACK_GRID.png", 128, 128, [] (Graphics& g, Area a) { paintGrid (g, a); } },
        { "GRA_Z0_BG.png", 1984, 1152, [p] (Graphics& g, Area a) { paintEditor (g, *p, a); } },
    };
}

juce::Image renderPlaceholder (const PlaceholderImage& image)
{
    // The final true clears the pixels, so whatever a drawing leaves uncovered, such as the
    // corners around the logo, stays transparent.
    juce::Image result (juce::Image::ARGB, image.width, image.height, true);
    juce::Graphics g (result);
    image.paint (g, result.getBounds().toFloat());
    return result;
}

} // namespace resources
