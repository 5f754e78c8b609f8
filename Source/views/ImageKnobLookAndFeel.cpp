/*
 * Draws a rotary slider by turning one picture to the angle that matches the slider's position.
 */
#include "views/ImageKnobLookAndFeel.h"

ImageKnobLookAndFeel::ImageKnobLookAndFeel (juce::Image knobPicture)
    : picture (std::move (knobPicture))
{
}

void ImageKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                             float startAngle, float endAngle, juce::Slider&)
{
    if (! picture.isValid())
        return;

    // Position runs from 0 to 1, so 0.5 points midway between the two end angles.
    const auto angle = startAngle + position * (endAngle - startAngle);
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    const auto size = juce::jmin (area.getWidth(), area.getHeight());

    // Restores the context on return, so the rotation does not leak into later drawing.
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (angle, area.getCentreX(), area.getCentreY()));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (picture, area.withSizeKeepingCentre (size, size), juce::RectanglePlacement::stretchToFit);
}
