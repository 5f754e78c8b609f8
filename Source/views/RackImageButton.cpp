/*
 * Turns presses on this component into clicks of an undrawn toggle tied to the parameter by an
 * attachment, and repaints the picture whenever the toggle reports a state change.
 */
#include "views/RackImageButton.h"

RackImageButton::RackImageButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    inner.setClickingTogglesState (true);
    inner.addListener (this);

    // ButtonAttachment expects a parameter that exists. With an unknown id the toggle still flips
    // on a press, but nothing is written.
    if (state.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterId, inner);

    setInterceptsMouseClicks (true, false);
    repaint();
}

RackImageButton::~RackImageButton()
{
    inner.removeListener (this);
    attachment.reset();
}

void RackImageButton::paint (juce::Graphics& g)
{
    const auto picture = currentPicture();

    if (! picture.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (picture, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
}

void RackImageButton::mouseDown (const juce::MouseEvent&)
{
    // The framework delivers the click asynchronously: the toggle flips, the attachment writes
    // the parameter and the toggle's onClick runs.
    if (acceptsPresses())
        inner.triggerClick();
}
