#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  A round value read-out drawn over a rack knob while it is pressed: fades in, holds after the
    release, fades out and hides. Takes over the knob's value callback (chaining the previous one)
    and listens to its mouse; gives both back when destroyed. Message thread only.
*/
class rackKnobValueOverlay : public juce::Component
{
public:
    rackKnobValueOverlay (juce::Slider& knob, std::function<juce::String()> formatValue,
                          int holdMs, int fadeInMs, int fadeOutMs);
    ~rackKnobValueOverlay() override;

    /** The per-timer step, with the millisecond counter. */
    void tick (juce::uint32 nowMs);

    void setFont (const juce::Font& newFont);

    /** The text drawn now (empty: nothing drawn). */
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

private:
    enum State { hidden, fadingIn, shown, held, fadingOut };

    class KnobListener : public juce::MouseListener
    {
    public:
        explicit KnobListener (rackKnobValueOverlay& o) : overlay (&o) {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        juce::Component::SafePointer<rackKnobValueOverlay> overlay;
    };

    juce::String formattedValue() const;
    void showValue();

    juce::Component::SafePointer<juce::Slider> knob;
    std::function<juce::String()> formatValue;
    juce::String text;
    juce::Font font;
    std::function<void()> previousOnValueChange;
    int state = hidden;
    juce::uint32 stateStartMs = 0;
    int holdMs = 0, fadeInMs = 0, fadeOutMs = 0;
    KnobListener knobListener { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (rackKnobValueOverlay)
};
