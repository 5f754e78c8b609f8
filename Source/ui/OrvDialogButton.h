#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dialog's button: body fades to the accent over 150 ms on hover; answers no keys itself. */
class OrvDialogButton : public juce::Button, private juce::Timer
{
public:
    OrvDialogButton (const juce::String& text, const juce::Font& font);

    void startHoverAnimation (float target);

    /** Current highlight amount 0..1. */
    float getHoverAmount() const noexcept { return hoverAmount; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void timerCallback() override;

    juce::Font font;
    float hoverAmount = 0.0f;
    float hoverFrom = 0.0f;
    float hoverTo = 0.0f;
    juce::uint32 hoverStartMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvDialogButton)
};
