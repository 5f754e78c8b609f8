#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A small rounded switch drawn in code whose label follows its parameter's current value, not
    the button's own toggle state (an attachment keeps the two in step). Hover glides through the
    hover registry. Message thread. */
class ParameterLabelButton : public juce::TextButton
{
public:
    struct Label
    {
        juce::String text;
        juce::Colour colour;
    };

    ParameterLabelButton (juce::AudioProcessorValueTreeState& state, juce::String parameterID, Label whenOn, Label whenOff);
    ~ParameterLabelButton() override;

    /** The parameter exists and its raw value is above 0.5. */
    bool isParameterOn() const;

    /** The fill for a hover amount, or the pressed fill while down. */
    static juce::Colour fillColour (float hoverAmount, bool down);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::AudioProcessorValueTreeState& state;
    juce::String parameterID;
    Label whenOn, whenOff;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLabelButton)
};
