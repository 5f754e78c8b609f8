// The pedal board: the VIRA compressor (blue enamel), the RADID overdrive (mustard) and the ZIZ booster
// (oxblood), patched together, with their knob caps, LEDs, pressed footswitches and the mode switch.
#include "ArtKit.h"

namespace art
{
namespace
{
namespace P = ViewLayout::Pedals;

// The cap fills 86 percent of the knob's square, so a knob size of 100 would give a radius of 43.
// The socket and the label offset both hang on this radius, so changing it moves the lettering as
// well.
constexpr float capRadius = 0.86f * (float) P::knobSize * 0.5f;
// Diameter of a released footswitch. The well, the sunken cap and its shade are fractions of it,
// so they scale together.
constexpr float footswitchSize = 46.0f;

// The fixed looks of one pedal. The constants below fill it by position, so a new or moved field
// means changing all three of them.
struct PedalStyle
{
    const char* name;
    const char* kind;
    // In the views' design space. Control positions come from ViewLayout instead, so moving a body
    // does not carry its knobs along.
    Area body;
    Colour enamel, ink, accent;
    // Stem of a part name: paintLed adds "_on" or "_off", which turns "led_blue" into
    // "led_blue_on".
    const char* led;
    // Colour of the bloom laid over the LED when it is lit; an unlit LED does not use it.
    Colour glow;
};

// The left and right edges of the three bodies (56 and 288, 368 and 624, 688 and 960) appear again
// as the jack plug tips in paintBoardScene. Move or resize a body and those numbers, along with
// the cable ends, have to follow.
const PedalStyle vira { "VIRA", "COMPRESSOR", { 56.0f, 56.0f, 232.0f, 440.0f }, Colour (0xff1d4a80), Colour (0xfff2f4f6), Colour (0xff9cc8f0), "led_blue", Colour (0xff4aa0ff) };
const PedalStyle radid { "RADID", "OVERDRIVE", { 368.0f, 40.0f, 256.0f, 464.0f }, Colour (0xffd2a844), Colour (0xff1c1710), Colour (0xff6a4a12), "led_red", Colour (0xffff3020) };
const PedalStyle ziz { "ZIZ", "BOOSTER", { 688.0f, 40.0f, 272.0f, 464.0f }, Colour (0xff651622), Colour (0xfff0d9a4), Colour (0xffd0a860), "led_amber", Colour (0xffffa020) };

/** What a render shows: which LEDs are lit, which footswitches are held, the overdrive's mode. */
struct BoardState
{
    // pedalPictures sets these flags by position, so their order matters: three LEDs, three held
    // switches, then the mode. The defaults describe the background picture, with the LEDs dark,
    // the switches released and the mode on VINTAGE.
    bool viraOn = false, radidOn = false, zizOn = false;
    bool viraHeld = false, radidHeld = false, zizHeld = false;
    bool modern = false;
};

// Centre of a named control in design space. Drawing, socket records and crops go through this
// same lookup, which keeps an overlay lined up with what was painted.
juce::Point<float> at (const char* control) { return centreOf (ViewLayout::find (P::controls, control)); }

void paintBoard (Graphics& g, const juce::Image& carpet)
{
    const Area view ((float) ViewLayout::viewWidth, (float) ViewLayout::viewHeight);
    paintBackdrop (g, Colour (0xff141416), carpet, 0.4f, { 240.0f, -60.0f });
    // Aluminium rails along the top and bottom of the board.
    for (auto y : { 0.0f, 556.0f })
    {
        const Area rail (0.0f, y, view.getWidth(), 20.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff8e9196), 0.0f, rail.getY(), Colour (0xff3a3c40), 0.0f, rail.getBottom(), false));
        g.fillRect (rail);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // The dark edge lies on the side of the rail that faces the pedals: from 20 to 21.5 under
        // the top rail, from 554.5 to 556 above the bottom one. The test on y merely tells the two
        // rails apart.
        g.fillRect (rail.withY (y < 1.0f ? rail.getBottom() : y - 1.5f).withHeight (1.5f));
    }
}

// Draws a hanging cable as one cubic curve. Both control points sit sag units below their ends,
// and y grows downwards, so the middle drops by three quarters of sag: with both ends at 118 and a
// sag of 46 it reaches 152.5.
void paintCable (Graphics& g, juce::Point<float> from, juce::Point<float> to, float sag)
{
    juce::Path cable;
    cable.startNewSubPath (from);
    cable.cubicTo (from.translated (40.0f, sag), to.translated (-40.0f, sag), to);
    // The cable is an open line, so its stroke is first turned into an outline 7 units wide.
    // Passing the bare curve would describe the area between the curve and its chord instead of
    // the cable's thickness.
    dropShadow (g, [&] { juce::Path p; juce::PathStrokeType (7.0f).createStrokedPath (p, cable); return p; }(), 6.0f, { 3, 6 }, 0.7f);
    g.setColour (Colour (0xff0c0c0d));
    g.strokePath (cable, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // A thin sheen, shifted up and to the left. The shift is about 1.8 units and half the line is
    // 0.8, so it stays within the cable's half width of 3.5.
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.strokePath (cable, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (-0.8f, -1.6f));
}

// The tip is the point where the plug meets the pedal's side, and the boot extends 26 units away
// from it. A tip at 56 pointing right covers 30 to 56; a tip at 288 pointing left covers 288 to
// 314.
void paintJackPlug (Graphics& g, juce::Point<float> tip, bool pointingRight)
{
    const auto boot = Area (26.0f, 11.0f).withCentre (tip.translated (pointingRight ? -13.0f : 13.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient (Colour (0xffcfd2d6), 0.0f, boot.getY(), Colour (0xff44464a), 0.0f, boot.getBottom(), false));
    g.fillRoundedRectangle (boot, 2.5f);
    g.setColour (Colour (0xff1a1a1c));
    // The dark ring sits 4 units in from the cable end whichever way the plug points: 34 to 37 in
    // the first case above, 307 to 310 in the second.
    g.fillRect (boot.withWidth (3.0f).withX (pointingRight ? boot.getX() + 4.0f : boot.getRight() - 7.0f));
}

// Paints the bare enclosure without controls or lettering. The shadow has to come first so that
// the plate covers its inner part, and the coat and frame go on top of the enamel.
void paintPedal (Graphics& g, const PedalStyle& pedal, const juce::Image& speckle)
{
    juce::Path shape;
    shape.addRoundedRectangle (pedal.body, 20.0f);
    dropShadow (g, shape, 18.0f, { 7, 12 }, 0.85f);
    paintPlate (g, pedal.body, 20.0f, pedal.enamel, &speckle, 0.35f);
    // A glossy clear coat catches the light along the top left.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.16f), pedal.body.getX(), pedal.body.getY(),
                                             juce::Colours::transparentWhite, pedal.body.getX() + 160.0f, pedal.body.getY() + 220.0f, false));
    // Filling the whole outline is fine, since the gradient has faded to nothing beyond its end
    // point, 160 right and 220 down from the corner.
    g.fillPath (shape);

    // Printed frame.
    const auto frame = pedal.body.reduced (12.0f);
    g.setColour (pedal.accent.withAlpha (0.8f));
    g.drawRoundedRectangle (frame, 12.0f, 1.2f);
}

// Stacks two lines centred on the body: the name in a box as high as its font size, then the kind
// 2 units below it. For VIRA, with top 316 and size 50, the kind starts at 368.
void paintName (Graphics& g, Kit& kit, const PedalStyle& pedal, float top, float size)
{
    printText (g, pedal.name, { pedal.body.getX(), top, pedal.body.getWidth(), size }, kit.black (size), pedal.ink, juce::Justification::centred, 0.0f);
    printText (g, pedal.kind, { pedal.body.getX(), top + size + 2.0f, pedal.body.getWidth(), 14.0f },
               kit.bold (10.5f).withExtraKerningFactor (0.45f), pedal.accent, juce::Justification::centred, 0.0f);
}

// Paints the socket and its label but no cap. The caps are separate pictures in the list
// pedalPictures returns, so a cap drawn here would stay fixed in the background.
void paintKnob (Graphics& g, Kit& kit, const PedalStyle& pedal, const char* control, const char* label)
{
    const auto centre = at (control);
    paintKnobSocket (g, centre, capRadius, pedal.enamel, pedal.ink, 0);
    kit.recordSocket (kit.currentPicture, control, centre);
    printText (g, label, Area (96.0f, 13.0f).withCentre (centre.translated (0.0f, capRadius + 13.0f)),
               kit.bold (10.5f).withExtraKerningFactor (0.12f), pedal.ink, juce::Justification::centred, 0.0f);
}

void paintFootswitch (Graphics& g, Kit& kit, const char* control, juce::Point<float> centre, bool held)
{
    // Footswitches sit in a shallow well of shadow.
    juce::ColourGradient well (juce::Colours::black.withAlpha (0.55f), centre.x + 2.0f, centre.y + 3.0f,
                               juce::Colours::transparentBlack, centre.x + 2.0f + footswitchSize * 0.62f, centre.y + 3.0f, true);
    g.setGradientFill (well);
    // The ellipse's radius equals the gradient's, 28.52 for a switch of 46, so the shadow reaches
    // full transparency right at the edge and shows no rim. Change 0.62 and 1.24 together.
    g.fillEllipse (Area (footswitchSize * 1.24f, footswitchSize * 1.24f).withCentre (centre.translated (2.0f, 3.0f)));
    if (held)
    {
        // Pushed down: the cap sinks (smaller, shifted away from the light) into its own shade.
        kit.drawPart (g, "footswitch_down", centre.translated (0.6f, 0.9f), footswitchSize * 0.95f);
        juce::ColourGradient shade (juce::Colours::black.withAlpha (0.1f), centre.x - 8.0f, centre.y - 8.0f,
                                    juce::Colours::black.withAlpha (0.45f), centre.x + 10.0f, centre.y + 10.0f, false);
        // The shade goes over the cap just drawn, darkening from the upper left to the lower
        // right. It is smaller than the cap, about 30 against 44 units across.
        g.setGradientFill (shade);
        g.fillEllipse (Area (footswitchSize * 0.66f, footswitchSize * 0.66f).withCentre (centre.translated (0.6f, 0.9f)));
    }
    else
    {
        kit.drawPart (g, "footswitch_up", centre, footswitchSize);
    }
    // The nominal centre is recorded even when the held cap was drawn slightly off it, so the
    // record does not depend on the state.
    kit.recordSocket (kit.currentPicture, control, centre);
}

void paintLed (Graphics& g, Kit& kit, const PedalStyle& pedal, const char* control, bool lit, float diameter)
{
    const auto centre = at (control);
    kit.drawPart (g, juce::String (pedal.led) + (lit ? "_on" : "_off"), centre, diameter);
    // The bloom follows the LED part so that the glow spills over both the lens and the enamel
    // around it.
    if (lit)
        paintBloom (g, centre, diameter * 1.35f, pedal.glow, 0.55f);
    kit.recordSocket (kit.currentPicture, control, centre);
}

// Paints the entire board for one state, from back to front. Overlays are later cut out of such
// full scenes, so anything that differs between states has to depend on the state argument alone,
// or the surroundings of a crop would no longer match the background.
void paintBoardScene (Graphics& g, Kit& kit, const BoardState& state, const juce::Image& carpet, const juce::Image& speckle)
{
    paintBoard (g, carpet);

    // Patch cables run behind the pedals: guitar in, VIRA to RADID, RADID to ZIZ, ZIZ out.
    paintCable (g, { -10.0f, 170.0f }, { 40.0f, 118.0f }, 30.0f);
    paintCable (g, { 300.0f, 118.0f }, { 356.0f, 118.0f }, 46.0f);
    paintCable (g, { 636.0f, 118.0f }, { 676.0f, 118.0f }, 40.0f);
    paintCable (g, { 972.0f, 118.0f }, { 1010.0f, 180.0f }, 30.0f);

    for (const auto* pedal : { &vira, &radid, &ziz })
        paintPedal (g, *pedal, speckle);
    // The plugs come after the cables because their boots hide the cable ends: the cable from VIRA
    // stops at 300, inside the boot that spans 288 to 314.
    paintJackPlug (g, { 56.0f, 118.0f }, true);
    paintJackPlug (g, { 288.0f, 118.0f }, false);
    paintJackPlug (g, { 368.0f, 118.0f }, true);
    paintJackPlug (g, { 624.0f, 118.0f }, false);
    paintJackPlug (g, { 688.0f, 118.0f }, true);
    paintJackPlug (g, { 960.0f, 118.0f }, false);

    // VIRA.
    paintKnob (g, kit, vira, "compCompression", "COMP");
    paintKnob (g, kit, vira, "compOutput", "OUTPUT");
    paintFootswitch (g, kit, "compToggle", at ("compToggle"), state.viraHeld);
    paintName (g, kit, vira, 316.0f, 50.0f);
    paintLed (g, kit, vira, "compLed", state.viraOn, 20.0f);
    printText (g, "ON", Area (40.0f, 12.0f).withCentre (at ("compLed").translated (44.0f, 0.0f)), kit.bold (10.0f), vira.accent, juce::Justification::centred, 0.0f);

    // RADID, with its mode switch between the knobs and the footswitch.
    paintKnob (g, kit, radid, "odDrive", "DRIVE");
    paintKnob (g, kit, radid, "odVolume", "VOLUME");
    paintKnob (g, kit, radid, "odTone", "TONE");
    paintKnob (g, kit, radid, "odBite", "BITE");
    paintLed (g, kit, radid, "odLed", state.radidOn, 20.0f);
    const auto mode = at ("odModeSwitch");
    // The lever's direction agrees with the lettering: up points at VINTAGE, down at MODERN. The
    // label boxes start 32 units right of the switch's centre, which leaves 12 units beside a part
    // 40 across.
    kit.drawPart (g, state.modern ? "mini_down" : "mini_up", mode, 40.0f);
    kit.recordSocket (kit.currentPicture, "odModeSwitch", mode);
    printText (g, "VINTAGE", Area (64.0f, 12.0f).withCentre (mode.translated (64.0f, -11.0f)), kit.bold (10.0f), radid.ink, juce::Justification::centredLeft, 0.0f);
    printText (g, "MODERN", Area (64.0f, 12.0f).withCentre (mode.translated (64.0f, 11.0f)), kit.bold (10.0f), radid.ink, juce::Justification::centredLeft, 0.0f);
    paintFootswitch (g, kit, "odToggle", at ("odToggle"), state.radidHeld);
    paintName (g, kit, radid, 436.0f, 34.0f);

    // ZIZ: its pressed picture is drawn lower than the hot spot's centre, so the switch sits there.
    paintKnob (g, kit, ziz, "boostDrive", "DRIVE");
    paintKnob (g, kit, ziz, "boostAmount", "AMOUNT");
    paintKnob (g, kit, ziz, "boostFrequency", "FREQ");
    paintLed (g, kit, ziz, "boostLed", state.zizOn, 18.0f);
    paintFootswitch (g, kit, "boostTogglePressed", centreOf (P::boostTogglePressed), state.zizHeld);
    paintName (g, kit, ziz, 404.0f, 46.0f);
}
} // namespace

// Renders the board three times and returns the background, the knob caps and the overlays cut
// from the other two renders.
std::vector<Picture> pedalPictures (Kit& kit)
{
    // Both textures are made once and shared by the three renders, so carpet and enamel carry the
    // same grain in a crop as in the background under it.
    const auto carpet = noiseTexture (1984, 1152, 21, 0.5f, 0.25f, 10.0f);
    const auto speckle = noiseTexture (1984, 1152, 22, 0.35f, 0.1f, 30.0f);

    const auto render = [&] (BoardState state, bool record) {
        return kit.render ("GRA_PEDALS_BG.png", record, [&] (Graphics& g) { paintBoardScene (g, kit, state, carpet, speckle); });
    };

    // Only this render is asked to record, although the drawing code calls recordSocket in all
    // three.
    const auto base = render ({}, true);
    // One render serves the three LED overlays, with the footswitches left released.
    const auto lit = render ({ true, true, true, false, false, false, false }, false);
    // The opposite case: LEDs dark, the three footswitches held and the mode on MODERN, which
    // gives four overlays from one render.
    const auto held = render ({ false, false, false, true, true, true, true }, false);

    // The background already shows the resting state, so the overlays cover just the changed one.
    // They are cut around the same centres the painting used; the ZIZ footswitch therefore needs
    // boostTogglePressed here too.
    return {
        { "GRA_PEDALS_BG.png", base },
        { "GRA_PEDALS_CMP_KNOB.png", kit.part ("knob_vira") },
        { "GRA_PEDALS_OD_KNOB.png", kit.part ("knob_radid") },
        { "GRA_PEDALS_S_KNOB.png", kit.part ("knob_ziz") },
        { "GRA_PEDALS_CMP_LED.png", cropAt (lit, at ("compLed"), 112, 128) },
        { "GRA_PEDALS_OD_LED.png", cropAt (lit, at ("odLed"), 128, 128) },
        { "GRA_PEDALS_S_LED.png", cropAt (lit, at ("boostLed"), 160, 160) },
        { "GRA_PEDALS_CMP_TOGGLE.png", cropAt (held, at ("compToggle"), 96, 96) },
        { "GRA_PEDALS_OD_TOGGLE.png", cropAt (held, at ("odToggle"), 96, 96) },
        { "GRA_PEDALS_S_TOGGLE.png", cropAt (held, centreOf (P::boostTogglePressed), 96, 96) },
        { "GRA_PEDALS_OD_SWITCH.png", cropAt (held, at ("odModeSwitch"), 96, 96) },
    };
}
} // namespace art
