// Tab icons: line drawings of a pedal, an amplifier head, a cabinet and a rack, bright while the
// section plays and dimmed while it is bypassed.
#include "ArtKit.h"

namespace art
{
namespace
{
constexpr float stroke = 3.2f;

enum class Glyph { pedal, amp, cab, rack };

// Spreads the dots evenly, with the first and last centred exactly on left and right. For the
// amplifier, five dots over 56 units are 14 apart. count must be at least 2, since the spacing
// divides by count - 1.
void addKnobDots (juce::Path& path, float y, float left, float right, int count, float radius)
{
    for (int i = 0; i < count; ++i)
    {
        const auto x = left + (right - left) * (float) i / (float) (count - 1);
        path.addEllipse (Area (radius * 2.0f, radius * 2.0f).withCentre ({ x, y }));
    }
}

/** The glyph's outline strokes and its solid details, centred in the icon. */
std::pair<juce::Path, juce::Path> glyph (Glyph kind, Area area)
{
    // Kept apart because lines are stroked and solids filled. Sizes are fixed and only the area's
    // centre is used, so the icon has to be wide enough: the rack's 90 unit body needs about 93
    // with its stroke.
    juce::Path lines, solids;
    const auto c = area.getCentre();
    switch (kind)
    {
        case Glyph::pedal:
        {
            const auto body = Area (38.0f, 52.0f).withCentre (c);
            lines.addRoundedRectangle (body, 6.0f);
            addKnobDots (solids, body.getY() + 12.0f, body.getX() + 10.0f, body.getRight() - 10.0f, 2, 4.5f);
            lines.addEllipse (Area (14.0f, 14.0f).withCentre ({ c.x, body.getBottom() - 15.0f }));
            break;
        }
        case Glyph::amp:
        {
            const auto body = Area (88.0f, 46.0f).withCentre (c);
            lines.addRoundedRectangle (body, 6.0f);
            for (int i = 0; i < 3; ++i)
            {
                const auto y = body.getY() + 9.0f + (float) i * 6.0f;
                // A new sub-path for each line keeps the three from being joined by diagonals.
                lines.startNewSubPath (body.getX() + 10.0f, y);
                lines.lineTo (body.getRight() - 10.0f, y);
            }
            addKnobDots (solids, body.getBottom() - 10.0f, body.getX() + 16.0f, body.getRight() - 16.0f, 5, 3.2f);
            break;
        }
        case Glyph::cab:
        {
            const auto body = Area (50.0f, 54.0f).withCentre (c);
            lines.addRoundedRectangle (body, 6.0f);
            lines.addEllipse (Area (36.0f, 36.0f).withCentre (c));
            solids.addEllipse (Area (10.0f, 10.0f).withCentre (c));
            break;
        }
        case Glyph::rack:
            for (int unit = 0; unit < 2; ++unit)
            {
                // Two units 22 high, centred 13 above and below the middle, leave a gap of 4. The
                // strokes take 1.6 from each side, so 0.8 stays clear.
                const auto body = Area (90.0f, 22.0f).withCentre (c.translated (0.0f, unit == 0 ? -13.0f : 13.0f));
                lines.addRoundedRectangle (body, 4.0f);
                // The knobs start 24 units in, which leaves room for the small lamp dot at 9.
                addKnobDots (solids, body.getCentreY(), body.getX() + 24.0f, body.getRight() - 16.0f, 4, 3.2f);
                solids.addEllipse (Area (4.0f, 4.0f).withCentre ({ body.getX() + 9.0f, body.getCentreY() }));
            }
            break;
    }
    return { lines, solids };
}

juce::Image icon (Glyph kind, int width, bool active)
{
    juce::Image image (juce::Image::ARGB, width, 64, true);
    Graphics g (image);
    const auto [lines, solids] = glyph (kind, Area ((float) width, 64.0f));
    const juce::PathStrokeType outline (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (active)
    {
        // A soft halo so the playing sections read as lit.
        juce::Path all;
        // The shadow is cast by a filled path, so the strokes are first turned into outlines of
        // their own; otherwise the whole body would glow as one block.
        outline.createStrokedPath (all, lines);
        all.addPath (solids);
        // With no offset the halo spreads evenly. It is drawn before the glyph so that the lines
        // stay crisp.
        juce::DropShadow (juce::Colours::white.withAlpha (0.45f), 8, {}).drawForPath (g, all);
    }
    g.setColour (active ? Colour (0xfff4f5f7) : Colour (0xff5c5f64));
    g.strokePath (lines, outline);
    g.fillPath (solids);
    return image;
}
} // namespace

// The kit is unused, as these icons need no fonts or rendered parts; the parameter matches the
// other picture functions. Amplifier and rack get 128 pixels for their wide bodies, pedal and
// cabinet 96. Both states of an icon use the same glyph and size, so switching them does not move
// the drawing.
std::vector<Picture> iconPictures (Kit&)
{
    return {
        { "GRA_ICON_AMP_OFF.png", icon (Glyph::amp, 128, false) },
        { "GRA_ICON_AMP_ON.png", icon (Glyph::amp, 128, true) },
        { "GRA_ICON_CAB_OFF.png", icon (Glyph::cab, 96, false) },
        { "GRA_ICON_CAB_ON.png", icon (Glyph::cab, 96, true) },
        { "GRA_ICON_PED_OFF.png", icon (Glyph::pedal, 96, false) },
        { "GRA_ICON_PED_ON.png", icon (Glyph::pedal, 96, true) },
        { "GRA_ICON_SFX_OFF.png", icon (Glyph::rack, 128, false) },
        { "GRA_ICON_SFX_ON.png", icon (Glyph::rack, 128, true) },
    };
}
} // namespace art
