#pragma once

#include "views/ParameterLabelButton.h"

/** A cabinet's polarity switch: "PH", red while the polarity is flipped. */
class PhaseFlipButton : public ParameterLabelButton
{
public:
    PhaseFlipButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
        : ParameterLabelButton (state, parameterID, { "PH", juce::Colour (0xffd90429) }, { "PH", juce::Colours::white })
    {
    }
};
