/*
 * Supplies the editor tests with a ready processor and editor, a way into the editor's private
 * members and hand-made mouse events. A test builds an EditorRig, acts on the editor or a
 * parameter, lets messages run where the effect is posted, and then reads the result through
 * GravlokEditorTestAccess. Much of the editor's work reaches the screen through timers and posted
 * messages, so a check made straight after a change may still see the old state.
 */
#pragma once

#include "editor/Amp7170DevPanel.h"
#include "editor/GravlokAudioProcessorEditor.h"
#include "processor/GravlokAudioProcessor.h"
#include "presets/PresetController.h"
#include "processor/ProcessorTestSupport.h"
#include "ui/UiTestSupport.h"
#include "views/AmpView.h"
#include "views/CabView.h"
#include "views/PedalsView.h"
#include "views/SFXView.h"
#include "views/TunerComponent.h"

#include <gtest/gtest.h>

/** Lets the editor tests look at the window's children and state. */
struct GravlokEditorTestAccess
{
    using Editor = GravlokAudioProcessorEditor;

    // The knobs and labels come back as plain components; a test that needs slider or label
    // functions casts them itself.
    static juce::Component& inputKnob (Editor& e)       { return e.inputKnob; }
    static juce::Component& gateKnob (Editor& e)        { return e.gateKnob; }
    static juce::Component& outputKnob (Editor& e)      { return e.outputKnob; }
    static juce::Component& inputLabel (Editor& e)      { return e.inputLabel; }
    static juce::Component& gateLabel (Editor& e)       { return e.gateLabel; }
    static juce::Component& outputLabel (Editor& e)     { return e.outputLabel; }
    static juce::TextButton& monoStereo (Editor& e)     { return e.monoStereoButton; }
    static juce::TextButton& tunerButton (Editor& e)    { return e.tunerButton; }
    static WordmarkButton& wordmark (Editor& e)         { return e.wordmarkButton; }
    static TabButton& tab (Editor& e, int index)        { return *e.tabButtons[(size_t) index]; }
    static juce::Component* presetBar (Editor& e)       { return e.presetBar(); }
    static orvane::presets::Controller& presetController (Editor& e) { return *e.presetController; }
    static juce::uint32 presetFlashStart (const Editor& e) { return e.presetFlashStartMs; }
    static juce::Component* view (Editor& e, int index)
    {
        // The order matches the tab indices: 0 pedals, 1 amps, 2 cabs, 3 SFX. The index is not
        // checked and must be 0 to 3.
        juce::Component* const views[] = { e.pedalsView.get(), e.ampView.get(), e.cabView.get(), e.sfxView.get() };
        return views[index];
    }
    static juce::Component* stageCard (Editor& e)       { return e.devPanel.get(); }
    // Null while the tuner is closed, and a different object after each reopening, so fetch it
    // again after a toggle.
    static TunerComponent* tunerView (Editor& e)        { return e.tunerView.get(); }
    static juce::Component* tunerCatcher (Editor& e)    { return e.tunerClickCatcher.get(); }
    static bool tunerMuted (const Editor& e)            { return e.tunerMuted; }
    static int activeTab (const Editor& e)              { return e.activeTab; }
    static size_t numOpenDialogs (const Editor& e)      { return e.openDialogs.size(); }
    // Index 0 is the oldest open dialog; i must be below numOpenDialogs(). The editor keeps
    // ownership.
    static Editor::DialogHost* dialog (Editor& e, size_t i) { return e.openDialogs[i].get(); }
    static juce::Rectangle<int> inputMeter (const Editor& e)  { return e.inputMeterBounds; }
    static juce::Rectangle<int> outputMeter (const Editor& e) { return e.outputMeterBounds; }
    static const juce::Image& backgroundCache (const Editor& e) { return e.backgroundCache; }
    static bool factoryRefreshPending (const Editor& e) { return e.factoryRefreshPending; }
};

namespace editortest
{
/** Lets timers and posted refreshes run. */
inline void settle (int milliseconds = 30)
{
    // Dispatches messages for the whole time given and must be called on the message thread.
    // Prefer pumpUntil() where there is a condition to wait for; this suits checks that nothing
    // happens.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A processor with the given bus layout (stereo in and out by default), prepared so the tuner
    has its engine, and an editor on it; the editor goes before the processor. */
struct EditorRig
{
    explicit EditorRig (int inputs = 2, int outputs = 2)
    {
        // The order matters: the bus layout is set before prepareToPlay(), and the editor is
        // opened last so that it finds a prepared processor. EditorRig (1, 2), for example, gives
        // mono in and stereo out.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        processor.setBusesLayout (layout);
        processor.prepareToPlay (48000.0, 512);
        GravlokAudioProcessorTestAccess::timerTick (processor);   // start-up preset work done, not pending
        openEditor();
    }

    ~EditorRig()
    {
        // Member order alone would destroy the editor before the processor, but only after this
        // body; the explicit close makes sure that no editor is open when resources are released.
        closeEditor();
        processor.releaseResources();
    }

    void openEditor()
    {
        // createEditor() runs before reset() deletes an earlier editor, so call closeEditor()
        // first when one is open, or two would exist for a moment.
        editor.reset (dynamic_cast<GravlokAudioProcessorEditor*> (processor.createEditor()));
    }

    void closeEditor() { editor.reset(); }

    // The id must exist, since the pointer is dereferenced directly. The parameter is set with
    // normalised values from 0 to 1, whereas raw() reads real units, such as -40 for the gate
    // threshold.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    float raw (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    GravlokAudioProcessor processor;
    std::unique_ptr<GravlokAudioProcessorEditor> editor;
};

/** A synthetic press on a component with the given modifiers. */
inline juce::MouseEvent pressOn (juce::Component& target, juce::ModifierKeys mods, juce::Point<float> position = { 4.0f, 4.0f })
{
    // The target is both the event's component and its originator, and the press position equals
    // the current one, so this is a single click without a drag. Tests hand it straight to a mouse
    // handler, which bypasses hit testing.
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false };
}
} // namespace editortest
