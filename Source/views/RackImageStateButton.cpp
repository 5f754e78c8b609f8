/*
 * Keeps one picture for off and one for on, and hands the base class's paint whichever fits the
 * toggle's state at that moment.
 */
#include "views/RackImageStateButton.h"

RackImageStateButton::RackImageStateButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                                            juce::Image off, juce::Image on)
    : RackImageButton (state, parameterId), offPicture (std::move (off)), onPicture (std::move (on))
{
}

juce::Image RackImageStateButton::currentPicture() const
{
    return getInnerButton().getToggleState() ? onPicture : offPicture;
}
