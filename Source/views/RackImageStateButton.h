#pragma once

#include "views/RackImageButton.h"

/** A rack switch or light with a picture for each state (either may be null: nothing drawn).
    Every press toggles it. */
class RackImageStateButton : public RackImageButton
{
public:
    RackImageStateButton (juce::AudioProcessorValueTreeState&, const juce::String& parameterId, juce::Image offPicture,
                          juce::Image onPicture);

private:
    juce::Image currentPicture() const override;
    bool acceptsPresses() const override { return true; }

    juce::Image offPicture, onPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackImageStateButton)
};
