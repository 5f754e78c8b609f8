#pragma once

#include "views/AmpView.h"

#include <functional>

/** The small card behind the advanced switches. */
class AmpView::AdvancedAmpCard : public juce::Component
{
public:
    AdvancedAmpCard() = default;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedAmpCard)
};

/** A switch's click handler: fades its text towards its new state, then runs the handler it
    replaced. Clicks, not state changes, so hovering does not flash; a button attachment's update
    sends a click too, so automation and presets flash the text as well. */
struct AmpView::ToggleStateCallback
{
    juce::Component::SafePointer<juce::Button> button;
    std::function<void()> previous;

    void operator()() const;
};
