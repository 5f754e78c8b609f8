#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The rotary knob of the editor's INPUT, GATE and OUTPUT controls and the cabinet view: a thin
    value arc around a dark body with a pointer dot. Owned by the editor (which nests it as
    GravlokAudioProcessorEditor::MasterKnobLookAndFeel) and lent to the cabinet view.
*/
class MasterKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
};
