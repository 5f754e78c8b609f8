/*
 * Decides from the toggle's state and two flags whether its one picture is drawn, and returns a
 * null image to draw nothing.
 */
#include "views/RackImageToggleButton.h"

RackImageToggleButton::RackImageToggleButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                                              juce::Image pictureToShow, bool onlyWhenOn)
    : RackImageButton (state, parameterId), picture (std::move (pictureToShow)), showOnlyWhenOn (onlyWhenOn)
{
}

void RackImageToggleButton::setInverted (bool shouldBeInverted)
{
    inverted = shouldBeInverted;
    repaint();
}

bool RackImageToggleButton::showsPicture (bool on, bool onlyWhenOn, bool isInverted) noexcept
{
    // With onlyWhenOn false the inversion has no effect. Otherwise off and inverted gives false !=
    // true, so the picture shows.
    return ! onlyWhenOn || on != isInverted;
}

juce::Image RackImageToggleButton::currentPicture() const
{
    return showsPicture (getInnerButton().getToggleState(), showOnlyWhenOn, inverted) ? picture : juce::Image();
}

bool RackImageToggleButton::acceptsPresses() const
{
    return isEnabled() && getInnerButton().isEnabled();
}
