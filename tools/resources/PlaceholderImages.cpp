#include "PlaceholderImages.h"

namespace resources
{
namespace
{
using juce::Colour;
using juce::Graphics;
using Area = juce::Rectangle<float>;

const Colour panel { 0xff1b1c1e };
const Colour panelRaised { 0xff25272a };
const Colour edge { 0xff3a3d41 };
const Colour ink { 0xff8c9096 };
const Colour socket { 0xff111213 };
const Colour offGrey { 0xff6c6e6f };

const Colour red { 0xffe0402f };
const Colour amber { 0xffffb02e };
const Colour green { 0xff4fd16a };
const Colour blue { 0xff3d8fe0 };
const Colour pink { 0xffe05aa8 };
const Colour cream { 0xffd9cba3 };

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

Area square (Area area, float shrink = 0.0f)
{
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    return area.withSizeKeepingCentre (side, side).reduced (side * shrink);
}

//==============================================================================
void paintKnob (Graphics& g, Area area, Colour cap, Colour pointer)
{
    const auto outer = square (area, 0.04f);
    const auto d = outer.getWidth();

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (outer.translated (0.0f, d * 0.03f));
    g.setColour (cap.darker (0.7f));
    g.fillEllipse (outer);

    const auto top = outer.reduced (d * 0.12f);
    g.setGradientFill (juce::ColourGradient (cap.brighter (0.25f), top.getCentreX(), top.getY(),
                                             cap.darker (0.25f), top.getCentreX(), top.getBottom(), false));
    g.fillEllipse (top);
    g.setColour (cap.brighter (0.5f).withAlpha (0.6f));
    g.drawEllipse (top, juce::jmax (1.0f, d * 0.012f));

    // The pointer stands at 12 o'clock; the knob painters rotate the whole picture.
    const auto pointerWidth = juce::jmax (2.0f, d * 0.07f);
    g.setColour (pointer);
    g.fillRoundedRectangle (Area (outer.getCentreX() - pointerWidth * 0.5f, top.getY() + d * 0.04f,
                                  pointerWidth, d * 0.32f), pointerWidth * 0.5f);
}

void paintLed (Graphics& g, Area area, Colour colour)
{
    const auto outer = square (area);
    const auto centre = outer.getCentre();
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.55f), centre.x, centre.y,
                                             colour.withAlpha (0.0f), centre.x, outer.getY(), true));
    g.fillEllipse (outer);

    const auto core = outer.reduced (outer.getWidth() * 0.3f);
    g.setColour (colour);
    g.fillEllipse (core);
    g.setColour (colour.brighter (0.9f));
    g.fillEllipse (core.reduced (core.getWidth() * 0.3f).translated (-core.getWidth() * 0.08f, -core.getWidth() * 0.08f));
}

void paintLamp (Graphics& g, Area area, Colour colour, bool lit)
{
    const auto bezel = square (area, 0.05f);
    g.setColour (juce::Colour (0xff9a9ea3));
    g.fillEllipse (bezel);
    g.setColour (juce::Colour (0xff4a4d51));
    g.drawEllipse (bezel, bezel.getWidth() * 0.03f);

    const auto jewel = bezel.reduced (bezel.getWidth() * 0.16f);
    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.8f), jewel.getCentreX(), jewel.getCentreY(),
                                                 colour.darker (0.3f), jewel.getCentreX(), jewel.getY(), true));
        g.fillEllipse (jewel);
    }
    else
    {
        g.setColour (colour.withMultipliedSaturation (0.5f).withMultipliedBrightness (0.3f));
        g.fillEllipse (jewel);
    }
}

void paintSwitch (Graphics& g, const Painter& p, Area area, bool up, const juce::String& label, Colour accent)
{
    const auto plate = area.reduced (area.getWidth() * 0.08f);
    g.setColour (panelRaised);
    g.fillRoundedRectangle (plate, plate.getWidth() * 0.12f);
    g.setColour (accent.withAlpha (0.8f));
    g.drawRoundedRectangle (plate, plate.getWidth() * 0.12f, juce::jmax (1.5f, plate.getWidth() * 0.025f));

    const auto nutSize = plate.getWidth() * 0.38f;
    const auto nut = Area (nutSize, nutSize).withCentre ({ plate.getCentreX(), plate.getY() + plate.getHeight() * 0.42f });
    const auto batWidth = plate.getWidth() * 0.16f;
    const auto batLength = plate.getHeight() * 0.3f;
    const auto bat = up ? Area (nut.getCentreX() - batWidth * 0.5f, nut.getCentreY() - batLength, batWidth, batLength)
                        : Area (nut.getCentreX() - batWidth * 0.5f, nut.getCentreY(), batWidth, batLength);
    g.setColour (juce::Colour (0xffb8bcc1));
    g.fillEllipse (nut);
    g.setColour (juce::Colour (0xffe4e6e9));
    g.fillRoundedRectangle (bat, batWidth * 0.5f);

    p.text (g, label, plate.withTrimmedTop (plate.getHeight() * 0.72f), accent, plate.getHeight() * 0.16f);
}

void paintFootswitch (Graphics& g, Area area)
{
    const auto outer = square (area, 0.06f);
    g.setColour (juce::Colour (0xff7d8186));
    g.fillEllipse (outer);
    const auto cap = outer.reduced (outer.getWidth() * 0.14f);
    g.setColour (juce::Colour (0xffc9ccd0));
    g.fillEllipse (cap);
    g.setColour (juce::Colour (0xff5c6065));
    g.drawEllipse (cap.reduced (cap.getWidth() * 0.18f), cap.getWidth() * 0.05f);
}

void paintThumb (Graphics& g, Area area, Colour stripe)
{
    const auto cap = square (area, 0.12f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (cap.translated (0.0f, cap.getHeight() * 0.03f), cap.getWidth() * 0.18f);
    g.setColour (juce::Colour (0xff2e3033));
    g.fillRoundedRectangle (cap, cap.getWidth() * 0.18f);
    g.setColour (juce::Colour (0xff4a4d51));
    g.drawRoundedRectangle (cap, cap.getWidth() * 0.18f, cap.getWidth() * 0.02f);
    g.setColour (stripe);
    g.fillRoundedRectangle (cap.withSizeKeepingCentre (cap.getWidth() * 0.7f, cap.getHeight() * 0.09f), cap.getHeight() * 0.045f);
}

void paintGlowLabel (Graphics& g, const Painter& p, Area area, const juce::String& label, Colour colour)
{
    const auto box = area.reduced (area.getWidth() * 0.1f, area.getHeight() * 0.12f);
    g.setColour (colour.withAlpha (0.18f));
    g.fillRoundedRectangle (area.reduced (area.getWidth() * 0.04f), area.getHeight() * 0.18f);
    g.setColour (colour);
    g.drawRoundedRectangle (box, box.getHeight() * 0.2f, juce::jmax (2.0f, area.getHeight() * 0.03f));
    p.text (g, label, box, colour, box.getHeight() * 0.32f);
}

enum class Glyph { pedal, amp, cab, sfx };

void paintTabIcon (Graphics& g, Area area, Glyph glyph, bool on)
{
    const auto colour = on ? juce::Colours::white : offGrey;
    const auto box = area.withSizeKeepingCentre (area.getHeight() * (glyph == Glyph::pedal || glyph == Glyph::cab ? 1.0f : 1.6f),
                                                 area.getHeight()).reduced (area.getHeight() * 0.14f);
    const auto line = juce::jmax (2.0f, box.getHeight() * 0.07f);
    g.setColour (colour);

    switch (glyph)
    {
        case Glyph::pedal:
        {
            const auto body = box.withSizeKeepingCentre (box.getWidth() * 0.7f, box.getHeight());
            g.drawRoundedRectangle (body, line * 1.5f, line);
            const auto d = body.getWidth() * 0.22f;
            g.fillEllipse (body.getX() + body.getWidth() * 0.2f, body.getY() + body.getHeight() * 0.15f, d, d);
            g.fillEllipse (body.getRight() - body.getWidth() * 0.2f - d, body.getY() + body.getHeight() * 0.15f, d, d);
            g.drawEllipse (Area (d * 1.4f, d * 1.4f).withCentre ({ body.getCentreX(), body.getY() + body.getHeight() * 0.7f }), line);
            break;
        }
        case Glyph::amp:
        {
            const auto head = box.withSizeKeepingCentre (box.getWidth(), box.getHeight() * 0.7f);
            g.drawRoundedRectangle (head, line * 1.5f, line);
            const auto d = head.getHeight() * 0.2f;
            for (int i = 0; i < 5; ++i)
                g.fillEllipse (head.getX() + head.getWidth() * (0.14f + 0.16f * (float) i), head.getCentreY() - d * 0.5f, d, d);
            break;
        }
        case Glyph::cab:
        {
            g.drawRoundedRectangle (box, line * 1.5f, line);
            const auto cell = box.reduced (box.getWidth() * 0.1f);
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 2; ++column)
                    g.drawEllipse (Area (cell.getX() + cell.getWidth() * 0.5f * (float) column, cell.getY() + cell.getHeight() * 0.5f * (float) row,
                                         cell.getWidth() * 0.5f, cell.getHeight() * 0.5f).reduced (line * 0.7f), line);
            break;
        }
        case Glyph::sfx:
        {
            for (int wave = 0; wave < 3; ++wave)
            {
                juce::Path path;
                const auto y = box.getY() + box.getHeight() * (0.25f + 0.25f * (float) wave);
                const auto amplitude = box.getHeight() * 0.1f * (float) (3 - wave) / 2.0f;
                for (int i = 0; i <= 32; ++i)
                {
                    const auto x = box.getX() + box.getWidth() * (float) i / 32.0f;
                    const auto v = y + amplitude * std::sin ((float) i / 32.0f * juce::MathConstants<float>::twoPi * 2.0f);
                    if (i == 0)
                        path.startNewSubPath (x, v);
                    else
                        path.lineTo (x, v);
                }
                g.strokePath (path, juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
            break;
        }
    }
}

void paintBadge (Graphics& g, const Painter& p, Area area, const juce::String& label, Colour colour)
{
    const auto pill = area.reduced (area.getHeight() * 0.08f);
    g.setColour (panelRaised);
    g.fillRoundedRectangle (pill, pill.getHeight() * 0.5f);
    g.setColour (colour);
    g.drawRoundedRectangle (pill, pill.getHeight() * 0.5f, juce::jmax (1.5f, pill.getHeight() * 0.05f));
    p.text (g, label, pill, colour, pill.getHeight() * 0.5f);
}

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
    const auto step = area.getWidth() / 8.0f;
    for (int i = 0; i <= 8; ++i)
    {
        g.fillRect (area.getX() + step * (float) i - 0.5f, area.getY(), 1.0f, area.getHeight());
        g.fillRect (area.getX(), area.getY() + step * (float) i - 0.5f, area.getWidth(), 1.0f);
    }
}

//==============================================================================
// Backgrounds: flat panels that show where the controls sit, drawn in design coordinates.
void paintDesignSpace (Graphics& g, Area area, const std::function<void (Graphics&)>& layout)
{
    g.setColour (panel);
    g.fillRect (area);
    const juce::Graphics::ScopedSaveState saved (g);
    const auto scale = area.getWidth() / viewWidth;
    g.addTransform (juce::AffineTransform::scale (scale).translated (area.getX(), area.getY()));
    layout (g);
}

void socketAt (Graphics& g, Area bounds)
{
    g.setColour (socket);
    g.fillEllipse (square (bounds, 0.02f));
}

void plate (Graphics& g, Area bounds, Colour colour, float corner = 12.0f)
{
    g.setColour (colour);
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (edge);
    g.drawRoundedRectangle (bounds, corner, 1.5f);
}

void paintAmpFace (Graphics& g, const Painter& p, bool is7170)
{
    const auto accent = is7170 ? red : cream;
    const float row = is7170 ? 352.0f : 336.0f;
    const float columns7170[] = { 13, 17, 21, 25, 29, 33, 37, 41, 45 };
    const float columns777[] = { 8.5f, 13, 18, 22.5f, 27, 33, 37.5f, 43, 48.5f };
    const char* labels7170[] = { "GAIN", "BLOOM", "BASS", "MID", "TREBLE", "MASTER", "OUTPUT", "PRESENCE", "DEPTH" };
    const char* labels777[] = { "VOL 1", "VOL 2", "BASS", "MID", "TREBLE", "MASTER", "OUTPUT", "PRESENCE", "DEPTH" };

    plate (g, { 24.0f, 180.0f, 944.0f, 300.0f }, panelRaised, 18.0f);
    plate (g, { 48.0f, row - 56.0f, 896.0f, 136.0f }, accent.darker (is7170 ? 1.4f : 2.2f), 8.0f);
    p.text (g, is7170 ? "GRAVLOK 7170" : "GRAVLOK 777", { 56.0f, 196.0f, 400.0f, 56.0f }, accent, 40.0f,
            juce::Justification::centredLeft);

    for (int i = 0; i < 9; ++i)
    {
        const auto x = (is7170 ? columns7170[i] : columns777[i]) * 16.0f;
        socketAt (g, { x - 4.0f, row - 4.0f, 56.0f, 56.0f });
        p.text (g, is7170 ? labels7170[i] : labels777[i], { x - 24.0f, row - 30.0f, 96.0f, 20.0f }, accent, 13.0f);
    }

    const auto light = is7170 ? Area (768.0f, 304.0f, 144.0f, 112.0f) : Area (832.0f, 240.0f, 128.0f, 160.0f);
    if (is7170)
    {
        paintLamp (g, light.withWidth (72.0f).reduced (8.0f), red, false);
        paintLamp (g, light.withTrimmedLeft (72.0f).reduced (8.0f), amber, false);
    }
    else
    {
        paintLamp (g, light.reduced (16.0f), red, false);
    }

    g.setColour (edge);
    g.drawRoundedRectangle ({ 864.0f, 516.0f, 80.0f, 40.0f }, 12.0f, 1.5f);
}

void paintPedals (Graphics& g, const Painter& p)
{
    struct Pedal
    {
        Area body;
        Colour colour;
        const char* name;
        std::vector<Area> knobs;
        Area led, footswitch;
    };

    const Pedal pedals[] = {
        { { 56, 48, 232, 456 }, blue, "COMP", { { 80, 128, 81, 81 }, { 176, 128, 81, 81 } }, { 88, 400, 56, 64 }, { 144, 240, 48, 48 } },
        { { 376, 48, 240, 456 }, green, "OVERDRIVE", { { 400, 80, 81, 81 }, { 400, 192, 81, 81 }, { 512, 80, 81, 81 }, { 512, 192, 81, 81 } },
          { 464, 152, 64, 64 }, { 480, 384, 48, 48 } },
        { { 696, 48, 264, 456 }, Colour (0xffd9822b), "BOOST", { { 720, 80, 81, 81 }, { 848, 80, 81, 81 }, { 784, 160, 81, 81 } },
          { 784, 256, 80, 80 }, { 800, 320, 48, 48 } },
    };

    for (const auto& pedal : pedals)
    {
        plate (g, pedal.body, pedal.colour.darker (1.2f), 16.0f);
        for (const auto& knob : pedal.knobs)
            socketAt (g, knob);
        paintLamp (g, pedal.led.reduced (pedal.led.getWidth() * 0.25f), red, false);
        paintFootswitch (g, pedal.footswitch);
        p.text (g, pedal.name, pedal.body.withTrimmedTop (pedal.body.getHeight() - 56.0f), pedal.colour.brighter (0.4f), 26.0f);
    }

    // The overdrive's mode switch as the background shows it: the vintage position.
    paintSwitch (g, p, { 472, 304, 48, 48 }, false, "", green);
}

void paintRack (Graphics& g, const Painter& p)
{
    struct Unit
    {
        float top;
        Colour colour;
        const char* name;
        std::vector<float> knobColumns;
        std::vector<float> switchColumns;
    };

    const Unit units[] = {
        { 72.0f, Colour (0xff2ba3a3), "DELAY", { 280, 360, 520, 664, 744 }, { 208, 448, 600, 848 } },
        { 232.0f, Colour (0xff7e5bc2), "REVERB", { 248, 344, 440, 536, 632, 728 }, { 848 } },
        { 392.0f, pink, "CHORUS", { 328, 456, 584 }, { 696, 848 } },
    };

    for (const auto& unit : units)
    {
        plate (g, { 24.0f, unit.top, 944.0f, 112.0f }, panelRaised, 6.0f);
        g.setColour (unit.colour);
        g.fillRect (24.0f, unit.top, 8.0f, 112.0f);
        p.text (g, unit.name, { 44.0f, unit.top, 150.0f, 112.0f }, unit.colour, 26.0f, juce::Justification::centredLeft);
        for (auto x : unit.knobColumns)
            socketAt (g, { x, unit.top + 16.0f, 80.0f, 80.0f });
        for (auto x : unit.switchColumns)
        {
            g.setColour (socket);
            g.fillRoundedRectangle ({ x + 8.0f, unit.top + 28.0f, 48.0f, 64.0f }, 6.0f);
        }
    }
}

void paintCabinets (Graphics& g, const Painter& p)
{
    plate (g, { 16.0f, 16.0f, 960.0f, 272.0f }, panelRaised, 18.0f);
    g.setColour (juce::Colour (0x10ffffff));
    for (float y = 32.0f; y < 280.0f; y += 12.0f)
        g.fillRect (32.0f, y, 928.0f, 4.0f);

    for (auto x : { 345.0f, 544.0f })
    {
        g.setColour (edge);
        g.drawRoundedRectangle ({ x + 8.0f, 297.0f, 96.0f, 76.0f }, 12.0f, 2.0f);
    }
    p.text (g, "EQ", { 353.0f, 297.0f, 96.0f, 76.0f }, ink, 22.0f);
    p.text (g, "UNMUD", { 552.0f, 297.0f, 96.0f, 76.0f }, ink, 18.0f);

    for (auto x : { 32.0f, 544.0f })
    {
        plate (g, { x, 384.0f, 416.0f, 176.0f }, panelRaised, 14.0f);
        p.text (g, x < 100.0f ? "CAB 1" : "CAB 2", { x + 16.0f, 536.0f, 120.0f, 20.0f }, ink, 14.0f,
                juce::Justification::centredLeft);
    }
}

void paintEditor (Graphics& g, const Painter& p, Area area)
{
    // The editor crops this picture to cover 992 x 720: only the middle 1.378 : 1 part shows.
    g.setColour (juce::Colour (0xff141516));
    g.fillRect (area);
    const auto scale = area.getHeight() / 720.0f;
    const auto left = area.getCentreX() - viewWidth * 0.5f * scale;
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (scale).translated (left, area.getY()));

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

PlaceholderImage view (const juce::String& fileName, const std::function<void (Graphics&)>& layout)
{
    return { fileName, 1984, 1152, [layout] (Graphics& g, Area area) { paintDesignSpace (g, area, layout); } };
}
} // namespace

std::vector<PlaceholderImage> placeholderImages (juce::Typeface::Ptr typeface)
{
    const auto p = std::make_shared<Painter> (typeface);

    const auto knob = [] (const char* name, int size, Colour cap, Colour pointer) {
        return PlaceholderImage { name, size, size, [cap, pointer] (Graphics& g, Area a) { paintKnob (g, a, cap, pointer); } };
    };
    const auto led = [] (const char* name, int width, int height, Colour colour) {
        return PlaceholderImage { name, width, height, [colour] (Graphics& g, Area a) { paintLed (g, a, colour); } };
    };
    const auto toggle = [p] (const char* name, int width, int height, bool up, const char* label, Colour accent) {
        return PlaceholderImage { name, width, height, [p, up, label, accent] (Graphics& g, Area a) { paintSwitch (g, *p, a, up, label, accent); } };
    };
    const auto tab = [] (const char* name, int width, Glyph glyph, bool on) {
        return PlaceholderImage { name, width, 64, [glyph, on] (Graphics& g, Area a) { paintTabIcon (g, a, glyph, on); } };
    };
    const auto badge = [p] (const char* name, const char* label, Colour colour) {
        return PlaceholderImage { name, 120, 60, [p, label, colour] (Graphics& g, Area a) { paintBadge (g, *p, a, label, colour); } };
    };
    const auto thumb = [] (const char* name, Colour stripe) {
        return PlaceholderImage { name, 300, 300, [stripe] (Graphics& g, Area a) { paintThumb (g, a, stripe); } };
    };
    const auto glow = [p] (const char* name, const char* label, Colour colour) {
        return PlaceholderImage { name, 168, 144, [p, label, colour] (Graphics& g, Area a) { paintGlowLabel (g, *p, a, label, colour); } };
    };
    const auto lamps = [] (const char* name, bool standbyLit) {
        return PlaceholderImage { name, 288, 224, [standbyLit] (Graphics& g, Area a) {
            paintLamp (g, a.withWidth (a.getWidth() * 0.5f).reduced (a.getWidth() * 0.06f), red, true);
            paintLamp (g, a.withTrimmedLeft (a.getWidth() * 0.5f).reduced (a.getWidth() * 0.06f), amber, standbyLit);
        } };
    };
    const auto footswitch = [] (const char* name) {
        return PlaceholderImage { name, 96, 96, [] (Graphics& g, Area a) { paintFootswitch (g, a.reduced (a.getWidth() * 0.04f)); } };
    };

    const Colour delayColour { 0xff2ba3a3 }, reverbColour { 0xff7e5bc2 };

    return {
        badge ("GRA_7170_ICON.png", "7170", red),
        tab ("GRA_ICON_AMP_OFF.png", 128, Glyph::amp, false),
        tab ("GRA_ICON_AMP_ON.png", 128, Glyph::amp, true),
        tab ("GRA_ICON_CAB_OFF.png", 96, Glyph::cab, false),
        tab ("GRA_ICON_CAB_ON.png", 96, Glyph::cab, true),
        tab ("GRA_ICON_PED_OFF.png", 96, Glyph::pedal, false),
        tab ("GRA_ICON_PED_ON.png", 96, Glyph::pedal, true),
        tab ("GRA_ICON_SFX_OFF.png", 128, Glyph::sfx, false),
        tab ("GRA_ICON_SFX_ON.png", 128, Glyph::sfx, true),
        badge ("GRA_KLEAN_ICON.png", "777", cream),
        { "GRAVLOK_ICON.png", 256, 256, [p] (Graphics& g, Area a) { paintLogo (g, *p, a); } },
        { "TUNER_ICON.png", 48, 48, [] (Graphics& g, Area a) { paintTuningFork (g, a); } },
        view ("CAB_BG.png", [p] (Graphics& g) { paintCabinets (g, *p); }),
        glow ("CAB_EQLED_ON.png", "EQ", green),
        thumb ("CAB_SLIDER_BLUE.png", blue),
        thumb ("CAB_SLIDER_GREEN.png", green),
        thumb ("CAB_SLIDER_OFF.png", offGrey),
        thumb ("CAB_SLIDER_PINK.png", pink),
        thumb ("CAB_SLIDER_WHITE.png", juce::Colours::white),
        glow ("CAB_BRASKLED_ON.png", "UNMUD", pink),
        lamps ("GRA_6505_ALL_ON.png", true),
        lamps ("GRA_6505_POWER_ON.png", false),
        view ("GRA_AMP_6505_BG.png", [p] (Graphics& g) { paintAmpFace (g, *p, true); }),
        knob ("GRA_AMP_6505_KNOB.png", 72, Colour (0xff1e1f21), juce::Colours::white),
        view ("GRA_AMP_KLEAN_BG.png", [p] (Graphics& g) { paintAmpFace (g, *p, false); }),
        knob ("GRA_AMP_KLEAN_KNOB.png", 72, cream, Colour (0xff1e1f21)),
        { "GRA_AMP_KLEAN_LED.png", 256, 320, [] (Graphics& g, Area a) { paintLamp (g, a.reduced (32.0f), red, true); } },
        view ("GRA_PEDALS_BG.png", [p] (Graphics& g) { paintPedals (g, *p); }),
        knob ("GRA_PEDALS_CMP_KNOB.png", 121, blue.darker (0.6f), juce::Colours::white),
        led ("GRA_PEDALS_CMP_LED.png", 112, 128, red),
        footswitch ("GRA_PEDALS_CMP_TOGGLE.png"),
        knob ("GRA_PEDALS_OD_KNOB.png", 121, Colour (0xff202b22), cream),
        led ("GRA_PEDALS_OD_LED.png", 128, 128, red),
        toggle ("GRA_PEDALS_OD_SWITCH.png", 96, 96, true, "", green),
        footswitch ("GRA_PEDALS_OD_TOGGLE.png"),
        knob ("GRA_PEDALS_S_KNOB.png", 121, Colour (0xff2a2118), amber),
        led ("GRA_PEDALS_S_LED.png", 160, 160, red),
        footswitch ("GRA_PEDALS_S_TOGGLE.png"),
        { "GRA_AMP_RACK_GRID.png", 128, 128, [] (Graphics& g, Area a) { paintGrid (g, a); } },
        view ("GRA_RACK_BG.png", [p] (Graphics& g) { paintRack (g, *p); }),
        knob ("GRA_RACK_CHO_KNOB.png", 120, Colour (0xff2e2a2d), pink),
        led ("GRA_RACK_CHO_LED_ON.png", 160, 160, pink),
        toggle ("GRA_RACK_CHO_SWITCH_ON.png", 128, 160, true, "ON", pink),
        toggle ("GRA_RACK_DLY_ CHO.png", 160, 160, false, "CHO", delayColour),
        toggle ("GRA_RACK_DLY_ VIB.png", 160, 160, true, "VIB", delayColour),
        knob ("GRA_RACK_DLY_KNOB.png", 120, Colour (0xff25302f), delayColour),
        led ("GRA_RACK_DLY_LED_SYNC_ON.png", 160, 160, amber),
        toggle ("GRA_RACK_DLY_SWITCH_MS.png", 128, 160, false, "MONO", delayColour),
        toggle ("GRA_RACK_DLY_SWITCH_ON.png", 128, 160, true, "ON", delayColour),
        knob ("GRA_RACK_REV_KNOB.png", 120, Colour (0xff29253a), reverbColour),
        toggle ("GRA_RACK_REV_SWITCH_ON.png", 128, 160, true, "ON", reverbColour),
        { "GRA_Z0_BG.png", 1984, 1152, [p] (Graphics& g, Area a) { paintEditor (g, *p, a); } },
    };
}

juce::Image renderPlaceholder (const PlaceholderImage& image)
{
    juce::Image result (juce::Image::ARGB, image.width, image.height, true);
    juce::Graphics g (result);
    image.paint (g, result.getBounds().toFloat());
    return result;
}

} // namespace resources
