#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rack knob: one cap picture rotated about the slider's centre and stretched over the
    slider's own rectangle (the rack's knob areas are square, so nothing is distorted there). */
class RackImageKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The picture may be null: the knob then draws nothing. */
    explicit RackImageKnobLookAndFeel (juce::Image knobPicture);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;

private:
    juce::Image picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackImageKnobLookAndFeel)
};
