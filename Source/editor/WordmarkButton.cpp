#include "editor/WordmarkButton.h"

#include "ui/AnimationRegistries.h"

WordmarkButton::WordmarkButton() : juce::Button ("GRAVLOK")
{
    setButtonText ("GRAVLOK");
    registerHover (this, false);
}

void WordmarkButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto hover = getHoverAmount (this, highlighted || down);

    // Nothing at rest: the top bar looks as it did before the wordmark became a button.
    if (hover <= 0.0f || ! isEnabled())
        return;

    g.setColour (juce::Colours::white.withAlpha (hover * 0.15f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
}
