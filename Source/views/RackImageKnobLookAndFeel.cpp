/*
 * Draws a rotary slider by turning one picture to the angle of the slider's position.
 */
#include "views/RackImageKnobLookAndFeel.h"

RackImageKnobLookAndFeel::RackImageKnobLookAndFeel (juce::Image knobPicture)
    : picture (std::move (knobPicture))
{
}

void RackImageKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                                 float startAngle, float endAngle, juce::Slider&)
{
    if (! picture.isValid())
        return;

    // Position runs from 0 to 1 and angles are clockwise radians from twelve o'clock: 0.5 between
    // 1.25 pi and 2.75 pi gives 2 pi, an upright picture.
    const auto angle = startAngle + position * (endAngle - startAngle);
    const auto centreX = (float) x + (float) width * 0.5f;
    const auto centreY = (float) y + (float) height * 0.5f;

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (angle, centreX, centreY));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (picture, juce::Rectangle<int> (x, y, width, height).toFloat(), juce::RectanglePlacement::stretchToFit);
}
