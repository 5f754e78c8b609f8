/*
 * Paints a rotary knob from the outside in: a grey arc for the whole travel, a white arc up to the
 * current value, a round body with two rings, and a dot pointing at the value. All sizes derive
 * from the radius of the largest circle that fits, with limits that keep lines and dot visible on
 * small knobs. A disabled slider gets the same shapes with fainter arcs and dot.
 */
#include "MasterKnobLookAndFeel.h"

#include "AnimationRegistries.h"

void MasterKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                              float startAngle, float endAngle, juce::Slider& slider)
{
    // Leaves a margin of 2 pixels on each side; the size stops at zero when the slider is smaller
    // than that.
    const auto area = juce::Rectangle<float> ((float) x + 2.0f, (float) y + 2.0f, (float) juce::jmax (width - 4, 0),
                                              (float) juce::jmax (height - 4, 0));
    const auto centre = area.getCentre();
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;

    // The slider's own proportion, so a skewed range draws where the value really is.
    const auto proportion = (float) slider.valueToProportionOfLength (slider.getValue());
    const auto angle = startAngle + proportion * (endAngle - startAngle);
    const auto enabled = slider.isEnabled();

    // Nothing is drawn at this width: it only separates the body from the arc. A radius of 30
    // gives 6 here, a stroke of 2.7 and so a body radius of 21.3.
    const auto trackWidth = juce::jmax (0.2f * radius, 1.0f);
    const auto arcRadius = radius - juce::jmax (0.06f * radius, 1.0f);
    // The limits apply before halving, so the line ends up between 1 and 3 pixels wide.
    const auto stroke = juce::jlimit (2.0f, 6.0f, 0.18f * radius) * 0.5f;
    const juce::PathStrokeType arcStroke (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path background;
    background.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (enabled ? juce::Colour (0xff5a5a5a) : juce::Colour (0xff5a5a5a).withAlpha ((juce::uint8) 89));
    g.strokePath (background, arcStroke);

    juce::Path value;
    value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
    g.setColour (enabled ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 128));
    g.strokePath (value, arcStroke);

    const auto bodyRadius = radius - (stroke + trackWidth);
    const auto body = juce::Rectangle<float> (bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre (centre);
    g.setColour (hoverInterpolatedColour (&slider, enabled && slider.isMouseOver (true),
                                          juce::Colour (0xff383838), juce::Colour (0xff4c4c4c)));
    g.fillEllipse (body);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    g.drawEllipse (body, juce::jmax (0.06f * bodyRadius, 1.0f));

    // Puts the faint ring one pixel inside the body's edge, and stops at zero for a tiny body.
    const auto innerDiameter = juce::jmax (2.0f * bodyRadius - 2.0f, 0.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
    g.drawEllipse (juce::Rectangle<float> (innerDiameter, innerDiameter).withCentre (centre), juce::jmax (0.02f * bodyRadius, 1.0f));

    // The dot points along the value arc's end, from the centre.
    const auto dotSize = juce::jlimit (2.5f, 6.5f, 0.2f * bodyRadius);
    // Angles run clockwise from the top and y grows downwards, hence the minus: 0 gives a point
    // straight up, a quarter turn one to the right.
    auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle)) * arcRadius;

    // Guards the division, as the arc radius is zero when the knob's radius is 1.
    if (direction != juce::Point<float>())
        direction /= direction.getDistanceFromOrigin();

    // Keeps the dot inside the rim: a body radius of 21.3 gives a dot of 4.26, centred about 14.7
    // from the middle.
    const auto dotCentre = centre + direction * (bodyRadius - 0.6f * dotSize - 4.0f);
    g.setColour (enabled ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 128));
    g.fillEllipse (juce::Rectangle<float> (dotSize, dotSize).withCentre (dotCentre));
}
