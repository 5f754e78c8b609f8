#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A picture knob: one cap picture, drawn over the largest square centred in the slider and
    rotated about its centre by the slider's position. The socket under it is in the view's art. */
class ImageKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The picture may be null: the knob then draws nothing. */
    explicit ImageKnobLookAndFeel (juce::Image knobPicture);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;

private:
    juce::Image picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageKnobLookAndFeel)
};
