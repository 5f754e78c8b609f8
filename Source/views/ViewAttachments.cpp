/*
 * Looks the parameter up before building the attachment, which needs a reference to an existing
 * one; slider edits use the state's undo manager, if it has one.
 */
#include "views/ViewAttachments.h"

std::unique_ptr<juce::SliderParameterAttachment> makeSliderAttachment (juce::AudioProcessorValueTreeState& state,
                                                                      const juce::String& parameterId,
                                                                      juce::Slider& slider)
{
    if (auto* parameter = state.getParameter (parameterId))
        return std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, state.undoManager);
    return nullptr;
}
