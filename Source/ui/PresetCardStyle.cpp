/*
 * Supplies the drawing pieces of the preset popups: a card style derived from one accent colour,
 * and two white icons stroked as paths. The style is only filled in here, for the soft card to
 * draw. Both icons place their points as fractions of the given area, so they scale with it, while
 * their stroke widths stay fixed.
 */
#include "PresetCardStyle.h"

namespace orvane::presets
{
namespace
{
// Channel maths of the framework's brighter/darker, alpha replaced afterwards.
juce::Colour brighterBy (juce::Colour c, float k) { return c.brighter (k); }
juce::Colour darkerBy (juce::Colour c, float k)   { return c.darker (k); }
} // namespace

SoftCardStyle makeAccentCardStyle (juce::Colour accent)
{
    SoftCardStyle style;
    style.shadow1Colour = juce::Colours::black.withAlpha ((juce::uint8) 0x4c);
    style.shadow1Blur = 36;
    style.shadow1Spread = 5.0f;
    style.shadow1OffsetY = 10.0f;
    // brighter() and darker() keep the accent's own alpha, so withAlpha comes last to replace it:
    // a half-transparent accent gives the same card as an opaque one.
    style.shadow2Colour = brighterBy (accent, 0.24f).withAlpha ((juce::uint8) 0x24);
    style.shadow2Blur = 24;
    style.shadow2Spread = 2.0f;
    style.shadow2OffsetY = 2.0f;
    // The fill goes from a lighter accent, about 90% opaque, at the top to a darker one, about 84%
    // opaque, at the bottom.
    style.fillTop = brighterBy (accent, 0.16f).withAlpha ((juce::uint8) 0xe6);
    style.fillBottom = darkerBy (accent, 0.24f).withAlpha ((juce::uint8) 0xd6);
    style.outlineColour = juce::Colours::white.withAlpha ((juce::uint8) 0x2e);
    style.topHighlight = juce::Colours::white.withAlpha ((juce::uint8) 0x08);
    style.bottomShade = juce::Colours::black.withAlpha ((juce::uint8) 0x2e);
    style.cornerRadius = 18.0f;
    style.outlineThickness = 1.0f;
    return style;
}

void drawTickMark (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    juce::Path tick;
    // In a 20 x 20 area at the origin the tick runs from (3, 11) down to (8, 16) and up to (17,
    // 4).
    tick.startNewSubPath (x + 0.15f * w, y + 0.55f * h);
    tick.lineTo (x + 0.4f * w, y + 0.8f * h);
    tick.lineTo (x + 0.85f * w, y + 0.2f * h);
    g.setColour (juce::Colours::white);
    g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawFolderIcon (juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    // The icon is fitted to a centred square: a 40 x 20 area at the origin gives s = 20, left = 10
    // and top = 0. The corner radius there would be 3.6 and is capped at 3.
    const auto s = juce::jmin (area.getWidth(), area.getHeight());
    const auto left = area.getX() + (area.getWidth() - s) * 0.5f;
    const auto top = area.getY() + (area.getHeight() - s) * 0.5f;
    const auto r = juce::jmin (0.18f * s, 3.0f);
    const auto bodyTop = top + 0.33f * s;
    const auto tabTop = top + 0.18f * s;
    const auto right = left + s, bottom = top + s;

    juce::Path folder;
    folder.startNewSubPath (left + r, bodyTop);
    folder.lineTo (left + 0.1f * s, bodyTop);
    folder.lineTo (left + 0.2f * s, tabTop);
    folder.lineTo (left + 0.65f * s, tabTop);
    folder.lineTo (left + 0.75f * s, bodyTop);
    folder.lineTo (right - r, bodyTop);
    folder.quadraticTo (right, bodyTop, right, bodyTop + r);
    folder.lineTo (right, bottom - r);
    folder.quadraticTo (right, bottom, right - r, bottom);
    folder.lineTo (left + r, bottom);
    folder.quadraticTo (left, bottom, left, bottom - r);
    folder.lineTo (left, bodyTop + r);
    folder.quadraticTo (left, bodyTop, left + r, bodyTop);

    // The clamp comes before the cast to eight bits, so an alpha above 1 stays fully opaque
    // instead of wrapping round; 0.4 gives 102.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f)));
    g.strokePath (folder, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace orvane::presets
