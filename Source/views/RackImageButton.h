#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Base of the rack's picture switches and lights: an invisible toggle, bound to a boolean
    parameter, holds the state; this component only paints a picture for that state and hands
    presses on to the toggle. The toggle is never a child, so nothing of it is drawn. */
class RackImageButton : public juce::Component,
                        private juce::Button::Listener
{
public:
    ~RackImageButton() override;

    /** The state holder: its toggle state is the parameter's, its click writes the parameter. */
    juce::ToggleButton& getInnerButton() noexcept { return inner; }
    const juce::ToggleButton& getInnerButton() const noexcept { return inner; }

    /** Draws the present picture scaled to cover the bounds, centred; nothing for a null picture. */
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

protected:
    /** Binds the toggle to the parameter (unbound when the state has no such parameter). */
    RackImageButton (juce::AudioProcessorValueTreeState&, const juce::String& parameterId);

    virtual juce::Image currentPicture() const = 0;
    virtual bool acceptsPresses() const = 0;

private:
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override { repaint(); }

    juce::ToggleButton inner;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RackImageButton)
};
