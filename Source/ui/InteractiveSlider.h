#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  The knob of the whole interface: a fixed drag sensitivity (much finer with Shift) and a reset
    gesture (Alt+click without moving, or double-click) that calls onReset and then re-sends the
    value, so listeners hear about it even when it did not change.
*/
class InteractiveSlider : public juce::Slider
{
public:
    InteractiveSlider() = default;
    ~InteractiveSlider() override = default;

    std::function<void()> onReset;

    /** Pixels for a full-range drag without and with Shift (500 and 4000 unless set). */
    void setDragSensitivity (int normalPixels, int finePixels);

    /** Sets the current value again with a synchronous notification. */
    void resendValue();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void applySensitivity (const juce::ModifierKeys& mods);
    void reset();

    int dragSensitivity[2] { 500, 4000 };
    bool resetArmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InteractiveSlider)
};
