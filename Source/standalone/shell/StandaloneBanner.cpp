/*
 * Runs the strip with the mute, record and settings buttons and the line of status text between
 * them. Mute and recording live in two Values shared with the caller; a change to either comes
 * back through valueChanged, which refreshes the buttons, the text and the timer. The setters
 * store one condition each and leave it to updateStatusLabel to pick the single message shown. One
 * timer drives the blinking dot, the fade of the record button's danger colour and the saved
 * notice, and stops when none of them needs it.
 */
#include "standalone/shell/StandaloneBanner.h"

#include "standalone/look/HoverAnimators.h"
#include "standalone/look/StandalonePalette.h"
#include "ui/AnimationRegistries.h"
#include "ui/SharedFonts.h"

namespace juce::gravlok_standalone
{
namespace
{
constexpr int fadeMs = 150;
constexpr int noticeHoldMs = 1500;
constexpr int blinkMs = 500;
const Identifier dangerAlphaId { "orv_danger_alpha" };

// Progress through a phase, held at 1 once its time is over: 75 ms of a 150 ms fade gives 0.5, 400
// ms gives 1. The duration must not be zero.
float fraction (uint32 elapsed, int duration)
{
    return jlimit (0.0f, 1.0f, (float) elapsed / (float) duration);
}

const char* slowHintFor (LossVerdict::Side side)
{
    return side == LossVerdict::Side::programLate ? StandaloneBanner::programSlowHint
         : side == LossVerdict::Side::device      ? StandaloneBanner::deviceSlowHint
                                                  : StandaloneBanner::lossSlowHint;
}
} // namespace

StandaloneBanner::StandaloneBanner (const Value& mute, const Value& recording)
{
    // Refers to the caller's Values rather than copying their contents, so a write here is seen
    // there and the other way round.
    muteValue.referTo (mute);
    recordingValue.referTo (recording);

    addAndMakeVisible (statusLabel);
    statusLabel.setText (muteHint, dontSendNotification);
    statusLabel.setFont (makeMontserratBoldFont (15.0f));
    statusLabel.setColour (Label::textColourId, StandalonePalette::bannerText);
    statusLabel.setJustificationType (Justification::centredLeft);

    for (auto* button : { &muteButton, &recordButton, &settingsButton })
    {
        addAndMakeVisible (*button);
        button->setLookAndFeel (&buttonLookAndFeel);
        installStandaloneHoverAnimator (*button);
        button->setTriggeredOnMouseDown (false);
    }

    // A click on the strip leaves the keyboard focus where it was (the editor's shortcuts).
    setMouseClickGrabsKeyboardFocus (false);

    // Covers only the children present at this point, so it has to stay after the label and
    // buttons are added.
    for (auto* child : getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }

    muteButton.getProperties().set ("dangerWhenOn", true);
    // With a handler installed, the click only asks for the opposite state and the handler decides
    // whether the Value changes. Without one, the click writes the shared Value itself.
    muteButton.onClick = [this]
    {
        const auto muted = (bool) muteValue.getValue();

        if (onMuteToggleRequested)
            onMuteToggleRequested (! muted);
        else
            muteValue = ! muted;
    };
    updateMuteButton();

    recordButton.getProperties().set ("dangerWhenOff", true);
    recordButton.getProperties().set ("dangerWhenOn", true);
    recordButton.getProperties().set (dangerAlphaId, 1.0);
    recordButton.onClick = [this] { if (onRecordClicked) onRecordClicked(); };
    updateRecordButton();

    settingsButton.setButtonText ("SETTINGS");
    settingsButton.onClick = [this] { if (onSettingsClicked) onSettingsClicked(); };

    muteValue.addListener (this);
    recordingValue.addListener (this);
    updateStatusLabel();
    // Needed even at the start: a banner created muted has just begun a danger fade in
    // updateMuteButton, and only the timer moves it on.
    updateTimer();
}

StandaloneBanner::~StandaloneBanner()
{
    muteValue.removeListener (this);
    recordingValue.removeListener (this);

    // The buttons use a look-and-feel owned by this object, and JUCE asserts when one is destroyed
    // while a component still refers to it.
    for (auto* button : { &muteButton, &recordButton, &settingsButton })
        button->setLookAndFeel (nullptr);
}

//==============================================================================
void StandaloneBanner::valueChanged (Value&)
{
    // A loss belongs to the take being recorded. It is dropped once recording is off, so the next
    // take does not open with the last one's message.
    if (! (bool) recordingValue.getValue())
        takeLoss = {};

    updateMuteButton();
    updateRecordButton();
    updateStatusLabel();
    updateTimer();
}

// Only sets up the fade; the caller must call updateTimer afterwards to have it run.
void StandaloneBanner::updateMuteButton()
{
    const auto muted = (bool) muteValue.getValue();

    // The record button is enabled only while not muted, so its enabled flag remembers the last
    // mute state. Equality means that mute has changed; a call without a change does not restart
    // the fade.
    if (recordButton.isEnabled() == muted)
    {
        // Starts from the present alpha, so a reversal does not jump: unmuted at 0.4 on the way
        // down, it climbs from 0.4 to 1.
        dangerFadeFrom = dangerAlpha;
        dangerFadeTo = muted ? 0.0f : 1.0f;
        dangerFadeStart = readAnimationClock();
        dangerFadeRunning = true;
    }

    muteButton.setToggleState (muted, dontSendNotification);
    muteButton.setButtonText (muted ? "MUTED" : "LIVE");
    recordButton.setEnabled (! muted);

    muteButton.repaint();
    recordButton.repaint();
    settingsButton.repaint();
}

void StandaloneBanner::updateRecordButton()
{
    const auto recording = (bool) recordingValue.getValue();
    recordButton.setToggleState (recording, dontSendNotification);
    recordButton.setButtonText (recording ? "STOP" : "REC");
    // The dot starts lit, so a new take shows at once instead of after the first blink interval.
    blinkOn = recording;
    recordButton.repaint();
    settingsButton.setEnabled (! recording);
    settingsButton.repaint();
    repaint();
}

void StandaloneBanner::updateStatusLabel()
{
    // A running notice hides every condition below; when it ends, the condition that still holds
    // shows again.
    if (noticePhase != 0)
    {
        statusLabel.setText (noticeText, dontSendNotification);
        statusLabel.setAlpha (noticeAlpha);
        statusLabel.setVisible (noticeAlpha > 0.0f);
    }
    else if (jackServerGone || deviceStopped || silentDevice.isNotEmpty() || missingDevice.isNotEmpty() || ! deviceAvailable
             || takeLoss.isTold() || deviceTiming != DeviceClock::Verdict::keepsTime || separateClocks
             || (bool) muteValue.getValue())
    {
        // The first match wins, the gravest first: a stopped device that is also muted shows the
        // stopped hint. Keep this chain in step with the test above it, since a condition named
        // only in the test would show the mute hint.
        statusLabel.setText (jackServerGone ? String (jackServerGoneHint)
                             : deviceStopped ? String (deviceStoppedHint)
                             : silentDevice.isNotEmpty() ? silentDevice
                             : missingDevice.isNotEmpty() ? missingDevice
                             : ! deviceAvailable ? String (noDeviceHint)
                             : takeLoss.isTold() ? describeTakeLoss (takeLoss)
                             : deviceTiming == DeviceClock::Verdict::runsBehind ? String (slowHintFor (behindSide))
                             : deviceTiming == DeviceClock::Verdict::runsAhead ? String (deviceFastHint)
                             : separateClocks ? String (separateClocksHint)
                                              : String (muteHint),
                             dontSendNotification);
        statusLabel.setAlpha (1.0f);
        statusLabel.setVisible (true);
    }
    else
    {
        statusLabel.setVisible (false);
        statusLabel.setAlpha (0.0f);
    }
}

void StandaloneBanner::setDeviceAvailable (bool available)
{
    deviceAvailable = available;
    updateStatusLabel();
}

void StandaloneBanner::setJackServerGone (bool gone)
{
    jackServerGone = gone;
    updateStatusLabel();
}

void StandaloneBanner::setDeviceStopped (bool stopped)
{
    deviceStopped = stopped;
    updateStatusLabel();
}

void StandaloneBanner::setMissingDevice (const String& status)
{
    missingDevice = status;
    updateStatusLabel();
}

void StandaloneBanner::setDeviceTiming (DeviceClock::Verdict verdict, LossVerdict::Side side)
{
    // A stop is told through setDeviceStopped. Kept as a timing verdict it would pass the test in
    // updateStatusLabel without a text of its own, and could end up as the mute hint.
    deviceTiming = verdict == DeviceClock::Verdict::stopped ? DeviceClock::Verdict::keepsTime : verdict;
    behindSide = side;
    updateStatusLabel();
}

void StandaloneBanner::setSeparateClocks (bool separate)
{
    separateClocks = separate;
    updateStatusLabel();
}

void StandaloneBanner::setSilentDevice (bool silent, const String& inputName, const String& outputName)
{
    // The text doubles as the flag: empty means that the device is not silent.
    silentDevice = silent ? describeSilence (inputName, outputName) : String();
    updateStatusLabel();
}

String StandaloneBanner::describeSilence (const String& inputName, const String& outputName)
{
    const auto* wayOut = " Choose another device in SETTINGS.";

    // One name is enough when the other is empty or the same, and with neither the sentence speaks
    // of "The audio device". Two different names are both given, since silence alone does not tell
    // which is at fault.
    if (inputName.isEmpty() || outputName.isEmpty() || inputName == outputName)
        return (inputName.isNotEmpty() ? inputName : outputName.isNotEmpty() ? outputName : String ("The audio device"))
               + " delivers no audio." + wayOut;

    return "No audio comes through " + inputName + " and " + outputName + "." + wayOut;
}

void StandaloneBanner::setTakeLoss (const TakeRecorder::DeviceLoss& loss)
{
    // A report that arrives after the take has ended is discarded.
    takeLoss = (bool) recordingValue.getValue() ? loss : TakeRecorder::DeviceLoss {};
    updateStatusLabel();
}

String StandaloneBanner::describeTakeLoss (const TakeRecorder::DeviceLoss& loss)
{
    const auto why = loss.describeSide();
    return "This take lacks " + loss.describe() + " so far" + (why.isEmpty() ? "." : ": " + why + ".");
}

void StandaloneBanner::showRecordingSavedNotice (int takeNumber)
{
    noticeText = "Rec " + String (takeNumber) + " DI + Amp saved successfully.";
    // Phases run 1 (fade in), 2 (hold), 3 (fade out) and back to 0 (no notice), about 1.8 seconds
    // in all. A second notice during the first starts again from phase 1.
    noticePhase = 1;
    noticePhaseStart = readAnimationClock();
    noticeAlpha = 0.0f;
    statusLabel.setText (noticeText, dontSendNotification);
    statusLabel.setAlpha (0.0f);
    statusLabel.setVisible (true);
    updateStatusLabel();
    updateTimer();
}

void StandaloneBanner::updateTimer()
{
    const auto mustRun = noticePhase != 0 || (bool) recordingValue.getValue() || dangerFadeRunning;

    // A timer already running is left alone, as starting it again would put off its next tick.
    if (mustRun && ! isTimerRunning())
        startTimer (16);
    else if (! mustRun)
        stopTimer();
}

void StandaloneBanner::timerCallback()
{
    const auto now = readAnimationClock();
    auto needsRepaint = false;

    if ((bool) recordingValue.getValue())
    {
        if (now - lastBlinkToggle >= (uint32) blinkMs)
        {
            lastBlinkToggle = now;
            blinkOn = ! blinkOn;
            needsRepaint = true;
        }
    }
    else if (blinkOn)
    {
        blinkOn = false;
        needsRepaint = true;
    }

    if (dangerFadeRunning)
    {
        // At 75 ms of a fade from 1 to 0 the alpha is 0.5. The tick on which t reaches 1 still
        // writes the end value before the flag drops, so the fade lands exactly on its target.
        const auto t = fraction (now - dangerFadeStart, fadeMs);
        dangerAlpha = dangerFadeFrom + (dangerFadeTo - dangerFadeFrom) * t;
        recordButton.getProperties().set (dangerAlphaId, (double) dangerAlpha);
        dangerFadeRunning = t < 1.0f;
        needsRepaint = true;
    }

    if (noticePhase != 0)
    {
        const auto elapsed = now - noticePhaseStart;

        if (noticePhase == 1)
        {
            noticeAlpha = fraction (elapsed, fadeMs);

            if (elapsed >= (uint32) fadeMs)
            {
                noticePhase = 2;
                noticeAlpha = 1.0f;
                // The next phase counts from this tick, not from when the last one was due to end,
                // so a late tick lengthens the notice rather than cutting the hold short.
                noticePhaseStart = now;
            }
        }
        else if (noticePhase == 2)
        {
            noticeAlpha = 1.0f;

            if (elapsed >= (uint32) noticeHoldMs)
            {
                noticePhase = 3;
                noticePhaseStart = now;
            }
        }
        else
        {
            noticeAlpha = 1.0f - fraction (elapsed, fadeMs);

            if (elapsed >= (uint32) fadeMs)
            {
                noticePhase = 0;
                noticeAlpha = 0.0f;
            }
        }

        needsRepaint = true;
        // Comes after the phase change, so the tick that ends the notice already puts back the
        // text of a lasting condition.
        updateStatusLabel();
    }

    // Last, once blink, fade and notice have settled their state, so the timer stops on the very
    // tick that finishes the last of them.
    updateTimer();

    if (needsRepaint)
        repaint();
}

//==============================================================================
void StandaloneBanner::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto centred = (h - 50) / 2;
    // A strip 70 high puts the buttons at 10 + 8 = 18; at 50 or less they stay at 8.
    const auto y = centred > 0 ? centred + 8 : 8;

    muteButton.setBounds (16, y, 112, 32);
    settingsButton.setBounds (w - 128, y, 112, 32);
    recordButton.setBounds (settingsButton.getX() - 120, y, 112, 32);
    // Takes what is left between the buttons with a gap of 8 on each side: at a width of 600 it
    // runs from 136 to 344. In a narrow strip the width stops at 0 instead of going negative.
    statusLabel.setBounds (muteButton.getRight() + 8, y, jmax (0, recordButton.getX() - muteButton.getRight() - 16), 32);
}

void StandaloneBanner::paint (Graphics& g)
{
    g.fillAll (StandalonePalette::bannerBackground);
    const auto line = jmin (getHeight(), 1);
    g.setColour (StandalonePalette::buttonFill);
    g.fillRect (0, getHeight() - line, getWidth(), line);
}

// Painted after the children because the mark lies on top of the record button, in the banner's
// own coordinates.
void StandaloneBanner::paintOverChildren (Graphics& g)
{
    if (! recordButton.isVisible() || ! recordButton.getToggleState())
        return;

    const auto b = recordButton.getBounds().toFloat();
    g.setColour (Colour (0xe6ffffff));
    g.drawEllipse (b.getX() + 22.0f, b.getY() + b.getHeight() / 2.0f - 6.0f, 12.0f, 12.0f, 1.0f);

    // The dot is 9 across inside a ring of 12, and its offset of 1.5 more keeps the two
    // concentric.
    if (blinkOn)
        g.fillEllipse (b.getX() + 23.5f, b.getY() + b.getHeight() / 2.0f - 4.5f, 9.0f, 9.0f);
}
} // namespace juce::gravlok_standalone
