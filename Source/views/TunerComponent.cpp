/*
 * Lays out the tuner card and animates it from a timer that runs for the component's whole life.
 * Each tick polls the reading callback, decides whether the reading is fresh, then updates needle,
 * note text and labels and repaints. The needle comes first because it sets the idle flag and the
 * smoothed cents that the other steps read. Mouse and button handlers keep little state of their
 * own and pass changes on through the owner's callbacks.
 */
#include "views/TunerComponent.h"

#include "ui/SharedFonts.h"
#include "ui/SoftCard.h"

#include <cmath>

namespace
{
const juce::Colour labelGrey { 0xff669bbc };
const juce::Colour noteWhite { 0xffe6e7e8 };
const juce::Colour fastTitle { 0xffe6e7e8 };
const juce::Colour slowTitle { 0xff669cbd };

constexpr double hoverSeconds = 0.15;
constexpr double clickFlashSeconds = 0.15;
constexpr double freshSeconds = 0.35;
constexpr double inTuneFlashSeconds = 0.15;

const juce::Rectangle<int> titleBounds { 18, 40, 192, 40 };

void setUpLabel (juce::Component& parent, juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    // Labels let the mouse through, so a release over the title reaches this component's mouseUp.
    label.setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
}

juce::String noteNameOf (int midiNote)
{
    static const char* const names[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    // Clamping first keeps the index within the table: note 69 gives 69 % 12 = 9, "A", and a
    // negative note becomes 0, "C".
    return names[juce::jlimit (0, 127, midiNote) % 12];
}
} // namespace

TunerComponent::TunerComponent (std::function<Reading()> readingSource, std::function<void()> closeCallback)
    : getReading (std::move (readingSource)), onClose (closeCallback)
{
    setOpaque (false);

    setUpLabel (*this, titleLabel, "TUNER", makeMontserratMediumFont (50.0f), fastTitle);
    updateTitleColour();

    // The lambdas look the callbacks up on each call, so the owner may assign them after
    // construction; until then the control reads 440 Hz.
    referenceControl.getReference = [this] { return getReferenceHz ? getReferenceHz() : 440.0f; };
    referenceControl.onChange = [this] (float hz)
    {
        if (setReferenceHz)
            setReferenceHz (hz);
    };
    addAndMakeVisible (referenceControl);

    setUpLabel (*this, noteLabel, "-", makeMontserratBoldFont (96.0f), juce::Colour (0x66e6e7e8));
    setUpLabel (*this, frequencyLabel, {}, makeMontserratMediumFont (20.0f), labelGrey);
    setUpLabel (*this, centsLabel, {}, makeMontserratMediumFont (20.0f), labelGrey);

    addAndMakeVisible (muteButton);
    muteButton.setWantsKeyboardFocus (false);
    muteButton.setLookAndFeel (&muteLook);
    muteButton.setClickingTogglesState (true);
    // The button starts switched on without a notification, and the listener is added afterwards,
    // so onMuteChanged does not report this first state.
    muteButton.setToggleState (true, juce::dontSendNotification);
    muteButton.addListener (this);

    startTimer (16);
}

TunerComponent::~TunerComponent()
{
    stopTimer();
    muteButton.removeListener (this);
    // muteLook is declared after muteButton and so is destroyed before it; the button must drop
    // its pointer here.
    muteButton.setLookAndFeel (nullptr);
}

void TunerComponent::setFastModeCallbacks (std::function<bool()> getter, std::function<void (bool)> setter)
{
    getFastMode = std::move (getter);
    setFastMode = std::move (setter);

    // Without a getter the mode stays as it was, which is fast until something changes it.
    if (getFastMode)
        fastMode = getFastMode();
    updateTitleColour();
}

void TunerComponent::updateTitleColour()
{
    titleLabel.setColour (juce::Label::textColourId, fastMode ? fastTitle : slowTitle);
}

//==============================================================================
void TunerComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    titleLabel.setBounds (titleBounds);
    referenceControl.setBounds ((w - 96) / 2, 40, 96, 40);
    muteButton.setBounds (w - 128, 40, 96, 40);

    // The height inside an 8 px margin is dealt out from the top, each band taking at most what is
    // left, so a small view shrinks the lower bands to 0 and never below. At 608 x 400, b is 384
    // and the bands are 40, 160, 30, 128 and 24.
    const auto a = juce::jmax (w - 16, 0), b = juce::jmax (h - 16, 0);
    const auto h1 = juce::jmin (b, 40);
    const auto h2 = juce::jmin (b - h1, 160);
    const auto h3 = juce::jmin (b - h1 - h2, 30);
    const auto h4 = juce::jmin (b - h1 - h2 - h3, 128);
    const auto h5 = juce::jmin (b - h1 - h2 - h3 - h4, 24);

    noteLabel.setBounds (8, h1 + 8, a, h2);
    // This label and the cents label sit 16 px above their bands' own place: 40 + 160 - 8 = 192
    // instead of 208.
    frequencyLabel.setBounds (8, h1 + h2 - 8, a, h3);
    centsLabel.setBounds (8, h1 + h2 + h3 + h4 - 8, a, h5);
}

// Repeats the band split of resized(), so a change to one must be made in both. At 608 x 400 it
// gives x 28, y 228, 552 x 116, which fits between the frequency label ending at 222 and the cents
// label starting at 350.
juce::Rectangle<int> TunerComponent::meterArea() const
{
    const auto a = juce::jmax (getWidth() - 16, 0), b = juce::jmax (getHeight() - 16, 0);
    const auto h1 = juce::jmin (b, 40);
    const auto h2 = juce::jmin (b - h1, 160);
    const auto h3 = juce::jmin (b - h1 - h2, 30);
    const auto h4 = juce::jmin (b - h1 - h2 - h3, 128);
    return { 28, h1 + h2 + h3 - 2, juce::jmax (a - 40, 0), juce::jmax (h4 - 12, 0) };
}

void TunerComponent::paint (juce::Graphics& g)
{
    SoftCardStyle style;
    style.shadow1OffsetY = 15.0f;
    style.shadow2OffsetY = 4.0f;
    style.topHighlight = juce::Colours::white.withAlpha (0.18f);
    style.outlineColour = juce::Colours::white.withAlpha (0.08f);
    style.cornerRadius = 16.0f;
    drawSoftCard (g, getLocalBounds().toFloat(), style);

    TunerMeter::paint (g, meterArea().toFloat(), meter);
}

//==============================================================================
void TunerComponent::mouseDown (const juce::MouseEvent& e)
{
    // A press inside the card does nothing here; the title reacts on release, in mouseUp.
    if (! getLocalBounds().contains (e.getPosition()) && onClose)
        onClose();
}

void TunerComponent::mouseUp (const juce::MouseEvent& e)
{
    // Only the release point counts, wherever on the card the press began.
    if (! titleBounds.contains (e.getPosition()))
        return;

    // The flip shows at once, but timerCallback reads the mode back through getFastMode, so the
    // owner's answer wins on the next tick.
    fastMode = ! fastMode;
    if (setFastMode)
        setFastMode (fastMode);
    updateTitleColour();
    repaint (titleBounds);
}

void TunerComponent::buttonClicked (juce::Button* button)
{
    if (button != &muteButton)
        return;

    // The button has already toggled when it reports a click, so this is the new state.
    if (onMuteChanged)
        onMuteChanged (muteButton.getToggleState());

    // A fade starts from its current value, so the value must be 1 before the fade towards 0
    // begins.
    clickFlash.value = 1.0f;
    clickFlash.startTowards (0.0f, clock(), clickFlashSeconds);
}

//==============================================================================
void TunerComponent::timerCallback()
{
    const auto now = clock();

    // Polling the mode picks up changes made outside this view.
    if (getFastMode)
        if (const auto fast = getFastMode(); fast != fastMode)
        {
            fastMode = fast;
            updateTitleColour();
        }
    const auto timing = TunerMeter::Timing::forMode (fastMode);

    // The mixes are stored as component properties, which the controls' drawing code reads back
    // under the same names.
    updateHover (muteHover, lastMuteHover, muteButton.isMouseOver(), muteButton, "orv_muteHoverMix", now);
    muteButton.getProperties().set ("orv_muteClickFlashMix", (double) clickFlash.update (now));
    updateHover (referenceHover, lastReferenceHover, referenceControl.isMouseOver(), referenceControl, "orv_refHoverMix", now);

    if (getReading)
        latest = getReading();

    // A timestamp not above 0 counts as age 0. With the 0.35 s limit, a valid reading 0.2 s old is
    // fresh and one 0.4 s old is not.
    const auto age = latest.timestamp > 0.0 ? now - latest.timestamp : 0.0;
    const auto fresh = latest.valid && age <= freshSeconds;
    if (fresh)
        lastFreshTime = now;

    updateNeedle (fresh, now, timing);
    updateNoteText (fresh, now, timing);
    updateLabels (fresh, now);
    repaint();
}

void TunerComponent::updateHover (TunerMeter::Fade& fade, bool& lastHover, bool hovering, juce::Component& target,
                                  const char* property, double now)
{
    // The fade restarts only when the hover state flips; restarting it on each tick would keep it
    // from ever finishing.
    if (hovering != lastHover)
    {
        lastHover = hovering;
        fade.startTowards (hovering ? 1.0f : 0.0f, now, hoverSeconds);
    }
    target.getProperties().set (property, (double) fade.update (now));
}

void TunerComponent::updateNeedle (bool fresh, double now, const TunerMeter::Timing& timing)
{
    // The needle stays active for the silence time after the last fresh tick. In fast mode that is
    // 0.32 s on top of the 0.35 s a stamped reading stays fresh, so about 0.67 s in all.
    const auto idle = ! fresh && now - lastFreshTime >= timing.silence;

    if (idle)
    {
        // The needle drifts back to the centre, losing 7 % per tick: 20 cents becomes 18.6, then
        // about 17.3.
        meter.smoothedCents *= 0.93f;
        displayedCents = meter.smoothedCents;

        // meter.idle still holds the previous tick's state here, so the fade's start is recorded
        // once, on the change from active to idle.
        if (! meter.idle)
        {
            fadeStart = now;
            fadeStartAlpha = meter.needleAlpha > 0.0f ? meter.needleAlpha : 1.0f;
        }
        meter.needleAlpha = (1.0f - TunerMeter::ease ((now - fadeStart) / timing.idleFade)) * fadeStartAlpha;
    }
    else
    {
        const auto target = TunerMeter::compressCents (latest.cents);
        // Each tick covers a fixed share of the remaining distance, with a smaller share near the
        // centre to steady the needle. In fast mode a target of 20 moves it from 0 to 3.6, then to
        // about 6.55.
        const auto factor = std::abs (target) < 4.0f ? timing.centreSmoothing : timing.farSmoothing;
        meter.smoothedCents += (target - meter.smoothedCents) * factor;
        displayedCents = juce::jlimit (-50.0f, 50.0f, meter.smoothedCents);
        meter.needleAlpha = 1.0f;
    }

    // Each smoothing step builds on the last, so one NaN would otherwise stay in the average for
    // good; both values restart from 0.
    if (! std::isfinite (displayedCents))
        displayedCents = 0.0f;
    if (! std::isfinite (meter.smoothedCents))
        meter.smoothedCents = displayedCents;

    // Must run before meter.idle is overwritten, as the comparison detects the change. The signal
    // view fades in over 0.1 s and out over 0.3 s.
    if (idle != meter.idle)
        activeMix.startTowards (idle ? 0.0f : 1.0f, now, idle ? 0.3 : 0.1);
    meter.idle = idle;
    meter.activeMix = activeMix.update (now);
}

void TunerComponent::updateNoteText (bool fresh, double now, const TunerMeter::Timing& timing)
{
    if (fresh)
    {
        notePending = noteNameOf (latest.midiNote);
        noteAlphaPending = 1.0f;
    }
    else if (meter.idle)
    {
        notePending = "-";
        noteAlphaPending = 0.4f;
    }
    else
    {
        // A reading that is stale but not yet idle keeps the shown note, so short gaps cause no
        // flicker.
        notePending = noteShown;
        noteAlphaPending = noteAlphaShown;
    }

    // Phase 0 is steady, 1 fades the old text out and 2 fades the new one in. Each fade lasts
    // noteCrossfade, so a change takes about 0.2 s in fast mode.
    const auto t = (now - notePhaseStart) / timing.noteCrossfade;
    if (notePhase == 0)
    {
        noteFactor = 1.0f;
        if (notePending != noteShown || noteAlphaPending != noteAlphaShown)
        {
            notePhase = 1;
            notePhaseStart = now;
        }
    }
    else if (notePhase == 1)
    {
        noteFactor = 1.0f - TunerMeter::ease (t);
        if (t >= 1.0)
        {
            // The text is swapped while invisible and takes the newest pending note, so notes that
            // came and went during the fade-out are never shown.
            noteShown = notePending;
            noteAlphaShown = noteAlphaPending;
            notePhase = 2;
            notePhaseStart = now;
        }
    }
    else
    {
        noteFactor = TunerMeter::ease (t);
        if (t >= 1.0)
            notePhase = 0;
    }

    noteLabel.setText (noteShown, juce::dontSendNotification);
    noteLabel.setColour (juce::Label::textColourId, noteWhite.withAlpha (noteAlphaShown * noteFactor));
}

void TunerComponent::updateLabels (bool fresh, double now)
{
    // Uses the smoothed value, so the flash agrees with the needle rather than with the raw
    // reading. Only the step into the 1 cent range starts it; staying in tune lets the colour
    // return to grey after 0.15 s.
    const auto inTuneNow = fresh && std::abs (meter.smoothedCents) <= 1.0f;
    if (inTuneNow && ! inTune)
        inTuneStart = now;
    inTune = inTuneNow;

    const auto flashing = inTuneStart > 0.0 && now - inTuneStart <= inTuneFlashSeconds;
    auto colour = flashing ? TunerMeter::green : labelGrey;

    if (fresh)
    {
        // A zero, negative or non-finite frequency blanks the text.
        const auto hasFrequency = std::isfinite (latest.frequencyHz) && latest.frequencyHz > 0.0f;
        frequencyLabel.setText (hasFrequency ? juce::String (juce::roundToInt (latest.frequencyHz)) + " Hz"
                                                          : juce::String(),
                                juce::dontSendNotification);
        // The text is the reading's own deviation; the squeezed, smoothed value only moves the needle.
        const auto cents = std::isfinite (latest.cents) ? juce::roundToInt (latest.cents) : 0;
        // Negative numbers bring their own sign; 12.4 gives "+12 Cents" and -0.3 rounds to "+0
        // Cents".
        centsLabel.setText ((cents >= 0 ? "+" : "") + juce::String (cents) + " Cents", juce::dontSendNotification);
    }
    else if (meter.idle)
    {
        // While a reading is neither fresh nor idle no branch runs, so the last texts stay until
        // the needle goes idle.
        frequencyLabel.setText ({}, juce::dontSendNotification);
        centsLabel.setText ({}, juce::dontSendNotification);
        colour = labelGrey;
    }

    frequencyLabel.setColour (juce::Label::textColourId, colour);
    centsLabel.setColour (juce::Label::textColourId, colour);
}
