#pragma once

#include "views/ParameterLabelButton.h"

/** A cabinet's power switch: "ON" in white, "OFF" in red, from its parameter's value. */
class OnOffButton : public ParameterLabelButton
{
public:
    OnOffButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
        : ParameterLabelButton (state, parameterID, { "ON", juce::Colours::white }, { "OFF", juce::Colour (0xffd90429) })
    {
    }
};
