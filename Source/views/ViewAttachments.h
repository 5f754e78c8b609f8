#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A slider attachment for the parameter of that id, or nothing when the state has no such parameter. */
std::unique_ptr<juce::SliderParameterAttachment> makeSliderAttachment (juce::AudioProcessorValueTreeState& state,
                                                                      const juce::String& parameterId,
                                                                      juce::Slider& slider);
