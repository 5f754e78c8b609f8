#pragma once

#include "standalone/audio/take/TakeRecorder.h"
#include "standalone/look/ButtonLookAndFeel.h"

#include <functional>

namespace juce::gravlok_standalone
{
/** The 49-pixel strip above the editor: MUTED/LIVE, a status text, REC/STOP with a blinking
    dot, SETTINGS, and the short notice that a take was saved. Follows the holder's mute and
    recording values; reports clicks through callbacks. Its 16 ms timer runs only while a
    notice, a take or the REC fade moves. Times come from the animation clock (tests move it).
    It never takes the keyboard focus. */
class StandaloneBanner : public Component,
                         private Value::Listener,
                         public Timer
{
public:
    StandaloneBanner (const Value& muteValue, const Value& recordingValue);
    ~StandaloneBanner() override;

    static constexpr int height = 49;

    std::function<void (bool)> onMuteToggleRequested;
    std::function<void()> onRecordClicked, onSettingsClicked;

    /** Shows "Rec <n> DI + Amp saved successfully." for 1.5 s between two 150 ms fades. */
    void showRecordingSavedNotice (int takeNumber);

    void paint (Graphics&) override;
    void paintOverChildren (Graphics&) override;
    void resized() override;
    void timerCallback() override;

    TextButton& getMuteButton() noexcept      { return muteButton; }
    TextButton& getRecordButton() noexcept    { return recordButton; }
    TextButton& getSettingsButton() noexcept  { return settingsButton; }
    Label& getStatusLabel() noexcept          { return statusLabel; }
    int getNoticePhase() const noexcept       { return noticePhase; }
    float getNoticeAlpha() const noexcept     { return noticeAlpha; }
    bool isBlinkOn() const noexcept           { return blinkOn; }
    float getDangerAlpha() const noexcept     { return dangerAlpha; }

    /** Without an open device the status says so (unless a notice runs). */
    void setDeviceAvailable (bool available);

    /** While the JACK server is gone the status says so, before anything but a notice. */
    void setJackServerGone (bool gone);

    /** While the device that stopped working is awaited the status says so, as for JACK. */
    void setDeviceStopped (bool stopped);

    /** While the saved device is missing the status says what plays in its place (empty: none
        missing), after a stopped device or server. */
    void setMissingDevice (const String& status);

    /** While the device runs slower (runsBehind) or faster (runsAhead) than real time the status
        says so, and the way out; after a take's loss. Who lost the audio is named only where the
        evidence names a side (behindSide); else the loss alone is told. */
    void setDeviceTiming (DeviceClock::Verdict verdict, LossVerdict::Side behindSide = LossVerdict::Side::device);

    /** While the open device delivers nothing the status names it (its input's and output's
        names), after a stopped device or server. */
    void setSilentDevice (bool silent, const String& inputName, const String& outputName);

    /** While the device's input and output run on separate clocks the status says so, and the
        way out; last before the mute hint. */
    void setSeparateClocks (bool separate);

    /** While a take runs and has lost audio the status says how much, after a missing device;
        the take's end clears it. */
    void setTakeLoss (const TakeRecorder::DeviceLoss& loss);

    static constexpr const char* muteHint = "Check your audio settings before unmuting.";
    static constexpr const char* noDeviceHint = "No audio device is available. Open SETTINGS to choose one.";
    static constexpr const char* jackServerGoneHint = "The JACK server has stopped. Waiting for it to return.";
    static constexpr const char* deviceStoppedHint = "The audio device has stopped. Waiting for it to return.";
    static constexpr const char* deviceSlowHint
        = "The audio device runs slower than real time and loses audio. Choose a larger buffer size in SETTINGS.";
    static constexpr const char* programSlowHint
        = "The program cannot keep up and loses audio; the device keeps time. Real time (RealtimeKit), a larger buffer or less load helps.";
    static constexpr const char* lossSlowHint = "Audio drops out now and then. A larger buffer size in SETTINGS may help.";
    static constexpr const char* separateClocksHint
        = "Input and output run on separate clocks, which costs a click now and then. Choose one interface for both in SETTINGS.";
    static constexpr const char* deviceFastHint
        = "The audio device runs faster than real time. Choose another device in SETTINGS.";

    /** "This take lacks about 2.4 s of audio so far.", and where the evidence names a side,
        "... so far: the program could not keep up." */
    static String describeTakeLoss (const TakeRecorder::DeviceLoss& loss);

    /** "A delivers no audio. ...", or for an input and an output of their own, "No audio comes
        through A and B. ..."; "The audio device ..." when it has no name. */
    static String describeSilence (const String& inputName, const String& outputName);

private:
    void valueChanged (Value&) override;
    void updateMuteButton();
    void updateRecordButton();
    void updateStatusLabel();
    void updateTimer();

    Value muteValue, recordingValue;
    ButtonLookAndFeel buttonLookAndFeel;
    TextButton muteButton, recordButton, settingsButton;
    Label statusLabel;

    String noticeText, missingDevice, silentDevice;
    int noticePhase = 0;   // 0 none, 1 fading in, 2 holding, 3 fading out
    float noticeAlpha = 0.0f;
    uint32 noticePhaseStart = 0, lastBlinkToggle = 0;
    bool blinkOn = false, deviceAvailable = true, jackServerGone = false, deviceStopped = false,
         separateClocks = false;
    DeviceClock::Verdict deviceTiming = DeviceClock::Verdict::keepsTime;
    LossVerdict::Side behindSide = LossVerdict::Side::device;
    TakeRecorder::DeviceLoss takeLoss;
    float dangerAlpha = 1.0f, dangerFadeFrom = 1.0f, dangerFadeTo = 1.0f;
    uint32 dangerFadeStart = 0;
    bool dangerFadeRunning = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneBanner)
};
} // namespace juce::gravlok_standalone
