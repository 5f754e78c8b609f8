// The editor's top bar (a graphite panel with wells for the knobs, meters, tabs, preset bar and
// buttons, and the GRAVLOK wordmark clear of the tab dots), the TUNER button's fork, the program's
// icon and the tileable grille.
#include "ArtKit.h"
#include "editor/EditorLayout.h"

namespace art
{
namespace
{
namespace E = EditorLayout;

Area toArea (juce::Rectangle<int> r) { return r.toFloat(); }

/** The editor crops its background to cover 992 x 720; this maps editor units into the picture. */
juce::AffineTransform editorToPicture()
{
    const auto source = E::coverSourceArea (ViewLayout::viewWidth * ViewLayout::artScale, ViewLayout::viewHeight * ViewLayout::artScale,
                                            E::editorWidth, E::editorHeight).toFloat();
    // Kit::render already scales by the art scale.
    const auto unit = 1.0f / (float) ViewLayout::artScale;
    return juce::AffineTransform::scale (source.getWidth() / (float) E::editorWidth * unit, source.getHeight() / (float) E::editorHeight * unit)
        .translated (source.getX() * unit, source.getY() * unit);
}

/** A circular well the code-drawn knob sits in: dark inside, lit on its lower right rim. */
void paintKnobWell (Graphics& g, juce::Point<float> centre, float radius)
{
    const auto well = Area (radius * 2.0f, radius * 2.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (Colour (0xff08090a), well.getX(), well.getY(),
                                             Colour (0xff3a3d42), well.getRight(), well.getBottom(), false));
    g.fillEllipse (well.expanded (1.5f));
    g.setGradientFill (juce::ColourGradient (Colour (0xff141518), centre.x, centre.y - radius * 0.4f,
                                             Colour (0xff1c1e21), centre.x, centre.y + radius, false));
    g.fillEllipse (well);
    // Inner shadow along the top left edge.
    juce::Path rim;
    rim.addEllipse (well);
    g.saveState();
    g.reduceClipRegion (rim);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (well.translated (1.2f, 1.8f).expanded (1.5f), 4.0f);
    g.restoreState();
}

void paintWordmark (Graphics& g, Kit& kit, Area area)
{
    auto font = kit.black (25.0f).withExtraKerningFactor (0.16f);
    printText (g, "GRAVLOK", area, font, Colour (0xffe9eaec), juce::Justification::centred, 0.5f);
}

void paintTopBar (Graphics& g, Kit& kit)
{
    g.addTransform (editorToPicture());
    const auto layout = E::compute (E::editorWidth, E::editorHeight);
    const Area bar (0.0f, 0.0f, (float) E::editorWidth, (float) E::topBarHeight);

    // The view area is covered by the views; keep it the views' near-black.
    g.fillAll (Colour (0xff121315));

    // Graphite panel, brushed, lit from the top left.
    g.setGradientFill (juce::ColourGradient (Colour (0xff2e3034), 0.0f, 0.0f, Colour (0xff1c1d20), 0.0f, bar.getBottom(), false));
    g.fillRect (bar);
    applyTexture (g, brushedTexture (1984, 1152, 71, 0.35f), bar, 0.2f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f), 120.0f, -40.0f,
                                             juce::Colours::transparentWhite, 520.0f, 160.0f, true));
    g.fillRect (bar);
    // Top highlight, then the lip the panel throws onto the view below.
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    g.fillRect (bar.withHeight (1.0f));
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillRect (bar.withY (bar.getBottom() - 2.0f).withHeight (1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRect (bar.withY (bar.getBottom() - 1.0f).withHeight (1.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), 0.0f, bar.getBottom(),
                                             juce::Colours::transparentBlack, 0.0f, bar.getBottom() + 14.0f, false));
    g.fillRect (bar.withY (bar.getBottom()).withHeight (14.0f));

    for (auto [x, y] : { std::pair { 18.0f, 18.0f }, { 974.0f, 18.0f }, { 18.0f, 126.0f }, { 974.0f, 126.0f } })
        paintScrew (g, { x, y }, 5.0f, 0.5f + x * 0.01f);

    // Meter slots and knob wells.
    for (auto [meter, name] : { std::pair { layout.inputMeter, "inputMeter" }, { layout.outputMeter, "outputMeter" } })
    {
        paintRecess (g, toArea (meter).expanded (3.0f), 5.0f, Colour (0xff0c0d0e));
        kit.recordSocket ("GRA_Z0_BG.png", name, toArea (meter).getCentre());
    }
    for (auto [knob, name] : { std::pair { layout.inputKnob, "inputKnob" }, { layout.gateKnob, "gateKnob" }, { layout.outputKnob, "outputKnob" } })
    {
        paintKnobWell (g, toArea (knob).getCentre(), (float) knob.getWidth() * 0.5f - 2.0f);
        kit.recordSocket ("GRA_Z0_BG.png", name, toArea (knob).getCentre());
    }

    // The tab rail: one recessed strip under the four tabs; the dots above it stay on bare panel.
    const auto rail = toArea (layout.tabs.front()).getUnion (toArea (layout.tabs.back())).expanded (16.0f, 4.0f);
    paintRecess (g, rail, 10.0f, Colour (0xff111214));
    for (std::size_t i = 0; i < layout.tabs.size(); ++i)
        kit.recordSocket ("GRA_Z0_BG.png", ("tab" + juce::String ((int) i)).toRawUTF8(), toArea (layout.tabs[i]).getCentre());

    // Wells for the preset bar and the two buttons beside it.
    paintRecess (g, toArea (layout.presetBar).expanded (3.0f), 14.0f, Colour (0xff101113));
    kit.recordSocket ("GRA_Z0_BG.png", "presetBar", toArea (layout.presetBar).getCentre());
    for (auto [button, name] : { std::pair { layout.tunerButton, "tunerButton" }, { layout.monoStereoButton, "monoStereoButton" } })
    {
        paintRecess (g, toArea (button).expanded (3.0f), 14.0f, Colour (0xff101113));
        kit.recordSocket ("GRA_Z0_BG.png", name, toArea (button).getCentre());
    }

    // The wordmark sits right of the tab rail, above the buttons, away from every tab's dot.
    paintWordmark (g, kit, Area (rail.getRight() + 8.0f, 36.0f, (float) layout.outputKnob.getX() - rail.getRight() - 16.0f, 40.0f));
}

juce::Image tunerFork()
{
    juce::Image image (juce::Image::ARGB, 48, 48, true);
    Graphics g (image);
    juce::Path fork;
    // Two tines joined by a rounded yoke, then the stem.
    fork.startNewSubPath (15.0f, 5.0f);
    fork.lineTo (15.0f, 21.0f);
    fork.quadraticTo (15.0f, 30.0f, 24.0f, 30.0f);
    fork.quadraticTo (33.0f, 30.0f, 33.0f, 21.0f);
    fork.lineTo (33.0f, 5.0f);
    fork.startNewSubPath (24.0f, 30.0f);
    fork.lineTo (24.0f, 43.0f);
    g.setColour (Colour (0xfff2f0e9));
    g.strokePath (fork, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Image programIcon (Kit& kit)
{
    constexpr float size = 256.0f;
    juce::Image image (juce::Image::ARGB, (int) size, (int) size, true);
    Graphics g (image);
    const auto tile = Area (size, size).reduced (12.0f);
    juce::Path shape;
    shape.addRoundedRectangle (tile, 52.0f);
    dropShadow (g, shape, 10.0f, { 0, 4 }, 0.6f);
    paintPlate (g, tile, 52.0f, Colour (0xff26282c), nullptr, 0.0f);
    g.saveState();
    g.reduceClipRegion (shape);
    applyTexture (g, brushedTexture ((int) size, (int) size, 5, 0.6f), tile, 0.25f);
    g.restoreState();

    // A knob's travel in the accent red, ending in its pointer, around the letter.
    const auto centre = tile.getCentre();
    juce::Path travel;
    travel.addCentredArc (centre.x, centre.y, 82.0f, 82.0f, 0.0f, juce::MathConstants<float>::pi * 1.25f,
                          juce::MathConstants<float>::pi * 2.55f, true);
    g.setColour (Colour (0xff101113));
    g.strokePath (travel, juce::PathStrokeType (16.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Colour (0xffd90429));
    g.strokePath (travel, juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    printText (g, "G", Area (120.0f, 120.0f).withCentre (centre.translated (0.0f, 4.0f)), kit.black (140.0f),
               Colour (0xfff2f0e9), juce::Justification::centred, 0.8f);
    return image;
}

/** Perforated steel, tiling seamlessly: a staggered grid of round holes. */
juce::Image grille()
{
    constexpr int size = 128;
    juce::Image image (juce::Image::ARGB, size, size, true);
    Graphics g (image);
    g.fillAll (Colour (0xff2a2c30));
    constexpr float pitch = 16.0f, hole = 9.0f;
    for (int row = -1; row <= size / (int) pitch; ++row)
        for (int column = -1; column <= size / (int) pitch; ++column)
        {
            const auto x = (float) column * pitch + (row % 2 == 0 ? 0.0f : pitch * 0.5f) + pitch * 0.5f;
            const auto y = (float) row * pitch + pitch * 0.5f;
            const auto h = Area (hole, hole).withCentre ({ x, y });
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.fillEllipse (h.translated (0.6f, 0.9f));
            g.setColour (Colour (0xff070708));
            g.fillEllipse (h);
        }
    return image;
}
} // namespace

std::vector<Picture> topBarPictures (Kit& kit)
{
    return {
        { "GRA_Z0_BG.png", kit.render ("GRA_Z0_BG.png", true, [&kit] (Graphics& g) { paintTopBar (g, kit); }) },
        { "TUNER_ICON.png", tunerFork() },
        { "GRAVLOK_ICON.png", programIcon (kit) },
        { "GRA_AMP_RACK_GRID.png", grille() },
    };
}
} // namespace art
