/*
 * Gives the cabinet view's text its fonts and paints its horizontal sliders. The slider is built
 * back to front: track, white fill up to the dot's centre, two shadow layers, then the dot, which
 * hides the inner part of the shadows. The order matters, as a later layer covers an earlier one.
 */
#include "views/CabViewLookAndFeels.h"

#include "ui/Palette.h"
#include "ui/SharedFonts.h"

juce::Font CabView::CabViewLNF::getTextButtonFont (juce::TextButton&, int) { return makeMontserratMediumFont (18.0f); }
juce::Font CabView::CabViewLNF::getPopupMenuFont()                         { return makeMontserratLightFont (18.0f); }
juce::Font CabView::CabViewLNF::getComboBoxFont (juce::ComboBox&)          { return makeMontserratMediumFont (18.0f); }
juce::Font CabView::CabViewLNF::getLabelFont (juce::Label&)                { return makeMontserratMediumFont (18.0f); }

namespace
{
juce::Colour shadowColour (float alpha)
{
    // Clamps before scaling so the cast to a byte cannot wrap; 0.22 gives 56.1, rounded to 56.
    const auto byte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
    return juce::Colours::black.withAlpha ((juce::uint8) byte);
}

/** One layer of the dot's shadow: an ellipse each side, darkest next to the dot. */
void drawShadowLayer (juce::Graphics& g, float p, float cy, float sizeFactor, float rightAlpha, float leftAlpha, float reach)
{
    // reach is the share of the ellipse's width that shows beyond the dot. With p = 100 and
    // sizeFactor 0.95, w is 15.2 and the dot spans 92 to 108; the left ellipse starts at 81.06 and
    // the right one ends at 118.94, 10.94 beyond the dot on both sides.
    const auto w = 16.0f * sizeFactor;
    const auto dotLeft = p - 8.0f;

    const auto lx = dotLeft - reach * w;
    g.setGradientFill (juce::ColourGradient (shadowColour (leftAlpha), lx + w, cy, juce::Colours::transparentBlack, lx, cy, false));
    g.fillEllipse (lx, cy - 7.2f, w, 14.4f);

    const auto rx = dotLeft + 16.0f - (1.0f - reach) * w;
    g.setGradientFill (juce::ColourGradient (shadowColour (rightAlpha), rx, cy, juce::Colours::transparentBlack, rx + w, cy, false));
    g.fillEllipse (rx, cy - 7.2f, w, 14.4f);
}
} // namespace

void CabView::XYSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                     float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto left = (float) x;
    const auto cy = (float) y + (float) height * 0.5f;
    const auto thickness = juce::jmax (0.0f, juce::jmin ((float) height, 4.0f));

    g.setColour (Palette::trackFill);
    g.fillRoundedRectangle (left, cy - thickness * 0.5f, (float) width, thickness, 3.0f);

    const auto hideFill = (bool) slider.getProperties().getWithDefault ("orvHideProgressFill", false);

    if (slider.isEnabled() && ! hideFill)
    {
        g.setColour (juce::Colours::white);
        // The width is held at zero or more in case the position lies left of the track.
        g.fillRoundedRectangle (left, cy - thickness * 0.5f, juce::jmax (sliderPos - left, 0.0f), thickness, 3.0f);
    }

    // The wide, faint layer and the narrow, darker one add up near the dot; the left side is the
    // heavier in both.
    drawShadowLayer (g, sliderPos, cy, 0.95f, 0.12f, 0.22f, 0.72f);
    drawShadowLayer (g, sliderPos, cy, 0.70f, 0.18f, 0.32f, 0.72f);

    g.setColour (juce::Colours::white);
    g.fillEllipse (sliderPos - 8.0f, cy - 8.0f, 16.0f, 16.0f);
}
