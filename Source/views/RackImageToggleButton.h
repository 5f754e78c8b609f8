#pragma once

#include "views/RackImageButton.h"

/** A rack switch or light with one picture: shown in both states, or only while on (only while
    off when inverted). Ignores presses while it or its toggle is disabled. */
class RackImageToggleButton : public RackImageButton
{
public:
    RackImageToggleButton (juce::AudioProcessorValueTreeState&, const juce::String& parameterId, juce::Image picture,
                           bool showOnlyWhenOn);

    /** With showOnlyWhenOn, shows the picture while the state is off instead of on. */
    void setInverted (bool shouldBeInverted);

    /** Whether the picture is drawn for a state: the visibility table of these switches. */
    static bool showsPicture (bool on, bool showOnlyWhenOn, bool inverted) noexcept;

private:
    juce::Image currentPicture() const override;
    bool acceptsPresses() const override;

    juce::Image picture;
    const bool showOnlyWhenOn;
    bool inverted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackImageToggleButton)
};
