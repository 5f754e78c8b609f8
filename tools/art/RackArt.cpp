// The rack: one chassis holding the TIME delay (black, teal), the FLOOD reverb (navy, violet) and the
// CIRCLE chorus (plum, pink), with their knob caps, lit switches and lights.
#include "ArtKit.h"

namespace art
{
namespace
{
namespace R = ViewLayout::Rack;

// The cap's radius, 86 percent of half the rack's knob size. It sets both the socket and how far
// below it the label is printed.
constexpr float capRadius = 0.86f * (float) R::knobSize * 0.5f;

// What sets one unit apart. Position and size need just a top edge, because the units share their
// left edge, width and height. The constants below fill the fields by position.
struct UnitStyle
{
    const char* name;
    const char* kind;
    float top;
    // The accent colours the rule and the kind line, and is also the glow of the power LED.
    Colour face, ink, accent;
    const char* led;
};

// The tops are 160 apart and a unit is 144 high, which leaves gaps of 16: TIME ends at 204 and
// FLOOD begins at 220. CIRCLE ends at 524, 8 above the lower blanking panel.
const UnitStyle time { "TIME", "STEREO DELAY", 60.0f, Colour (0xff1b1c20), Colour (0xffe6e8ea), Colour (0xff22c8bc), "led_teal" };
const UnitStyle flood { "FLOOD", "REVERB", 220.0f, Colour (0xff1a2142), Colour (0xffe4e6f2), Colour (0xffa385ff), "led_violet" };
const UnitStyle circle { "CIRCLE", "CHORUS", 380.0f, Colour (0xff2a1c28), Colour (0xfff0e4ec), Colour (0xffff5aa2), "led_pink" };
// Shared by the three units. Raising it past 160 would make them overlap unless their tops are
// moved too.
constexpr float unitHeight = 144.0f;

/** What a render shows. */
struct RackState
{
    // rackPictures fills these flags by position, so the order counts: three power switches, then
    // sync, vibrato, stereo and post. Note that stereo starts out true, so its changed position is
    // false.
    bool delayOn = false, reverbOn = false, chorusOn = false;
    bool sync = false, vibrato = false, stereo = true, post = false;
};

juce::Point<float> at (const char* control) { return centreOf (ViewLayout::find (R::controls, control)); }

// Fills the whole view first, then adds rails and panels. The units are painted over this later
// and cover the space from 24 to 968 between the rails.
void paintFrame (Graphics& g, const juce::Image& grain)
{
    const Area view ((float) ViewLayout::viewWidth, (float) ViewLayout::viewHeight);
    g.setColour (Colour (0xff0d0d0f));
    g.fillRect (view);
    // Rails with their square mounting holes.
    for (auto x : { 0.0f, 968.0f })
    {
        const Area rail (x, 0.0f, 24.0f, view.getHeight());
        paintPlate (g, rail, 0.0f, Colour (0xff5c5f64), &grain, 0.25f);
        // Holes are centred every 16 units from y = 10 down to the end of the view.
        for (float y = 10.0f; y < view.getHeight(); y += 16.0f)
            paintRecess (g, Area (7.0f, 7.0f).withCentre ({ rail.getCentreX(), y }), 1.0f, Colour (0xff050506));
    }
    // Vented blanking panels above and below the units.
    for (const auto panel : { Area (24.0f, 6.0f, 944.0f, 46.0f), Area (24.0f, 532.0f, 944.0f, 40.0f) })
    {
        paintPlate (g, panel, 3.0f, Colour (0xff26282c), &grain, 0.3f);
        // The vents keep 120 units clear at both ends for the screws. They run from x = 144 to 846
        // in steps of 18, and their height follows the panel: 24 in the upper one, 18 in the
        // lower.
        for (float x = panel.getX() + 120.0f; x < panel.getRight() - 120.0f; x += 18.0f)
            paintRecess (g, Area (8.0f, panel.getHeight() - 22.0f).withCentre ({ x, panel.getCentreY() }), 4.0f, Colour (0xff060607));
        for (auto sx : { panel.getX() + 20.0f, panel.getRight() - 20.0f })
            paintScrew (g, { sx, panel.getCentreY() }, 5.0f, 0.4f);
    }
}

// Paints a unit's plate, ears and lettering, but no controls. nameWidth limits the name's box,
// which starts at x = 76: 120 for TIME ends at 196, 220 for CIRCLE at 296.
void paintUnit (Graphics& g, Kit& kit, const UnitStyle& unit, float nameWidth, const juce::Image& brushed)
{
    const Area face (24.0f, unit.top, 944.0f, unitHeight);
    juce::Path shape;
    shape.addRoundedRectangle (face, 4.0f);
    dropShadow (g, shape, 10.0f, { 0, 5 }, 0.9f);
    paintPlate (g, face, 4.0f, unit.face, &brushed, 0.22f);
    // Ears with their screws, a shade apart from the face.
    for (auto x : { face.getX() + 20.0f, face.getRight() - 20.0f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // The dividing line lies 20 units inward from the screws, so x is compared with 500 to
        // tell left from right. It lands at 64 and 928, the same two points between which the
        // accent rule runs.
        g.fillRect (Area (1.0f, unitHeight - 16.0f).withCentre ({ x < 500.0f ? x + 20.0f : x - 20.0f, face.getCentreY() }));
        for (auto y : { face.getY() + 26.0f, face.getBottom() - 26.0f })
            paintScrew (g, { x, y }, 6.0f, x < 500.0f ? 0.5f : 2.2f);
    }
    // Accent rule and the unit's name.
    g.setColour (unit.accent);
    g.fillRect (Area (64.0f, face.getY() + 8.0f, 864.0f, 1.5f));
    // The other two lines of text are placed from this box. For TIME the name takes 104 to 144,
    // the kind follows from 144 to 158, and the small GRAVLOK line sits above, from 82 to 96.
    const Area name (76.0f, face.getY() + 44.0f, nameWidth, 40.0f);
    printText (g, unit.name, name, kit.black (36.0f), unit.ink, juce::Justification::centredLeft, 0.6f);
    printText (g, unit.kind, name.withY (name.getBottom()).withHeight (14.0f), kit.bold (10.0f).withExtraKerningFactor (0.35f),
               unit.accent, juce::Justification::centredLeft, 0.6f);
    printText (g, "GRAVLOK", name.withY (face.getY() + 22.0f).withHeight (14.0f), kit.bold (10.0f).withExtraKerningFactor (0.5f),
               unit.ink.withAlpha (0.6f), juce::Justification::centredLeft, 0.6f);
}

// Leaves the socket empty, as the caps are handed over as separate pictures by rackPictures. The
// socket takes the unit's own face colour so that it blends with the plate.
void paintKnob (Graphics& g, Kit& kit, const UnitStyle& unit, const char* control, const char* label)
{
    const auto centre = at (control);
    paintKnobSocket (g, centre, capRadius, unit.face, unit.ink, 0);
    kit.recordSocket (kit.currentPicture, control, centre);
    printText (g, label, Area (80.0f, 12.0f).withCentre (centre.translated (0.0f, capRadius + 10.0f)),
               kit.bold (10.0f).withExtraKerningFactor (0.1f), unit.ink, juce::Justification::centred, 0.6f);
}

// Takes a point instead of a control's name and records no socket, because here the LED is one
// piece of a larger control and sits off its centre. The callers record the control itself.
void paintLed (Graphics& g, Kit& kit, const char* led, juce::Point<float> centre, bool lit, float diameter, Colour glow)
{
    kit.drawPart (g, juce::String (led) + (lit ? "_on" : "_off"), centre, diameter);
    if (lit)
        paintBloom (g, centre, diameter * 1.5f, glow, 0.55f);
}

/** A light in its box with its name under it. */
void paintLight (Graphics& g, Kit& kit, const UnitStyle& unit, const char* control, const char* led, Colour glow, const char* label, bool lit)
{
    const auto centre = at (control);
    paintLed (g, kit, led, centre.translated (0.0f, -6.0f), lit, 18.0f, glow);
    // Records the centre of the box, not of the LED 6 units above it. rackPictures cuts its crop
    // around the same point, so light and label keep their places within the overlay.
    kit.recordSocket (kit.currentPicture, control, centre);
    printText (g, label, Area (64.0f, 12.0f).withCentre (centre.translated (0.0f, 22.0f)), kit.bold (10.0f), unit.ink, juce::Justification::centred, 0.6f);
}

/** A lever switch in its box, with its two positions named above and below. */
void paintToggle (Graphics& g, Kit& kit, const UnitStyle& unit, const char* control, bool up, const char* upText, const char* downText)
{
    const auto centre = at (control);
    // The first text belongs to the raised lever and the second to the lowered one. Swapping the
    // texts without inverting the flag would make the lever point at the wrong name.
    kit.drawPart (g, up ? "toggle_up" : "toggle_down", centre, 40.0f);
    kit.recordSocket (kit.currentPicture, control, centre);
    printText (g, upText, Area (64.0f, 12.0f).withCentre (centre.translated (0.0f, -34.0f)), kit.bold (10.0f), unit.ink, juce::Justification::centred, 0.6f);
    printText (g, downText, Area (64.0f, 12.0f).withCentre (centre.translated (0.0f, 34.0f)), kit.bold (10.0f), unit.ink, juce::Justification::centred, 0.6f);
}

/** Power: a status LED over a lever switch. */
void paintPower (Graphics& g, Kit& kit, const UnitStyle& unit, const char* control, bool on)
{
    // LED, lever and label are spread around the control's centre, at 28 above, 8 below and 48
    // below, so that one crop around that point holds the changed LED and lever together.
    const auto centre = at (control);
    paintLed (g, kit, unit.led, centre.translated (0.0f, -28.0f), on, 14.0f, unit.accent);
    kit.drawPart (g, on ? "toggle_up" : "toggle_down", centre.translated (0.0f, 8.0f), 38.0f);
    kit.recordSocket (kit.currentPicture, control, centre);
    printText (g, "POWER", Area (64.0f, 12.0f).withCentre (centre.translated (0.0f, 48.0f)), kit.bold (10.0f), unit.ink, juce::Justification::centred, 0.6f);
}

// Paints the full rack for one state. A unit's plate is opaque enamel across its whole face, so
// paintUnit has to run before the controls of that unit.
void paintRack (Graphics& g, Kit& kit, const RackState& state, const juce::Image& grain, const juce::Image& brushed)
{
    paintFrame (g, grain);

    paintUnit (g, kit, time, 120.0f, brushed);
    paintKnob (g, kit, time, "delayTime", "TIME");
    paintKnob (g, kit, time, "delayFeedback", "FEEDBACK");
    paintKnob (g, kit, time, "delayModDepth", "MOD");
    paintKnob (g, kit, time, "delayMix", "MIX");
    paintKnob (g, kit, time, "delayLevel", "LEVEL");
    // The sync light is amber with its own glow colour, unlike the teal power LED of the same
    // unit.
    paintLight (g, kit, time, "delaySync", "led_amber", Colour (0xffffa020), "SYNC", state.sync);
    paintToggle (g, kit, time, "delayModMode", state.vibrato, "VIB", "CHO");
    paintToggle (g, kit, time, "delayStereo", state.stereo, "ST", "MS");
    paintPower (g, kit, time, "delayPower", state.delayOn);

    paintUnit (g, kit, flood, 150.0f, brushed);
    paintKnob (g, kit, flood, "reverbPredelay", "PRE-DELAY");
    paintKnob (g, kit, flood, "reverbDecay", "DECAY");
    paintKnob (g, kit, flood, "reverbShimmer", "SHIMMER");
    paintKnob (g, kit, flood, "reverbHighPass", "HIGH PASS");
    paintKnob (g, kit, flood, "reverbLowPass", "LOW PASS");
    paintKnob (g, kit, flood, "reverbMix", "MIX");
    paintPower (g, kit, flood, "reverbPower", state.reverbOn);

    paintUnit (g, kit, circle, 220.0f, brushed);
    paintKnob (g, kit, circle, "chorusRate", "RATE");
    paintKnob (g, kit, circle, "chorusDepth", "DEPTH");
    paintKnob (g, kit, circle, "chorusMix", "MIX");
    paintLight (g, kit, circle, "chorusPrePost", "led_pink", circle.accent, "POST", state.post);
    paintPower (g, kit, circle, "chorusPower", state.chorusOn);
}
} // namespace

// Produces the rack's background, the three knob caps and the overlays from just two renders, one
// at rest and one with each flag changed.
std::vector<Picture> rackPictures (Kit& kit)
{
    // Made once and used by both renders, so the metal's grain in an overlay continues that of the
    // background.
    const auto grain = noiseTexture (1984, 1152, 31, 0.4f, 0.2f, 20.0f);
    const auto brushed = brushedTexture (1984, 1152, 32, 0.4f);

    const auto render = [&] (RackState state, bool record) {
        return kit.render ("GRA_RACK_BG.png", record, [&] (Graphics& g) { paintRack (g, kit, state, grain, brushed); });
    };

    const auto base = render ({}, true);
    // The sixth value is false because stereo is true by default. This render therefore shows the
    // lever on MS, while the other six flags are turned on.
    const auto on = render ({ true, true, true, true, true, false, true }, false);

    // Overlays come from the changed render, except for the CHO picture, which is cut from the
    // base. The modulation switch thus gets a picture for both of its positions, whereas ST exists
    // only as part of the background.
    return {
        { "GRA_RACK_BG.png", base },
        { "GRA_RACK_DLY_KNOB.png", kit.part ("knob_time") },
        { "GRA_RACK_REV_KNOB.png", kit.part ("knob_flood") },
        { "GRA_RACK_CHO_KNOB.png", kit.part ("knob_circle") },
        { "GRA_RACK_DLY_SWITCH_ON.png", cropAt (on, at ("delayPower"), 128, 160) },
        { "GRA_RACK_REV_SWITCH_ON.png", cropAt (on, at ("reverbPower"), 128, 160) },
        { "GRA_RACK_CHO_SWITCH_ON.png", cropAt (on, at ("chorusPower"), 128, 160) },
        { "GRA_RACK_DLY_SWITCH_MS.png", cropAt (on, at ("delayStereo"), 128, 160) },
        { "GRA_RACK_DLY_LED_SYNC_ON.png", cropAt (on, at ("delaySync"), 160, 160) },
        { "GRA_RACK_DLY_ CHO.png", cropAt (base, at ("delayModMode"), 160, 160) },
        { "GRA_RACK_DLY_ VIB.png", cropAt (on, at ("delayModMode"), 160, 160) },
        { "GRA_RACK_CHO_LED_ON.png", cropAt (on, at ("chorusPrePost"), 160, 160) },
    };
}
} // namespace art
