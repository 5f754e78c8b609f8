/*
 * Turns key presses into editor actions and runs the tuner overlay from opening to closing. The
 * overlay is open exactly while tunerView is non-null, and toggleTuner() picks openTuner() or
 * closeTuner() from that. Opening builds the click catcher and the view, applies the mute and
 * starts the processor's tuner; closing undoes these. tunerMuted remembers the user's choice
 * between openings, while processor.tunerOutputMute is the live switch and is cleared on closing.
 */
#include "editor/GravlokAudioProcessorEditor.h"

#include "presets/PresetController.h"
#include "processor/GravlokAudioProcessor.h"
#include "views/AmpView.h"
#include "views/TunerComponent.h"

namespace
{
// Copies the processor's reading into the view's type and adds the note name, which is derived
// from the MIDI note.
TunerComponent::Reading toViewReading (const TunerReading& r)
{
    TunerComponent::Reading out;
    out.frequencyHz = r.frequencyHz;
    out.cents = r.cents;
    out.noteName = tunerNoteName (r.midiNote);
    out.confidence = r.confidence;
    out.signalLevel = r.signalLevel;
    out.valid = r.valid;
    out.midiNote = r.midiNote;
    out.timestamp = r.timestamp;
    return out;
}
} // namespace

bool GravlokAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Returning true consumes the key; for notConsumed the method returns false, so JUCE can offer
    // the key to other components.
    switch (shortcutFor (key.getTextCharacter(), key.getKeyCode(), getShortcutsEnabled (processor.parameters.state)))
    {
        case ShortcutAction::toggleStageCard:
            // Only the request flips here. Pressed on another tab, it shows nothing until the amps
            // tab is active with channelSwitch on.
            devPanelRequested = ! devPanelRequested;
            updateDevCardVisibility();
            return true;
        case ShortcutAction::toggleTuner:
            toggleTuner();
            return true;
        case ShortcutAction::toggleChannel:
            toggleBooleanParameter ("channelSwitch");
            return true;
        case ShortcutAction::showPedals:  setActiveTab (0); return true;
        case ShortcutAction::showAmps:    setActiveTab (1); return true;
        case ShortcutAction::showCabs:    setActiveTab (2); return true;
        case ShortcutAction::showSfx:     setActiveTab (3); return true;
        case ShortcutAction::toggleAdvancedCard:
            if (ampView != nullptr)
                ampView->toggleAdvancedCard();
            return true;
        case ShortcutAction::notConsumed:
            break;
    }

    return false;
}

void GravlokAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // The constructor made the editor a mouse listener of the preset bar, so this receives clicks
    // on both; the check lets only the bar's own clicks start the flash.
    if (auto* bar = presetBar(); bar != nullptr && e.eventComponent == bar)
        stampPresetFlash();
}

//==============================================================================
void GravlokAudioProcessorEditor::toggleTuner()
{
    if (tunerView != nullptr)
        closeTuner();
    else
        openTuner();

    // The tuner can also be toggled by key or from the overlay, so the button is set from the real
    // state. A notification here would run onClick and toggle the tuner again.
    tunerButton.setToggleState (tunerView != nullptr, juce::dontSendNotification);
    bringOverlaysToFront();
    repaint();
}

// Requires an open tuner, as it reads tunerView without a check; both callers test it first.
void GravlokAudioProcessorEditor::closeTuner()
{
    tunerMuted = tunerView->muteButton.getToggleState();

    if (tunerClickCatcher != nullptr)
    {
        removeChildComponent (tunerClickCatcher.get());
        tunerClickCatcher.reset();
    }

    removeChildComponent (tunerView.get());
    tunerView.reset();
    processor.stopTuner();
    // The output is unmuted whatever the mute button showed; that choice lives on in tunerMuted
    // for the next opening.
    processor.tunerOutputMute = false;
}

void GravlokAudioProcessorEditor::openTuner()
{
    const auto layout = EditorLayout::compute (getWidth(), getHeight());

    // Added before the tuner view, so it lies beneath the view and above the children added
    // earlier.
    tunerClickCatcher = std::make_unique<OverlayClickCatcher> ([this] { toggleTuner(); });
    addAndMakeVisible (*tunerClickCatcher);
    tunerClickCatcher->setBounds (layout.fullWindow);

    tunerView = std::make_unique<TunerComponent> ([this] { return toViewReading (processor.getTunerReading()); },
                                                  [this] { toggleTuner(); });
    tunerView->getReferenceHz = [this] { return processor.getTunerReference(); };
    tunerView->setReferenceHz = [this] (float hz) { processor.setTunerReference (hz); };
    tunerView->setFastModeCallbacks ([this] { return processor.getTunerFastMode(); },
                                     [this] (bool fast) { processor.setTunerFastMode (fast); });

    // Set silently, so the stored choice is passed to the processor by the explicit assignment
    // below.
    tunerView->muteButton.setToggleState (tunerMuted, juce::dontSendNotification);
    tunerView->repaint();
    processor.tunerOutputMute = tunerMuted;

    tunerView->onMuteChanged = [this] (bool muted)
    {
        tunerMuted = muted;
        processor.tunerOutputMute = muted;
    };

    addAndMakeVisible (*tunerView);
    tunerView->setBounds (layout.tunerView);
    // Only a window on screen can hold the focus (an offscreen editor never can).
    if (isShowing())
        grabKeyboardFocus();

    processor.startTuner();
}

void GravlokAudioProcessorEditor::stopTuningForClosedWindow()
{
    // A closed window cannot show the tuner, so nothing may keep the track muted behind it.
    if (tunerView != nullptr)
        closeTuner();
    else if (processor.isTunerRunning())
        processor.stopTuner();

    // Also covers a tuner that was running without an overlay, where closeTuner() was not called.
    processor.tunerOutputMute = false;
}
