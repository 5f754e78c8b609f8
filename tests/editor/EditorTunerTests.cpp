/*
 * Checks that three things stay in step: the tuner overlay in the editor, the running tuner in the
 * processor and the output mute. The tests open and close the overlay by key, button and backdrop,
 * and also restart the device or replace the editor underneath it. The mute choice belongs to the
 * editor and outlives each overlay, but it reaches the processor's output only while the overlay
 * is open.
 */
#include "EditorTestSupport.h"

namespace
{
using Access = GravlokEditorTestAccess;
using editortest::EditorRig;

// Reads the processor's atomic flag, which is the effective mute and not the remembered choice in
// the editor.
bool outputMuted (const EditorRig& rig) { return rig.processor.tunerOutputMute.load(); }

TEST (EditorTuner, OpensCentredOverACatcherAndClosesAgain)
{
    EditorRig rig;
    auto& e = *rig.editor;

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('t', {}, 't')));
    ASSERT_NE (Access::tunerView (e), nullptr);
    EXPECT_EQ (Access::tunerView (e)->getBounds(), juce::Rectangle<int> (192, 160, 608, 400));
    EXPECT_EQ (Access::tunerCatcher (e)->getBounds(), e.getLocalBounds());
    EXPECT_TRUE (Access::tunerButton (e).getToggleState());
    EXPECT_TRUE (rig.processor.isTunerRunning());
    // The view has to be in front of the catcher, which covers the whole editor and would
    // otherwise take the clicks meant for the tuner.
    EXPECT_EQ (e.getIndexOfChildComponent (Access::tunerView (e)), e.getNumChildComponents() - 1);

    // Shift and the capital letter must reach the same toggle as the plain key.
    e.keyPressed (juce::KeyPress ('T', juce::ModifierKeys::shiftModifier, 'T'));
    EXPECT_EQ (Access::tunerView (e), nullptr);
    EXPECT_EQ (Access::tunerCatcher (e), nullptr);
    EXPECT_FALSE (Access::tunerButton (e).getToggleState());
    EXPECT_FALSE (rig.processor.isTunerRunning());
}

TEST (EditorTuner, TunerButtonOpensAndClosesTheOverlay)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& button = Access::tunerButton (e);

    // triggerClick() only posts the click, so the overlay does not exist until the messages have
    // run.
    button.triggerClick();
    ASSERT_TRUE (uitest::runPostedMessages());
    ASSERT_NE (Access::tunerView (e), nullptr);
    EXPECT_TRUE (button.getToggleState());

    button.triggerClick();
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_EQ (Access::tunerView (e), nullptr);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_FALSE (outputMuted (rig));
}

TEST (EditorTuner, BackdropClickCloses)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.toggleTuner();

    auto* catcher = Access::tunerCatcher (e);
    // The point is left of the overlay's x of 192 and below its bottom edge at 560, so it belongs
    // to the backdrop alone.
    catcher->mouseDown (editortest::pressOn (*catcher, juce::ModifierKeys::leftButtonModifier, { 20.0f, 600.0f }));
    EXPECT_EQ (Access::tunerView (e), nullptr);
    EXPECT_FALSE (outputMuted (rig));
}

TEST (EditorTuner, MuteIsRememberedAndMutesOnlyWhileOpen)
{
    EditorRig rig;
    auto& e = *rig.editor;
    EXPECT_FALSE (outputMuted (rig));

    e.toggleTuner();
    EXPECT_TRUE (Access::tunerView (e)->muteButton.getToggleState());   // a new window starts muted
    EXPECT_TRUE (outputMuted (rig));

    // Switching the mute off while tuning changes two things: the remembered choice in the editor
    // and the live output.
    Access::tunerView (e)->muteButton.triggerClick();
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_FALSE (Access::tunerMuted (e));
    EXPECT_FALSE (outputMuted (rig));

    // Closes and reopens. The second toggle builds a new view, so its button can show "off" only
    // if the editor passes the remembered choice on.
    e.toggleTuner();
    e.toggleTuner();
    EXPECT_FALSE (Access::tunerView (e)->muteButton.getToggleState());   // remembered off

    Access::tunerView (e)->muteButton.triggerClick();
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_TRUE (outputMuted (rig));

    // Closing lifts the mute from the output without clearing the choice, which the next opening
    // applies again.
    e.toggleTuner();
    EXPECT_FALSE (outputMuted (rig));   // closed: never muted
    e.toggleTuner();
    EXPECT_TRUE (Access::tunerView (e)->muteButton.getToggleState());
    EXPECT_TRUE (outputMuted (rig));
}

TEST (EditorTuner, ClosingTheWindowEndsTuningAndLiftsTheMute)
{
    EditorRig rig;
    rig.editor->toggleTuner();
    ASSERT_TRUE (rig.processor.isTunerRunning());
    ASSERT_TRUE (outputMuted (rig));

    rig.closeEditor();
    EXPECT_FALSE (rig.processor.isTunerRunning());
    EXPECT_FALSE (outputMuted (rig));

    // The tuner was stopped with the old window, so the new one has nothing to pick up and starts
    // without an overlay.
    rig.openEditor();
    EXPECT_EQ (Access::tunerView (*rig.editor), nullptr);
}

// The device restarts under an open overlay (a new input channel, rate or buffer; a host that
// deactivates and reactivates): overlay, tuner and mute stay together.
TEST (EditorTuner, TheOverlayAndTheProcessorAgreeThroughRestarts)
{
    EditorRig rig;
    rig.editor->toggleTuner();

    // The first pass prepares again at 44100 Hz with 256 samples and no release; the second
    // releases first and then prepares at 96000 Hz with 64.
    for (const auto release : { false, true })
    {
        if (release)
            rig.processor.releaseResources();

        rig.processor.prepareToPlay (release ? 96000.0 : 44100.0, release ? 64 : 256);
        // Runs anything the restart posted, so a delayed closing of the overlay would show up in
        // the checks below.
        ASSERT_TRUE (uitest::runPostedMessages());
        EXPECT_NE (Access::tunerView (*rig.editor), nullptr) << release;
        EXPECT_TRUE (rig.processor.isTunerRunning()) << release;
        EXPECT_TRUE (outputMuted (rig)) << release;
    }

    // A single toggle must close everything; if the two sides had drifted apart, it could start
    // the tuner again instead.
    rig.editor->toggleTuner();
    EXPECT_FALSE (rig.processor.isTunerRunning());
    EXPECT_FALSE (outputMuted (rig));
}

TEST (EditorTuner, ATunerStartedElsewhereOpensTheOverlayMuted)
{
    EditorRig rig;
    rig.closeEditor();
    // The tuner starts while no editor exists, so the new editor has to notice it when it opens
    // and bring up the overlay itself.
    rig.processor.startTuner();

    rig.openEditor();
    ASSERT_NE (Access::tunerView (*rig.editor), nullptr);
    EXPECT_TRUE (Access::tunerView (*rig.editor)->muteButton.getToggleState());
    EXPECT_TRUE (outputMuted (rig));
}

TEST (EditorTuner, TheViewsReferenceAndTitleReachTheProcessor)
{
    EditorRig rig;
    rig.editor->toggleTuner();
    auto& view = *Access::tunerView (*rig.editor);

    // The value is read back from both the processor and the view, so neither can keep a stale
    // copy.
    view.setReferenceHz (445.0f);
    EXPECT_FLOAT_EQ (rig.processor.getTunerReference(), 445.0f);
    EXPECT_FLOAT_EQ (view.getReferenceHz(), 445.0f);

    // Compared with the mode before the click rather than a fixed one, so the test holds whichever
    // mode is the default.
    const auto fast = rig.processor.getTunerFastMode();
    const juce::Point<float> onTitle (60.0f, 60.0f);
    view.mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), onTitle, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                    &view, &view, juce::Time::getCurrentTime(), onTitle, juce::Time::getCurrentTime(), 1, false });
    EXPECT_NE (rig.processor.getTunerFastMode(), fast);
}

TEST (EditorTuner, ReadingCarriesTheNoteName)
{
    EditorRig rig;
    rig.editor->toggleTuner();
    auto* view = Access::tunerView (*rig.editor);
    // The callback has to be set before it is called; an unset one ends the test here.
    ASSERT_TRUE (view->getReading);

    const auto reading = view->getReading();
    EXPECT_EQ (reading.noteName, "C-1");   // no analysis yet: note 0
    // The name is filled in even without a detected pitch, so validity has to be read from this
    // flag and not from the text.
    EXPECT_FALSE (reading.valid);
    EXPECT_FLOAT_EQ (view->getReferenceHz(), 440.0f);
}
} // namespace
