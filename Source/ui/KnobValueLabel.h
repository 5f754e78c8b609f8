#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  Makes a label show a knob's value while the knob is dragged, hold it, fade it out and return
    to the knob's name (or to nothing). Takes over the slider's value and drag callbacks, chaining
    the previous ones, and hands them back when destroyed. Message thread only.
*/
class KnobValueLabel
{
public:
    KnobValueLabel (juce::Slider& slider, juce::Label& label, std::function<juce::String()> formatValue,
                    bool showNameWhenIdle, juce::String nameText, double holdSeconds, double fadeSeconds);
    ~KnobValueLabel();

    /** The per-timer step, with the millisecond counter. */
    void tick (juce::uint32 nowMs);

private:
    enum State { hidden, nameShown, valueFadingIn, valueShown, valueHeld, valueFadingOut, nameFadingIn };

    juce::String formattedValue() const;
    void showValue();

    juce::Component::SafePointer<juce::Slider> slider;
    juce::Component::SafePointer<juce::Label> label;
    std::function<juce::String()> formatValue;
    bool showNameWhenIdle = true;
    juce::String nameText;
    int holdMs = 0;
    int fadeMs = 150;
    int fadeInMs = 50;
    juce::Colour textColour { juce::Colours::white };
    juce::Font font;
    std::function<void()> previousOnValueChange, previousOnDragStart, previousOnDragEnd;
    int state = hidden;
    juce::uint32 stateStartMs = 0;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobValueLabel)
};
