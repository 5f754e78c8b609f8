// The two amplifier heads: the 7170 (black, brushed dark panel, hot red) and the 777 (brown tolex,
// cream panel, gold), their knob caps, status lamps and channel badges.
#include "ArtKit.h"

namespace art
{
namespace
{
namespace A = ViewLayout::Amp;

// Half of knobSize is the radius that would fill the knob's square, and the cap takes 86% of it: a
// size of 100 would give 43.
constexpr float capRadius = 0.86f * (float) A::knobSize * 0.5f;
// Spans x 24 to 968 and y 40 to 484, so the cabinet ends just above the floor line at 488.
const Area head { 24.0f, 40.0f, 944.0f, 444.0f };

// What tells the two heads apart. The colours feed shared drawing code, while is7170 also selects
// layout, lettering, knob positions and lamps.
struct HeadStyle
{
    bool is7170;
    Colour tolex, piping, panel, ink, accent, ticks;
};

// Values are matched by position: tolex, piping, panel, ink, accent, ticks. Reordering the fields
// would silently swap colours.
const HeadStyle head7170 { true, Colour (0xff141518), Colour (0xff8d9096), Colour (0xff202226),
                           Colour (0xffeceef0), Colour (0xffff3b1f), Colour (0xffb9bcc2) };
const HeadStyle head777 { false, Colour (0xff2b1c14), Colour (0xffc9a45c), Colour (0xffe4d8bc),
                          Colour (0xff3a2718), Colour (0xffb8862e), Colour (0xff5a4330) };

/** Lamp states painted into a head: which lamps are lit. */
struct Lamps
{
    // Both default to off, which is the state of the background pictures. The 777 has a single
    // lamp and reads only active.
    bool power = false, active = false;
};

void paintBackdrop (Graphics& g)
{
    const Area view ((float) ViewLayout::viewWidth, (float) ViewLayout::viewHeight);
    g.setGradientFill (juce::ColourGradient (Colour (0xff1c1d21), 0.0f, 0.0f, Colour (0xff08080a), 0.0f, view.getBottom(), false));
    g.fillRect (view);
    // A radial glow centred above the top edge. The second point sets its reach: 640 across and
    // 440 down from the centre, a radius of about 777.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f), 260.0f, -40.0f,
                                             juce::Colours::transparentWhite, 900.0f, 400.0f, true));
    g.fillRect (view);
    // Floor under the head.
    g.setGradientFill (juce::ColourGradient (Colour (0xff17171a), 0.0f, 488.0f, Colour (0xff0b0b0c), 0.0f, view.getBottom(), false));
    g.fillRect (view.withTop (488.0f));
    juce::Path footprint;
    // Only the lowest 6 units of the cabinet, y 478 to 484, cast this shadow, so it gathers at the
    // foot. The cabinet painted later covers the strip itself.
    footprint.addRoundedRectangle (head.withTop (head.getBottom() - 6.0f), 4.0f);
    dropShadow (g, footprint, 22.0f, { 6, 10 }, 0.85f);
}

// The weave varies at random but from a fixed seed, so each render of a head gets the same
// threads. The lit pictures cropped from separate renders depend on that to match the background.
void paintGrilleCloth (Graphics& g, Area area, Colour base, Colour thread, int seed)
{
    paintRecess (g, area, 6.0f, base);
    const Graphics::ScopedSaveState saved (g);
    // The threads run past both ends of the area, so they need clipping. The saved state lifts the
    // clip again on return.
    g.reduceClipRegion (area.reduced (2.0f).getSmallestIntegerContainer());
    juce::Random random (seed);
    // A basket weave: two sets of fine diagonal threads.
    for (float d = -area.getHeight(); d < area.getWidth(); d += 2.5f)
    {
        // Starting at minus the height lets threads enter through the side and fill the corners.
        // For the 7170 cloth, 896 by 216, d runs from -216 in steps of 2.5, giving 445 threads in
        // each direction.
        g.setColour (thread.withAlpha (0.2f + random.nextFloat() * 0.1f));
        g.drawLine (area.getX() + d, area.getBottom(), area.getX() + d + area.getHeight(), area.getY(), 0.7f);
        g.setColour (juce::Colours::black.withAlpha (0.22f + random.nextFloat() * 0.08f));
        g.drawLine (area.getX() + d, area.getY(), area.getX() + d + area.getHeight(), area.getBottom(), 0.6f);
    }
    // Light falls on the cloth from the top left and it sits in the shade of the frame.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.06f), area.getX(), area.getY(),
                                             juce::Colours::black.withAlpha (0.35f), area.getRight(), area.getBottom(), false));
    // Still clipped, so the shading leaves the rim of the recess alone.
    g.fillRect (area);
}

/** A logo in a thick letterform with a dark outline, a metallic fill and a lit top edge. */
void paintLogo (Graphics& g, const juce::String& text, Area area, juce::Font font, Colour top, Colour bottom)
{
    // The text becomes one path, so shadow, outline, fill and highlight all follow the same shape.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, 1);
    juce::Path shape;
    glyphs.createPath (shape);
    dropShadow (g, shape, 6.0f, { 2, 3 }, 0.8f);
    g.setColour (juce::Colours::black.withAlpha (0.9f));
    // The stroke straddles the edge, and the fill painted next hides its inner half, leaving about
    // 1.5 units of dark outline.
    g.strokePath (shape, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved));
    // Measured from the glyphs rather than the area, so the gradient spans exactly the height of
    // the lettering.
    const auto b = shape.getBounds();
    juce::ColourGradient fill (top, 0.0f, b.getY(), bottom, 0.0f, b.getBottom(), false);
    // Two stops only 0.04 apart make a hard horizon across the letters, light above and darkest
    // just below, which reads as polished metal.
    fill.addColour (0.48, top.interpolatedWith (bottom, 0.35f));
    fill.addColour (0.52, bottom.darker (0.25f));
    g.setGradientFill (fill);
    g.fillPath (shape);
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.strokePath (shape, juce::PathStrokeType (0.7f), juce::AffineTransform::translation (-0.4f, -0.5f));
}

void paintLamp (Graphics& g, Kit& kit, const char* part, bool lit, juce::Point<float> centre, float diameter, Colour glow)
{
    // Picks the part by state: "lamp_red" becomes "lamp_red_on" or "lamp_red_off". A diameter of
    // 40 is passed on as 43.6.
    kit.drawPart (g, juce::String (part) + (lit ? "_on" : "_off"), centre, diameter * 1.09f);
    if (lit)
        paintBloom (g, centre, diameter * 1.05f, glow, 0.5f);
}

// Paints a whole head from back to front, so the order of the steps matters: backdrop, cabinet,
// grille, panel, knob sockets, then lamps and captions. Along the way it records where the view's
// moving parts belong. The lamp states must change nothing but the lamps, because the lit pictures
// are cut from full renders and laid over the dark one.
void paintHead (Graphics& g, Kit& kit, const HeadStyle& style, Lamps lamps, const juce::Image& tolexGrain, const juce::Image& panelGrain)
{
    paintBackdrop (g);

    // Cabinet in tolex with piping along its face.
    paintPlate (g, head, 18.0f, style.tolex, &tolexGrain, style.is7170 ? 0.3f : 0.3f);
    g.setColour (style.piping.withAlpha (0.9f));
    g.drawRoundedRectangle (head.reduced (9.0f), 11.0f, 1.6f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    // A dark line shifted slightly down and right makes the piping look raised.
    g.drawRoundedRectangle (head.reduced (9.0f).translated (0.6f, 0.9f), 11.0f, 0.8f);
    for (auto x : { 90.0f, 902.0f })   // rubber feet
    {
        // The feet overlap the cabinet by 2 units and reach y 491, crossing the floor line so the
        // head appears to stand on it.
        g.setColour (Colour (0xff050505));
        g.fillRoundedRectangle (Area (x - 30.0f, head.getBottom() - 2.0f, 60.0f, 9.0f), 3.0f);
    }

    // The 777 trades grille height for panel height, 208 against 148, which makes room for the
    // section captions above its knobs.
    const auto grille = style.is7170 ? Area (48.0f, 64.0f, 896.0f, 216.0f) : Area (48.0f, 64.0f, 896.0f, 148.0f);
    const auto panel = style.is7170 ? Area (48.0f, 296.0f, 896.0f, 148.0f) : Area (48.0f, 224.0f, 896.0f, 208.0f);

    if (style.is7170)
    {
        paintGrilleCloth (g, grille, Colour (0xff1d1e22), Colour (0xffaeb1b8), 7170);
        const auto badge = Area (328.0f, 104.0f, 336.0f, 136.0f);
        paintLogo (g, "7170", badge, kit.black (118.0f), Colour (0xffff8a4a), Colour (0xffb0160a));
        printText (g, "GRAVLOK", { 48.0f, 74.0f, 896.0f, 22.0f }, kit.bold (15.0f).withExtraKerningFactor (0.6f), Colour (0xffb9bcc2), juce::Justification::centred, 0.6f);
        // The escapes are the two UTF-8 bytes of a middle dot. They have to go through fromUTF8,
        // since a plain char literal given to juce::String is expected to be ASCII.
        printText (g, juce::String::fromUTF8 ("HIGH GAIN  \xc2\xb7  TWO STAGE"), { 48.0f, 244.0f, 896.0f, 20.0f }, kit.bold (11.0f).withExtraKerningFactor (0.4f), Colour (0xffff5a36), juce::Justification::centred, 0.6f);
    }
    else
    {
        paintGrilleCloth (g, grille, Colour (0xffb9a27a), Colour (0xfff3e2b8), 777);
        const auto badge = Area (396.0f, 90.0f, 200.0f, 100.0f);
        paintLogo (g, "777", badge, kit.black (92.0f), Colour (0xfff6dc9a), Colour (0xff8e5d1c));
        printText (g, "GRAVLOK", { 48.0f, 70.0f, 896.0f, 20.0f }, kit.bold (13.0f).withExtraKerningFactor (0.6f), Colour (0xff3a2718), juce::Justification::centred, 0.0f);
    }

    // Control panel: brushed dark aluminium for the 7170, cream enamel for the 777.
    dropShadow (g, [&] { juce::Path p; p.addRoundedRectangle (panel, 6.0f); return p; }(), 6.0f, { 1, 2 }, 0.7f);
    paintPlate (g, panel, 6.0f, style.panel, &panelGrain, style.is7170 ? 0.22f : 0.28f);
    // Each screw moves 12 units inwards from its corner on both axes: the 7170 panel's top left,
    // 48 by 296, gives 60 by 308. Only the left corners have x below 100.
    for (auto corner : { panel.getTopLeft(), panel.getTopRight(), panel.getBottomLeft(), panel.getBottomRight() })
        paintScrew (g, corner + juce::Point<float> (corner.x < 100.0f ? 12.0f : -12.0f, corner.y < panel.getCentreY() ? 12.0f : -12.0f), 4.5f, 0.6f);

    const auto labels = style.is7170 ? A::knobLabels7170 : A::knobLabels777;
    const auto picture = kit.currentPicture;
    // Both heads have nine knobs. The index selects position and label and also forms the recorded
    // name, knob0 to knob8, so the three must stay in the same order.
    for (int i = 0; i < 9; ++i)
    {
        const auto knob = style.is7170 ? A::knob7170 (i) : A::knob777 (i);
        const auto centre = centreOf (knob);
        // Only the socket is painted here; the caps are separate pictures returned by ampPictures.
        paintKnobSocket (g, centre, capRadius, style.panel, style.ticks, 11);
        kit.recordSocket (picture, ("knob" + juce::String (i)).toRawUTF8(), centre);
        printText (g, labels[(size_t) i], Area (88.0f, 14.0f).withCentre ({ centre.x, (float) knob.y - 20.0f }),
                   kit.bold (10.5f).withExtraKerningFactor (0.08f), style.ink, juce::Justification::centred, style.is7170 ? 0.6f : 0.0f);
    }

    if (style.is7170)
    {
        g.setColour (style.accent);
        g.fillRect (Area (60.0f, 304.0f, 872.0f, 1.6f));
        printText (g, "GRAVLOK", { 64.0f, 350.0f, 128.0f, 24.0f }, kit.black (22.0f), style.ink, juce::Justification::centredLeft, 0.6f);
        printText (g, "7170 HEAD", { 64.0f, 374.0f, 128.0f, 14.0f }, kit.bold (10.0f).withExtraKerningFactor (0.3f), style.accent, juce::Justification::centredLeft, 0.6f);

        const auto light = A::statusLight7170;
        // The two lamps sit 36 units in from either end of the status rectangle and share one
        // height.
        const juce::Point<float> power { (float) light.x + 36.0f, (float) light.y + 44.0f };
        const juce::Point<float> active { (float) light.right() - 36.0f, (float) light.y + 44.0f };
        paintLamp (g, kit, "lamp_red", lamps.power, power, 40.0f, Colour (0xffff3018));
        paintLamp (g, kit, "lamp_amber", lamps.active, active, 40.0f, Colour (0xffffa020));
        printText (g, "POWER", Area (72.0f, 14.0f).withCentre (power.translated (0.0f, 36.0f)), kit.bold (10.0f), style.ink, juce::Justification::centred, 0.6f);
        printText (g, "AMP ON", Area (72.0f, 14.0f).withCentre (active.translated (0.0f, 36.0f)), kit.bold (10.0f), style.ink, juce::Justification::centred, 0.6f);
        // Recorded at the centre of the whole rectangle, between the lamps, which is also where
        // ampPictures centres its crops.
        kit.recordSocket (picture, "statusLight", centreOf (light));
    }
    else
    {
        // Section captions with rules over their knobs.
        const struct { const char* text; int first, last; } sections[] { { "CHANNEL", 0, 1 }, { "TONE", 2, 4 }, { "POWER", 5, 6 }, { "VOICING", 7, 8 } };
        // first and last are inclusive knob indices; together the sections cover 0 to 8 without a
        // gap.
        for (const auto& section : sections)
        {
            const auto left = (float) A::knobX777[(size_t) section.first] - 4.0f;
            // The stored x is a knob's left edge, so the last knob's width is added before the
            // margin of 4.
            const auto right = (float) A::knobX777[(size_t) section.last] + (float) A::knobSize + 4.0f;
            const Area caption (left, 262.0f, right - left, 14.0f);
            g.setColour (style.accent.withAlpha (0.9f));
            g.fillRect (caption.withTrimmedTop (6.0f).withHeight (1.2f));
            // The extra 14 leaves 7 units of clear space on each side of the text.
            const auto textWidth = kit.bold (10.0f).withExtraKerningFactor (0.3f).getStringWidthFloat (section.text) + 14.0f;
            g.setColour (style.panel);
            // A patch in the panel colour interrupts the rule, so the caption does not have a line
            // running through it.
            g.fillRect (caption.withSizeKeepingCentre (textWidth, 14.0f));
            printText (g, section.text, caption, kit.bold (10.0f).withExtraKerningFactor (0.3f), style.accent.darker (0.35f), juce::Justification::centred, 0.0f);
        }

        const auto light = A::statusLight777;
        // The lamp sits 12 units above the rectangle's centre to leave room for its label. The
        // socket below is still recorded at the unshifted centre, because the crop uses that point
        // too.
        const auto centre = centreOf (light).translated (0.0f, -12.0f);
        paintLamp (g, kit, "lamp_ruby", lamps.active, centre, 66.0f, Colour (0xffff2a14));
        printText (g, "ON", Area (72.0f, 14.0f).withCentre (centre.translated (0.0f, 52.0f)), kit.bold (11.0f).withExtraKerningFactor (0.3f), style.ink, juce::Justification::centred, 0.0f);
        kit.recordSocket (picture, "statusLight", centreOf (light));
    }
}

/** The other channel's badge, shown on the channel button. */
juce::Image badge (Kit& kit, bool is7170)
{
    // Cleared to transparent, so the corners outside the rounded plate stay see-through on the
    // button.
    juce::Image image (juce::Image::ARGB, 120, 60, true);
    Graphics g (image);
    // Corners match the hover wash the view draws over the button (12 on screen, 18 here).
    const Area plate = Area (120.0f, 60.0f).reduced (1.5f);
    juce::Path shape;
    shape.addRoundedRectangle (plate, 17.0f);
    dropShadow (g, shape, 3.0f, { 1, 1 }, 0.6f);
    paintPlate (g, plate, 17.0f, is7170 ? Colour (0xff17181b) : Colour (0xffe4d8bc), nullptr, 0.0f);
    g.setColour (is7170 ? Colour (0xffff3b1f) : Colour (0xffb8862e));
    // Insetting the line by 4.5 and cutting the radius from 17 to 12.5 keeps both corners
    // concentric.
    g.drawRoundedRectangle (plate.reduced (4.5f), 12.5f, 1.5f);
    if (is7170)
        paintLogo (g, "7170", plate.reduced (10.0f, 8.0f), kit.black (34.0f), Colour (0xffff8a4a), Colour (0xffb0160a));
    else
        paintLogo (g, "777", plate.reduced (10.0f, 8.0f), kit.black (36.0f), Colour (0xfff6dc9a), Colour (0xff8e5d1c));
    return image;
}
} // namespace

// Renders each head dark for its background, then again with lamps lit, and cuts the lit pictures
// out of those renders. The glow therefore already includes the panel around the lamps and lines
// up when laid over the background.
std::vector<Picture> ampPictures (Kit& kit)
{
    // The grains are made once and shared by the renders, so a crop carries the same texture as
    // the background beneath it.
    const auto tolexGrain = noiseTexture (1984, 1152, 11, 0.55f, 0.35f, 6.0f);
    const auto panelGrain = brushedTexture (1984, 1152, 12, 0.45f);
    const auto creamGrain = noiseTexture (1984, 1152, 13, 0.3f, 0.12f, 24.0f);

    // Only the dark renders ask for recording; the lit ones serve merely as sources for crops.
    const auto render = [&] (const HeadStyle& style, const char* picture, Lamps lamps, bool record) {
        return kit.render (picture, record, [&] (Graphics& g) {
            paintHead (g, kit, style, lamps, tolexGrain, style.is7170 ? panelGrain : creamGrain);
        });
    };

    const auto dark7170 = render (head7170, "GRA_AMP_6505_BG.png", {}, true);
    const auto all7170 = render (head7170, "", { true, true }, false);
    // The 7170 shows its lamps separately, so it needs a second lit state with power alone.
    const auto power7170 = render (head7170, "", { true, false }, false);
    const auto dark777 = render (head777, "GRA_AMP_KLEAN_BG.png", {}, true);
    const auto lit777 = render (head777, "", { true, true }, false);

    // Must be the same centres that paintHead records as "statusLight", or the lit pictures would
    // sit off their lamps.
    const auto light7170 = centreOf (A::statusLight7170);
    const auto light777 = centreOf (A::statusLight777);
    // File names and head names differ: the KLEAN pictures belong to the 777. Each badge shows the
    // head it is named after in the call, true for the 7170.
    return {
        { "GRA_AMP_6505_BG.png", dark7170 },
        { "GRA_6505_ALL_ON.png", cropAt (all7170, light7170, 288, 224) },
        { "GRA_6505_POWER_ON.png", cropAt (power7170, light7170, 288, 224) },
        { "GRA_AMP_KLEAN_BG.png", dark777 },
        { "GRA_AMP_KLEAN_LED.png", cropAt (lit777, light777, 256, 320) },
        { "GRA_AMP_6505_KNOB.png", kit.part ("knob_7170") },
        { "GRA_AMP_KLEAN_KNOB.png", kit.part ("knob_777") },
        { "GRA_7170_ICON.png", badge (kit, true) },
        { "GRA_KLEAN_ICON.png", badge (kit, false) },
    };
}
} // namespace art
