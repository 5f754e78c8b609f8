/*
 * Paints a switch from two sources: the fill follows the mouse through the hover amount, the label
 * follows the stored parameter value. A click changes only the button's toggle state here, so the
 * label changes once an attachment has passed that state on to the parameter.
 */
#include "views/ParameterLabelButton.h"

#include "ui/AnimationRegistries.h"
#include "ui/Palette.h"
#include "ui/SharedFonts.h"

ParameterLabelButton::ParameterLabelButton (juce::AudioProcessorValueTreeState& stateToUse, juce::String id,
                                            Label onLabel, Label offLabel)
    : state (stateToUse), parameterID (std::move (id)), whenOn (std::move (onLabel)), whenOff (std::move (offLabel))
{
    setClickingTogglesState (true);
    registerHover (this, false);
}

ParameterLabelButton::~ParameterLabelButton() = default;

bool ParameterLabelButton::isParameterOn() const
{
    const auto* raw = state.getRawParameterValue (parameterID);
    // An unknown parameter ID counts as off, so the button then shows its off label.
    return raw != nullptr && raw->load() > 0.5f;
}

juce::Colour ParameterLabelButton::fillColour (float hoverAmount, bool down)
{
    // The pressed fill ignores the hover amount, so it appears at once instead of gliding.
    if (down)
        return Palette::controlHoverFill.brighter (0.05f);

    return Palette::controlFill.interpolatedWith (Palette::controlHoverFill, juce::jlimit (0.0f, 1.0f, hoverAmount));
}

void ParameterLabelButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour (fillColour (getHoverAmount (this, highlighted || down), down));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);

    const auto& label = isParameterOn() ? whenOn : whenOff;
    g.setFont (makeMontserratMediumFont (18.0f));
    g.setColour (label.colour);
    g.drawText (label.text, getLocalBounds(), juce::Justification::centred, true);
}
