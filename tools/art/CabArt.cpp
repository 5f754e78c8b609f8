// The cabinet room: the equaliser card with its fader slots, the console with the lit EQ and UNMUD
// buttons, the two cabinet panels and the centre column; the fader thumbs.
#include "ArtKit.h"

namespace art
{
namespace
{
namespace C = ViewLayout::Cab;

const Colour cardFace { 0xff1e2024 };
const Colour consoleFace { 0xff26282d };
const Colour ink { 0xffdfe2e6 };
const Colour dimInk { 0xff8a8f96 };
const Colour eqGreen { 0xff46e07a };
const Colour unmudPink { 0xffff5aa8 };

// Which buttons glow. The defaults, both off, describe the base picture.
struct CabState
{
    bool eqLit = false, unmudLit = false;
};

// Looks a control up by name in the shared layout table, so artwork placed through it follows when
// the control moves there. Names built at run time, such as "cab1Level", must match that table.
ViewLayout::Bounds bounds (const char* control) { return ViewLayout::find (C::controls, control); }
juce::Point<float> at (const char* control) { return centreOf (bounds (control)); }

// The shadow goes first because the plate has to cover its middle, and the screws last because
// they sit on the plate.
void paintPanel (Graphics& g, Area area, float corner, Colour face, const juce::Image& brushed)
{
    juce::Path shape;
    shape.addRoundedRectangle (area, corner);
    dropShadow (g, shape, 12.0f, { 2, 6 }, 0.85f);
    paintPlate (g, area, corner, face, &brushed, 0.2f);
    // Each screw moves 10 units inwards both ways, with the sign chosen by the side of the centre
    // its corner lies on: a bottom right corner at (976, 376) puts the screw at (966, 366). Inside
    // the loop, corner is this point and hides the radius parameter.
    for (auto corner : { area.getTopLeft(), area.getTopRight(), area.getBottomLeft(), area.getBottomRight() })
        paintScrew (g, corner + juce::Point<float> (corner.x < area.getCentreX() ? 10.0f : -10.0f,
                                                    corner.y < area.getCentreY() ? 10.0f : -10.0f), 4.0f, 0.7f);
}

// Slots, ticks and dB labels all derive from the same column centres and thumb limits, so the
// printed scale stays in line with the thumb's travel.
void paintEqCard (Graphics& g, Kit& kit, const juce::Image& brushed)
{
    const auto card = toArea (bounds ("eqCard"));
    paintPanel (g, card, 12.0f, cardFace, brushed);
    kit.recordSocket (kit.currentPicture, "eqCard", card.getCentre());

    // Layout columns and thumb limits are relative to the card; adding the card's origin turns
    // them into view coordinates.
    const auto columnX = [&] (int column) { return card.getX() + (float) C::eqColumnCentre (column); };
    const auto highest = card.getY() + (float) C::eqThumbHighest;
    const auto lowest = card.getY() + (float) C::eqThumbLowest;
    // Columns 0 to 9 lie on the equaliser's side and column 10 on the UNMUD side, so the line
    // falls halfway between 9 and 10.
    const auto divider = (columnX (9) + columnX (10)) * 0.5f;

    printText (g, "CABINET EQ", { columnX (0) - 40.0f, card.getY() + 14.0f, 240.0f, 16.0f }, kit.bold (12.0f).withExtraKerningFactor (0.35f), ink, juce::Justification::centredLeft, 0.6f);
    printText (g, "UNMUD", { divider, card.getY() + 14.0f, card.getRight() - divider, 16.0f }, kit.bold (12.0f).withExtraKerningFactor (0.35f), unmudPink, juce::Justification::centred, 0.6f);
    g.setColour (eqGreen.withAlpha (0.8f));
    g.fillRect (Area (columnX (0) - 40.0f, card.getY() + 33.0f, 150.0f, 1.5f));
    g.setColour (unmudPink.withAlpha (0.8f));
    g.fillRect (Area (columnX (10) - 40.0f, card.getY() + 33.0f, 80.0f, 1.5f));

    // The engraved divider between the equaliser and UNMUD.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (Area (divider - 1.0f, card.getY() + 44.0f, 1.2f, card.getHeight() - 60.0f));
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    // The light line starts where the dark one ends, 0.2 right of the divider position; side by
    // side they look like a groove. Both stop 16 units above the card's bottom.
    g.fillRect (Area (divider + 0.2f, card.getY() + 44.0f, 1.0f, card.getHeight() - 60.0f));

    // Fader slots with their scales: nine ticks over the travel, the middle one longer.
    for (int column = 0; column < (int) C::eqColumnFactors.size(); ++column)
    {
        const auto x = columnX (column);
        for (int tick = 0; tick <= 8; ++tick)
        {
            // Tick 0 sits at the top of the travel, 4 in the middle and 8 at the bottom. Against
            // the +12 to -12 labels, one step is 24 / 8 = 3 dB.
            const auto y = highest + (lowest - highest) * (float) tick / 8.0f;
            const auto length = tick == 4 ? 9.0f : (tick % 2 == 0 ? 6.0f : 4.0f);
            g.setColour (dimInk.withAlpha (tick == 4 ? 0.9f : 0.6f));
            // Ticks start 12 units from the column centre and grow outwards, so longer ones never
            // run into the slot. Subtracting the length here keeps the left ticks' inner ends
            // aligned.
            g.fillRect (Area (x - 12.0f - length, y - 0.5f, length, 1.0f));
            g.fillRect (Area (x + 12.0f, y - 0.5f, length, 1.0f));
        }
        // The slot is 16 longer than the travel, 8 at each end, so it still shows past the thumb's
        // centre at either limit.
        paintRecess (g, Area (6.0f, lowest - highest + 16.0f).withCentre ({ x, (highest + lowest) * 0.5f }), 3.0f, Colour (0xff060607));
        // The temporary string lives until the call returns, and recordSocket has taken its copy
        // by then.
        kit.recordSocket (kit.currentPicture, ("eqSlot" + juce::String (column)).toRawUTF8(), { x, (highest + lowest) * 0.5f });
    }
    // Bell bands cut or boost by 12 dB.
    const auto scaleX = (columnX (0) + columnX (1)) * 0.5f;
    for (auto [text, y] : { std::pair { "+12", highest }, { "0", (highest + lowest) * 0.5f }, { "-12", lowest } })
        printText (g, text, Area (30.0f, 12.0f).withCentre ({ scaleX, y }), kit.bold (10.0f), dimInk, juce::Justification::centred, 0.5f);
}

/** A lit push button: a frosted cap whose legend and light bar glow when on. */
void paintButton (Graphics& g, Kit& kit, const char* control, const char* legend, Colour colour, bool lit)
{
    const auto centre = at (control);
    const auto cap = Area (88.0f, 56.0f).withCentre (centre);
    paintRecess (g, cap.expanded (5.0f), 10.0f, Colour (0xff08090a));
    juce::Path shape;
    shape.addRoundedRectangle (cap, 7.0f);
    dropShadow (g, shape, 4.0f, { 1, 2 }, 0.8f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff3a3d43), cap.getX(), cap.getY(), Colour (0xff1c1e22), cap.getRight(), cap.getBottom(), false));
    g.fillPath (shape);
    if (lit)
    {
        // The radius runs from the centre to the cap's corner, about 52 units, so the tint falls
        // from 0.35 in the middle to 0.08 at the corners.
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.35f), cap.getCentreX(), cap.getCentreY(),
                                                 colour.withAlpha (0.08f), cap.getRight(), cap.getBottom(), true));
        g.fillPath (shape);
    }
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.drawRoundedRectangle (cap.reduced (0.7f), 6.5f, 1.0f);

    const auto bar = Area (44.0f, 4.0f).withCentre (cap.getCentre().translated (0.0f, 15.0f));
    g.setColour (lit ? colour.brighter (0.4f) : colour.darker (0.9f).withAlpha (0.9f));
    g.fillRoundedRectangle (bar, 2.0f);
    // The legend's box spans 6 to 36 units below the cap's top and the bar 41 to 45, which leaves
    // 5 units between them.
    const auto text = cap.withHeight (30.0f).translated (0.0f, 6.0f);
    if (lit)
    {
        paintBloom (g, bar.getCentre(), 40.0f, colour, 0.35f);
        g.setColour (colour.withAlpha (0.6f));
        g.setFont (kit.bold (15.0f).withExtraKerningFactor (0.15f));
        // Four faint copies, shifted 0.8 each way, form a halo. They have to be drawn before the
        // sharp legend, which then stays readable on top.
        for (auto offset : { juce::Point<float> (-0.8f, 0.0f), { 0.8f, 0.0f }, { 0.0f, -0.8f }, { 0.0f, 0.8f } })
            g.drawText (legend, text.translated (offset.x, offset.y), juce::Justification::centred, false);
    }
    // A lit legend gets no emboss, as the dark offset copy would dull the glow.
    printText (g, legend, text, kit.bold (15.0f).withExtraKerningFactor (0.15f), lit ? colour.brighter (0.7f) : dimInk,
               juce::Justification::centred, lit ? 0.0f : 0.5f);
    kit.recordSocket (kit.currentPicture, control, centre);
}

// Both cabinets share this code; cab is 1 or 2 and picks the layout names through the prefix.
void paintCabinetControls (Graphics& g, Kit& kit, int cab)
{
    const auto prefix = "cab" + juce::String (cab);
    const auto selector = toArea (bounds ((prefix + "Selector").toRawUTF8()));

    paintRecess (g, selector.expanded (3.0f), 11.0f, Colour (0xff0a0b0d));
    kit.recordSocket (kit.currentPicture, (prefix + "Selector").toRawUTF8(), selector.getCentre());
    for (auto knob : { "Level", "Delay" })
    {
        const auto name = prefix + knob;
        const auto b = bounds (name.toRawUTF8());
        // The cap radius is 0.43 of the control's width. The longest ticks reach 1.46 cap radii,
        // about 0.63 of the width from the centre, so the scale extends beyond the control's
        // bounds. Eleven ticks give it a marked middle.
        paintKnobSocket (g, centreOf (b), (float) b.width * 0.43f, consoleFace, dimInk, 11);
        kit.recordSocket (kit.currentPicture, name.toRawUTF8(), centreOf (b));
    }
    for (auto button : { "Power", "Phase" })
    {
        const auto name = prefix + button;
        const auto b = toArea (bounds (name.toRawUTF8()));
        paintRecess (g, b.expanded (3.0f), 14.0f, Colour (0xff0a0b0d));
        kit.recordSocket (kit.currentPicture, name.toRawUTF8(), b.getCentre());
    }
    // The box is 48 units narrower than the selector, so the centred title sits 24 units left of
    // the selector's middle.
    printText (g, "CAB " + juce::String (cab), { selector.getX(), 538.0f, selector.getWidth() - 48.0f, 16.0f },
               kit.bold (11.0f).withExtraKerningFactor (0.4f), dimInk, juce::Justification::centred, 0.6f);
}

void paintCentreColumn (Graphics& g, Kit& kit, const juce::Image& brushed)
{
    // An inset plate under the blend and room sliders and their read-outs.
    const auto rando = toArea (bounds ("randoButton"));
    const auto blend = toArea (bounds ("blendSlider"));
    // Width follows the blend slider with 6 units either side, but top and height are fixed: 442
    // to 560, inside the lower panel that ends at 566.
    paintPlate (g, Area (blend.getX() - 6.0f, 442.0f, blend.getWidth() + 12.0f, 118.0f), 8.0f, cardFace, &brushed, 0.2f);
    paintRecess (g, rando.expanded (3.0f), 14.0f, Colour (0xff0a0b0d));
    kit.recordSocket (kit.currentPicture, "randoButton", rando.getCentre());
    // No socket is painted for the sliders here; their centres are still recorded.
    for (auto slider : { "blendSlider", "roomSlider" })
        kit.recordSocket (kit.currentPicture, slider, at (slider));
}

// Works from back to front: each panel has to be down before the controls on it. The state affects
// only the two buttons, so pictures with different states match elsewhere.
void paintCabView (Graphics& g, Kit& kit, const CabState& state, const juce::Image& fabric, const juce::Image& brushed)
{
    paintBackdrop (g, Colour (0xff121316), fabric, 0.45f, { 200.0f, -80.0f });

    // Console behind the two lit buttons.
    const Area console (16.0f, 296.0f, 960.0f, 80.0f);
    paintPanel (g, console, 10.0f, consoleFace, brushed);
    printText (g, "GRAVLOK", { 48.0f, 316.0f, 260.0f, 40.0f }, kit.black (30.0f), ink.withAlpha (0.85f), juce::Justification::centredLeft, 0.6f);
    printText (g, "CABINET ROOM", { 690.0f, 322.0f, 260.0f, 28.0f }, kit.bold (12.0f).withExtraKerningFactor (0.45f), dimInk,
               juce::Justification::centredRight, 0.6f);

    paintEqCard (g, kit, brushed);
    paintButton (g, kit, "eqHotspot", "EQ", eqGreen, state.eqLit);
    paintButton (g, kit, "unmudHotspot", "UNMUD", unmudPink, state.unmudLit);

    paintPanel (g, { 16.0f, 382.0f, 960.0f, 184.0f }, 10.0f, consoleFace, brushed);
    paintCabinetControls (g, kit, 1);
    paintCabinetControls (g, kit, 2);
    paintCentreColumn (g, kit, brushed);
}
} // namespace

std::vector<Picture> cabPictures (Kit& kit)
{
    // Fixed seeds give the same textures on each run. They are made once and shared by both
    // renders, which keeps the surface around a lit button identical to the base. At 1984 x 1152
    // they cover the view pixel for pixel.
    const auto fabric = noiseTexture (1984, 1152, 41, 0.6f, 0.3f, 8.0f);
    const auto brushed = brushedTexture (1984, 1152, 42, 0.35f);

    const auto render = [&] (CabState state, bool record) {
        return kit.render ("CAB_BG.png", record, [&] (Graphics& g) { paintCabView (g, kit, state, fabric, brushed); });
    };

    const auto base = render ({}, true);
    // One render with both buttons lit serves both cut-outs. It is not recorded, because the base
    // pass has already noted the same sockets. Each cut-out covers 168 / 1.5 = 112 by 96 design
    // units, enough for the 98 x 66 recess around the cap.
    const auto lit = render ({ true, true }, false);
    // The lit buttons are drawn at one and a half times their on-screen size.
    return {
        { "CAB_BG.png", base },
        { "CAB_EQLED_ON.png", cropAt (lit, at ("eqHotspot"), 168, 144, 1.5f) },
        { "CAB_BRASKLED_ON.png", cropAt (lit, at ("unmudHotspot"), 168, 144, 1.5f) },
        { "CAB_SLIDER_WHITE.png", kit.part ("thumb_white") },
        { "CAB_SLIDER_GREEN.png", kit.part ("thumb_green") },
        { "CAB_SLIDER_PINK.png", kit.part ("thumb_pink") },
        { "CAB_SLIDER_BLUE.png", kit.part ("thumb_blue") },
        { "CAB_SLIDER_OFF.png", kit.part ("thumb_off") },
    };
}
} // namespace art
