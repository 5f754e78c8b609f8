#pragma once

#include "views/TunerMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The tuner overlay: a 608 x 400 card over the editor. It owns no audio logic: the reading,
    the reference pitch, the fast mode, MUTE and closing all go through the editor's callbacks.
    Everything moves on its own 16 ms timer. */
class TunerComponent : public juce::Component,
                       public juce::Timer,
                       private juce::Button::Listener
{
public:
    /** One analysis result, copied by the editor under the processor's tuner mutex. */
    struct Reading
    {
        float frequencyHz = 0.0f;
        float cents = 0.0f;
        juce::String noteName;
        float confidence = 0.0f;
        float signalLevel = 0.0f;
        bool valid = false;
        int midiNote = 0;
        /** Seconds on the view's clock; a value not above 0 means "now". */
        double timestamp = 0.0;
    };

    /** The A4 reference: drag vertically (8 px per Hz), wheel, double-click for 440. */
    class ReferenceControl : public juce::Component
    {
    public:
        std::function<float()> getReference;
        std::function<void (float)> onChange;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;

        float getValue() const noexcept { return value; }

    private:
        void refreshFromSource();
        void changeTo (float hz);

        bool dragging = false;
        int dragStartY = 0;
        float dragStartValue = 440.0f;
        float value = 440.0f;
    };

    /** The MUTE switch: grey when off, red when on, with hover and click flash. */
    class MuteLNF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    };

    TunerComponent (std::function<Reading()> readingSource, std::function<void()> closeCallback);
    ~TunerComponent() override;

    /** Stores both, reads the current mode once and colours the title by it. */
    void setFastModeCallbacks (std::function<bool()> getter, std::function<void (bool)> setter);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    std::function<void (bool)> onMuteChanged;
    std::function<Reading()> getReading;
    std::function<void()> onClose;
    std::function<float()> getReferenceHz;
    std::function<void (float)> setReferenceHz;
    std::function<bool()> getFastMode;
    std::function<void (bool)> setFastMode;

    /** Seconds on the clock the readings are stamped with (the high-resolution millisecond
        counter); tests put their own in. */
    std::function<double()> clock { [] { return juce::Time::getMillisecondCounterHiRes() * 0.001; } };

    juce::TextButton muteButton { "MUTE" };

private:
    friend struct TunerComponentTestAccess;

    void buttonClicked (juce::Button*) override;
    void updateTitleColour();
    void updateHover (TunerMeter::Fade&, bool& lastHover, bool hovering, juce::Component&, const char* property, double now);
    void updateNeedle (bool fresh, double now, const TunerMeter::Timing&);
    void updateNoteText (bool fresh, double now, const TunerMeter::Timing&);
    void updateLabels (bool fresh, double now);
    juce::Rectangle<int> meterArea() const;

    Reading latest;
    juce::Label titleLabel, noteLabel, frequencyLabel, centsLabel;
    ReferenceControl referenceControl;
    MuteLNF muteLook;
    bool fastMode = true;

    TunerMeter::Fade muteHover, referenceHover, activeMix;
    bool lastMuteHover = false, lastReferenceHover = false;
    TunerMeter::Fade clickFlash;

    double lastFreshTime = 0.0;
    bool inTune = false;
    double inTuneStart = -1.0;

    TunerMeter::State meter;
    float displayedCents = 0.0f;
    double fadeStart = 0.0;
    float fadeStartAlpha = 1.0f;

    juce::String noteShown { "-" }, notePending { "-" };
    float noteFactor = 1.0f, noteAlphaShown = 0.35f, noteAlphaPending = 0.35f;
    int notePhase = 0;
    double notePhaseStart = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerComponent)
};
