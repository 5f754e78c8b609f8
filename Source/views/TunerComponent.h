#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The tuner overlay: a 608 x 400 card over the editor. It owns no audio logic: the reading,
    the reference pitch, the fast mode, MUTE and closing all go through the editor's callbacks. */
class TunerComponent : public juce::Component,
                       private juce::Timer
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
        double timestamp = 0.0;
    };

    TunerComponent (std::function<Reading()> readingSource, std::function<void()> closeCallback);
    ~TunerComponent() override;

    /** Stores both and reads the current mode once. */
    void setFastModeCallbacks (std::function<bool()> getter, std::function<void (bool)> setter);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (bool)> onMuteChanged;
    std::function<Reading()> getReading;
    std::function<void()> onClose;
    std::function<float()> getReferenceHz;
    std::function<void (float)> setReferenceHz;
    std::function<bool()> getFastMode;
    std::function<void (bool)> setFastMode;

    juce::TextButton muteButton { "MUTE" };

private:
    void timerCallback() override;

    Reading latest;
    bool fastMode = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerComponent)
};
