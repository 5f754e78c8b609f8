/*
 * Exercises the editor's modal dialogs and repeated opening and closing of its window, using a
 * full processor and editor from EditorRig and reading private state through the access struct.
 * The dialog tests fix the stacking order, the moment a callback runs and which keys a dialog lets
 * through. The lifecycle test treats destruction of the window as different from dismissal:
 * dialogs still open then must vanish without calling back.
 */
#include "EditorTestSupport.h"

namespace
{
using Access = GravlokEditorTestAccess;
using editortest::EditorRig;
using editortest::settle;

TEST (EditorDialogs, MessageCoversTheEditorAndClosesBeforeItsCallback)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // Starts at -1, which no dialog count can be, so the 0 expected at the end proves both that
    // the callback ran and that the dialog had already left the list.
    int closedWithDialogsOpen = -1;
    e.showMessage ("User IRs", "Could not read one file.", [&] { closedWithDialogsOpen = (int) Access::numOpenDialogs (e); });

    ASSERT_EQ (Access::numOpenDialogs (e), 1u);
    auto* host = Access::dialog (e, 0);
    EXPECT_EQ (host->getBounds(), e.getLocalBounds());
    EXPECT_EQ (e.getIndexOfChildComponent (host), e.getNumChildComponents() - 1);

    EXPECT_TRUE (host->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (uitest::pumpUntil ([&e] { return Access::numOpenDialogs (e) == 0u; }));
    EXPECT_EQ (closedWithDialogsOpen, 0);
}

TEST (EditorDialogs, NewestDialogStaysAboveTheTuner)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.showOkDialog ("One", "first", {}, "Close");
    e.toggleTuner();
    e.showOkDialog ("Two", "second", {}, {});

    // From back to front the order must be tuner, dialog One, dialog Two, although the tuner was
    // opened after One.
    const auto last = e.getNumChildComponents() - 1;
    EXPECT_EQ (e.getIndexOfChildComponent (Access::dialog (e, 1)), last);
    EXPECT_EQ (e.getIndexOfChildComponent (Access::dialog (e, 0)), last - 1);
    EXPECT_LT (e.getIndexOfChildComponent (Access::tunerView (e)), last - 1);

    e.closeDialog (Access::dialog (e, 0));
    EXPECT_EQ (Access::numOpenDialogs (e), 1u);
    e.closeDialog (nullptr);
    EXPECT_EQ (Access::numOpenDialogs (e), 1u);
    e.closeAllDialogs();
    EXPECT_EQ (Access::numOpenDialogs (e), 0u);
}

TEST (EditorDialogs, KeysOtherThanEscapeAndReturnReachTheShortcuts)
{
    EditorRig rig;
    auto& e = *rig.editor;
    e.showMessage ("Title", "Message", {});
    EXPECT_FALSE (Access::dialog (e, 0)->keyPressed (juce::KeyPress ('p', {}, 'p')));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('p', {}, 'p')));
    EXPECT_EQ (Access::activeTab (e), 0);
}

// Open and close the window twenty times, with a dialog open at every other close: no
// assertion, no leak (the leak detectors and the sanitizer build check), no close callback.
TEST (EditorLifecycle, OpenAndCloseTwentyTimesWithAndWithoutDialogs)
{
    EditorRig rig;
    int callbacks = 0;

    for (int round = 0; round < 20; ++round)
    {
        rig.closeEditor();
        rig.openEditor();
        settle (20);

        // Rounds 0 and 10 get a dialog and the tuner, 5 and 15 the tuner alone; closeEditor() in
        // the following round destroys the window with them still open.
        if (round % 2 == 0)
            rig.editor->showOkDialog ("Round", juce::String (round), [&callbacks] { ++callbacks; }, "OK");

        if (round % 5 == 0)
            rig.editor->toggleTuner();
    }

    rig.closeEditor();
    // Delivers whatever the last close left posted, so that a late callback would be counted
    // before the check.
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_EQ (callbacks, 0);
    EXPECT_FALSE (rig.processor.isTunerRunning());
}
} // namespace
