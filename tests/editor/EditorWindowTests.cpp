/*
 * Tests the assembled editor window: child positions, its fixed size, tabs and bypass gestures,
 * shortcuts, the preset bar, painting and clicks on a real desktop window. Parameter changes made
 * on a host's thread are posted and reach the controls only when messages run, which is why most
 * of those checks pump first. Tab choice and the shortcut switch live in the processor's state
 * tree, so they outlast the editor, and several tests close and reopen it to prove that. The last
 * tests measure drawing itself, by counting paints or reading pixels from a snapshot.
 */
#include "EditorTestSupport.h"

#include "processor/PresetFiles.h"
#include "processor/StateTree.h"
#include "support/AllocationCounter.h"
#include "ui/RoundTripClick.h"
#include "ui/XEventQueuePump.h"

#include <thread>

namespace
{
using Access = GravlokEditorTestAccess;
using editortest::EditorRig;
using editortest::settle;
using Rect = juce::Rectangle<int>;

TEST (EditorWindow, ChildrenSitWhereTheLayoutPutsThem)
{
    EditorRig rig;
    auto& e = *rig.editor;
    ASSERT_EQ (e.getBounds(), Rect (0, 0, 992, 720));

    // Bounds are relative to the editor. The stage card is expected to be a child from the start
    // but with empty bounds, because it takes up space only while it is shown.
    const std::pair<juce::Component*, Rect> expected[] = {
        { &Access::inputKnob (e), { 72, 34, 88, 88 } },      { &Access::gateKnob (e), { 168, 34, 88, 88 } },
        { &Access::outputKnob (e), { 840, 34, 88, 88 } },    { &Access::inputLabel (e), { 72, 110, 88, 24 } },
        { &Access::gateLabel (e), { 168, 110, 88, 24 } },    { &Access::outputLabel (e), { 840, 110, 88, 24 } },
        { Access::presetBar (e), { 272, 88, 448, 40 } },     { &Access::monoStereo (e), { 784, 88, 40, 40 } },
        { &Access::tunerButton (e), { 736, 88, 40, 40 } },   { &Access::tab (e, 0), { 336, 40, 48, 32 } },
        { &Access::tab (e, 1), { 416, 40, 64, 32 } },        { &Access::tab (e, 2), { 512, 40, 48, 32 } },
        { &Access::tab (e, 3), { 592, 40, 64, 32 } },        { Access::view (e, 0), { 0, 144, 992, 576 } },
        { Access::view (e, 1), { 0, 144, 992, 576 } },       { Access::view (e, 2), { 0, 144, 992, 576 } },
        { Access::view (e, 3), { 0, 144, 992, 576 } },       { Access::stageCard (e), {} },
    };

    for (const auto& [child, bounds] : expected)
    {
        // A missing child ends the test here, before the lines below dereference it.
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getParentComponent(), &e) << child->getName();
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();
    }

    EXPECT_EQ (Access::inputMeter (e), Rect (48, 40, 8, 88));
    EXPECT_EQ (Access::outputMeter (e), Rect (936, 40, 8, 88));
    EXPECT_EQ (Access::backgroundCache (e).getBounds(), Rect (0, 0, 992, 720));
}

TEST (EditorWindow, HasOneSizeThatNoHostOrWindowCanChange)
{
    EditorRig rig;
    auto& e = *rig.editor;
    EXPECT_FALSE (e.isResizable()) << "what the plug-in wrappers tell a host";

    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // These two rectangles are only a way to compare four numbers at once: smallest width and
    // height, then largest width and height. Equal pairs leave a single allowed size.
    EXPECT_EQ (Rect (constrainer->getMinimumWidth(), constrainer->getMinimumHeight(),
                     constrainer->getMaximumWidth(), constrainer->getMaximumHeight()), Rect (992, 720, 992, 720));

    // One request is too large, one too small, and one has the right width but the wrong height.
    // Only the local bounds are compared, since a request may still move the window.
    for (const auto& request : { Rect (0, 0, 1200, 900), Rect (0, 0, 500, 300), Rect (10, 20, 992, 1000) })
    {
        e.setBoundsConstrained (request);
        EXPECT_EQ (e.getLocalBounds(), Rect (0, 0, 992, 720)) << request.toString();
    }
}

TEST (EditorWindow, StageCardShowsOnlyOnTheAmpsTabWith7170)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // The card needs channelSwitch at 1 as well as the amps tab; here the channel is right and the
    // tab is wrong.
    rig.parameter ("channelSwitch").setValueNotifyingHost (1.0f);
    e.setActiveTab (0);
    // The key press is remembered although nothing appears: the card comes up below on the tab
    // change alone, without a second press.
    e.keyPressed (juce::KeyPress ('g', juce::ModifierKeys::shiftModifier, 'G'));
    EXPECT_FALSE (Access::stageCard (e)->isVisible());

    e.setActiveTab (1);
    EXPECT_TRUE (Access::stageCard (e)->isVisible());
    EXPECT_EQ (Access::stageCard (e)->getBounds(), Rect (0, 0, 992, 432));

    rig.parameter ("channelSwitch").setValueNotifyingHost (0.0f);
    // The parameter change reaches the card through the message loop, unlike the tab change above,
    // which takes effect at once.
    EXPECT_TRUE (uitest::pumpUntil ([&e] { return ! Access::stageCard (e)->isVisible(); }));
    EXPECT_EQ (Access::stageCard (e)->getBounds(), Rect());
}

TEST (EditorWindow, SecondaryClickFlipsTheTabBypassInsideOneGesture)
{
    // Writes gesture and value callbacks into one list, so a test can check their order as well as
    // their number. A host relies on begin and end enclosing the value to record the change as one
    // edit.
    struct GestureLog : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override { events.add ("value " + juce::String (v)); }
        void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
        juce::StringArray events;
    };

    EditorRig rig;
    auto& bypass = rig.parameter ("tabBypassCab");
    GestureLog log;
    bypass.addListener (&log);

    auto& tab = Access::tab (*rig.editor, 2);
    tab.mouseDown (editortest::pressOn (tab, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (log.events, juce::StringArray ({ "begin", "value 1", "end" }));
    EXPECT_EQ (Access::activeTab (*rig.editor), 1);   // a secondary click does not select

    // The log fills during the click, but the tab's own bypass mark follows later through the
    // message loop.
    EXPECT_TRUE (uitest::pumpUntil ([&tab] { return tab.isBypassed(); }));

    log.events.clear();
    // A left press with Ctrl held counts as a secondary click too, so it flips the bypass back to
    // 0.
    tab.mouseDown (editortest::pressOn (tab, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (log.events, juce::StringArray ({ "begin", "value 0", "end" }));

    // A double-click: its first press selects the tab, the double-click flips the bypass.
    log.events.clear();
    // The log is read only after both calls, so its single begin, value, end group shows that the
    // first press did not flip the bypass as well.
    const auto left = editortest::pressOn (tab, juce::ModifierKeys::leftButtonModifier);
    tab.mouseDown (left);
    tab.mouseDoubleClick (left);
    EXPECT_EQ (log.events, juce::StringArray ({ "begin", "value 1", "end" }));
    EXPECT_EQ (Access::activeTab (*rig.editor), 2);
    // The log is declared after the rig and so destroyed before it; it must be unregistered while
    // the parameter still points to it.
    bypass.removeListener (&log);
}

TEST (EditorWindow, PlainClickSelectsTheTabAndRemembersIt)
{
    EditorRig rig;
    auto& tab = Access::tab (*rig.editor, 3);
    tab.mouseDown (editortest::pressOn (tab, juce::ModifierKeys::leftButtonModifier));

    EXPECT_EQ (Access::activeTab (*rig.editor), 3);
    EXPECT_TRUE (Access::view (*rig.editor, 3)->isVisible());
    EXPECT_FALSE (Access::view (*rig.editor, 1)->isVisible());
    EXPECT_TRUE (tab.isSelected());
    // The choice is written to the state tree and not just to the editor, so it is still there
    // after the window closes.
    EXPECT_EQ ((int) rig.processor.parameters.state.getProperty (StateTags::uiLastTab), 3);
}

TEST (EditorWindow, LastTabIsRestoredAndClamped)
{
    // Each pair is a stored value and the tab expected to open. A missing value opens tab 1, 7 is
    // limited to 3, and -2 to 0.
    const std::pair<juce::var, int> cases[] = { { juce::var(), 1 }, { 7, 3 }, { -2, 0 }, { 2, 2 }, { 0, 0 } };

    for (const auto& [stored, expected] : cases)
    {
        EditorRig rig;
        // Opening the editor has already stored a tab, so it is closed before the value is
        // changed; the next opening then reads the case's value.
        rig.closeEditor();
        // A ValueTree copy refers to the same shared data, so changes made through this variable
        // reach the processor's state.
        auto state = rig.processor.parameters.state;

        if (stored.isVoid())
            state.removeProperty (StateTags::uiLastTab, nullptr);
        else
            state.setProperty (StateTags::uiLastTab, stored, nullptr);

        rig.openEditor();
        EXPECT_EQ (Access::activeTab (*rig.editor), expected) << stored.toString();
        // The corrected index is written back, so a stored 7 becomes 3 rather than being clamped
        // again at each opening.
        EXPECT_EQ ((int) state.getProperty (StateTags::uiLastTab), expected);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (Access::view (*rig.editor, i)->isVisible(), i == expected);
    }
}

TEST (EditorWindow, ShortcutSwitchIsWrittenOnlyWhenAbsent)
{
    EditorRig rig;
    auto state = rig.processor.parameters.state;
    // The rig's first editor has already filled in the missing property with true.
    EXPECT_TRUE ((bool) state.getProperty (StateTags::uiShortcutsEnabled));

    rig.closeEditor();
    setShortcutsEnabled (state, false);
    // A new editor that wrote its default regardless would turn the user's false back into true.
    rig.openEditor();
    EXPECT_FALSE (getShortcutsEnabled (state));
}

struct BusCase { int inputs, outputs; bool enabled; };

TEST (EditorWindow, MonoStereoButtonFollowsTheBusLayout)
{
    // Only stereo in with stereo out enables the button. The parameter is set to 1 in each case,
    // so the disabled rows show that the bus layout overrides it: the button reads "M" and is not
    // toggled.
    const BusCase cases[] = { { 2, 2, true }, { 1, 2, false }, { 1, 1, false } };

    for (const auto& c : cases)
    {
        EditorRig rig (c.inputs, c.outputs);
        rig.parameter ("monoStereoMode").setValueNotifyingHost (1.0f);

        auto& button = Access::monoStereo (*rig.editor);
        // The text is the slowest thing to wait for; once it is right, the other properties are
        // checked directly.
        EXPECT_TRUE (uitest::pumpUntil ([&] { return button.getButtonText() == (c.enabled ? "S" : "M"); })) << c.inputs << " in";
        EXPECT_EQ (button.isEnabled(), c.enabled) << c.inputs << " in";
        EXPECT_EQ (button.getToggleState(), c.enabled);
        EXPECT_EQ (button.getButtonText(), c.enabled ? "S" : "M");
    }
}

TEST (EditorWindow, BusChangeWhileOpenReachesTheButton)
{
    EditorRig rig;
    auto& button = Access::monoStereo (*rig.editor);
    ASSERT_TRUE (button.isEnabled());

    // Only the input becomes mono; the output stays stereo, which is enough to disable the button.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (rig.processor.setBusesLayout (mono));
    EXPECT_TRUE (uitest::pumpUntil ([&button] { return ! button.isEnabled(); }));
}

TEST (EditorWindow, MonoStereoClickWritesTheParameter)
{
    EditorRig rig;
    auto& button = Access::monoStereo (*rig.editor);
    ASSERT_EQ (button.getButtonText(), "M");

    button.triggerClick();
    // Waits for the raw parameter value, so the click must go all the way through to the processor
    // and not just change the button's look.
    EXPECT_TRUE (uitest::pumpUntil ([&rig] { return rig.raw ("monoStereoMode") == 1.0f; }));
    EXPECT_EQ (button.getButtonText(), "S");
}

TEST (EditorWindow, ParameterChangeFromAnotherThreadReachesItsView)
{
    EditorRig rig;
    // Stands in for a host's automation thread. The test blocks in join() without running
    // messages, so anything the editor shows afterwards without pumping would have been changed on
    // the wrong thread.
    std::thread host ([&rig]
    {
        rig.parameter ("tabBypassPedals").setValueNotifyingHost (1.0f);
        rig.parameter ("tabBypassSfx").setValueNotifyingHost (1.0f);
    });
    host.join();

    EXPECT_FALSE (Access::tab (*rig.editor, 0).isBypassed());   // posted, not run on the host's thread
    EXPECT_TRUE (uitest::pumpUntil ([&rig] { return Access::tab (*rig.editor, 0).isBypassed(); }));
    // The wait above covers tab 0 only, so the refresh of tab 3 must have arrived by then too. Tab
    // 2 was not touched and shows that a refresh reaches just its own view.
    EXPECT_TRUE (Access::tab (*rig.editor, 3).isBypassed());
    EXPECT_FALSE (Access::tab (*rig.editor, 2).isBypassed());
}

TEST (EditorWindow, ParametersWithoutARefreshPostNothing)
{
    EditorRig rig;
    // Counts the heap allocations made while one parameter changes on another thread. Posting a
    // refresh allocates, so a count of 0 shows that nothing was posted. The initial -1 would
    // reveal a thread that never stored its count.
    const auto allocationsFor = [&rig] (const char* id)
    {
        std::int64_t count = -1;
        std::thread host ([&]
        {
            // The lookup builds a string from the id and may allocate, so it is done before
            // counting starts.
            auto& parameter = rig.parameter (id);
            // Always moves to the other half of the range; setting the value it already has could
            // give 0 simply because nothing changed.
            const auto flipped = parameter.getValue() >= 0.5f ? 0.0f : 1.0f;
            const testsupport::ScopedAllocationCount allocations;
            parameter.setValueNotifyingHost (flipped);
            count = allocations.allocations();
        });
        host.join();
        return count;
    };

    for (const auto* id : { "cabBypass", "dynaCompMode", "graOn", "delayRackOn", "reverbRackOn", "chorusRackOn" })
        EXPECT_EQ (allocationsFor (id), 0) << id;

    // The counterpart to the loop above: without one parameter that does allocate, a counter that
    // never counts would pass as well.
    EXPECT_GT (allocationsFor ("tabBypassSfx"), 0) << "a refresh is posted";
    // Delivers the refresh just posted while the editor still exists.
    settle();
}

TEST (EditorWindow, EditorDestroyedWithRefreshesQueuedDoesNotCrash)
{
    EditorRig rig;
    // Makes 50 * 5 = 250 changes, alternating between 0 and 1. No messages run on the main thread
    // before the editor is closed, so the refreshes they cause are still waiting when it is
    // destroyed.
    std::thread host ([&rig]
    {
        for (int i = 0; i < 50; ++i)
            for (const auto* id : { "tabBypassAmp", "channelSwitch", "cabEqBypass", "delayRackTime", "monoStereoMode" })
                rig.parameter (id).setValueNotifyingHost ((float) (i % 2));
    });
    host.join();

    rig.closeEditor();
    settle();   // the queued refreshes find no editor
    rig.openEditor();
    // A running timer shows that the replacement editor came up in working order after the stale
    // messages were dropped.
    EXPECT_TRUE (uitest::pumpUntil ([&rig] { return rig.editor->isTimerRunning(); }));
}

TEST (EditorWindow, ChannelShortcutTogglesInsideAGestureAndOffSwitchPassesKeysOn)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // Only a difference is checked later, so the test does not depend on the channel the processor
    // starts with.
    const auto before = rig.raw ("channelSwitch");

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('m', {}, 'm')));
    EXPECT_NE (rig.raw ("channelSwitch"), before);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('c', {}, 'c')));
    EXPECT_EQ (Access::activeTab (e), 2);

    setShortcutsEnabled (rig.processor.parameters.state, false);

    // Returning false leaves the key to the host. The letter 'o' has no action even with shortcuts
    // on, while the other five lose theirs through the switch.
    for (const auto key : { 'm', 'p', 'a', 'c', 's', 'o' })
        EXPECT_FALSE (e.keyPressed (juce::KeyPress (key, {}, (juce::juce_wchar) key))) << key;

    EXPECT_EQ (Access::activeTab (e), 2);
    // The switch does not cover these two, so they are still consumed.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('i', {}, 'i')));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('t', {}, 't')));
    EXPECT_NE (Access::tunerView (e), nullptr);
}

TEST (EditorWindow, BackgroundCacheIsRebuiltOnlyForANewSizeOrDensity)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // An Image is a handle to shared pixel data, so an unchanged pointer means that the cached
    // picture was kept and not drawn again at the same size.
    const auto* pixels = Access::backgroundCache (e).getPixelData();

    e.setSize (992, 720);
    e.createComponentSnapshot (e.getLocalBounds());
    EXPECT_EQ (Access::backgroundCache (e).getPixelData(), pixels);

    // The cache follows physical pixels: at scale 2 the 992 by 720 window needs 1984 by 1440.
    e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f);
    EXPECT_EQ (Access::backgroundCache (e).getBounds(), Rect (0, 0, 1984, 1440));

    // setSize() does not go through the constrainer, which is how the test reaches a size that a
    // host's request cannot.
    e.setSize (500, 400);
    e.createComponentSnapshot (e.getLocalBounds());
    EXPECT_EQ (Access::backgroundCache (e).getBounds(), Rect (0, 0, 500, 400));
}

TEST (EditorWindow, TimerPushesThePresetKeyAndModifiedMarkIntoTheBar)
{
    EditorRig rig;
    auto& controller = Access::presetController (*rig.editor);
    EXPECT_EQ (controller.getCurrentKey(), "Factory/Default");

    // The outer spaces must be trimmed while the one inside "BEEF 1" stays. The edit on the next
    // line comes second because marking the preset clean would otherwise wipe it out.
    rig.processor.markPresetClean ("  Gra/BEEF 1 ");
    rig.parameter ("inputGain").setValueNotifyingHost (0.9f);
    // Nothing tells the bar directly; the editor's timer picks up both the key and the modified
    // mark.
    EXPECT_TRUE (uitest::pumpUntil ([&controller] { return controller.getCurrentKey() == "Gra/BEEF 1"; }));
    EXPECT_TRUE (controller.isModified());
}

TEST (EditorWindow, FactoryListIsRefreshedOnceTheDefaultPresetIsAFile)
{
    EditorRig rig;
    rig.closeEditor();
    const auto defaultPreset = orvane::presets::getPresetRootFolder().getChildFile ("Factory").getChildFile ("Default.orv");
    ASSERT_TRUE (defaultPreset.deleteFile());
    // Puts a folder where the preset file belongs, so a plain check for the path's existence would
    // succeed too early.
    ASSERT_TRUE (defaultPreset.createDirectory());

    rig.openEditor();
    // The expected result is that nothing changes, so there is no condition to wait for; the timer
    // just gets time to look.
    settle (100);
    EXPECT_TRUE (Access::factoryRefreshPending (*rig.editor)) << "a folder of that name does not end the wait";

    ASSERT_TRUE (defaultPreset.deleteRecursively());
    // Text without any preset data is enough, because the wait ends on the presence of a file and
    // not on its content.
    ASSERT_TRUE (defaultPreset.replaceWithText ("<placeholder/>"));
    EXPECT_TRUE (uitest::pumpUntil ([&rig] { return ! Access::factoryRefreshPending (*rig.editor); }));
}

TEST (EditorWindow, TopKnobLabelShowsTheParametersOwnText)
{
    EditorRig rig;
    auto& knob = static_cast<juce::Slider&> (Access::inputKnob (*rig.editor));
    auto& label = static_cast<juce::Label&> (Access::inputLabel (*rig.editor));
    EXPECT_EQ (label.getText(), "INPUT");

    // Calling the handler directly replaces a real mouse press. The label shows its name at rest
    // and the value during a drag.
    knob.onDragStart();   // a press on the knob
    // Synchronous notification updates the parameter and label within this call, so no messages
    // need to run before the checks.
    knob.setValue (6.0, juce::sendNotificationSync);
    EXPECT_EQ (label.getText(), rig.parameter ("inputGain").getCurrentValueAsText());
    EXPECT_EQ (label.getText(), "6.0 dB");
}

TEST (EditorWindow, PressOnTheBareBarFlashesIt)
{
    EditorRig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (Access::presetFlashStart (e), 0u);

    // Both presses are handed to the editor's own handler; it tells them apart by the component
    // the event names. A start time of 0 means that no flash has begun.
    e.mouseDown (editortest::pressOn (e, juce::ModifierKeys::leftButtonModifier));   // the editor itself: nothing
    EXPECT_EQ (Access::presetFlashStart (e), 0u);

    auto* bar = Access::presetBar (e);
    e.mouseDown (editortest::pressOn (*bar, juce::ModifierKeys::leftButtonModifier));
    EXPECT_NE (Access::presetFlashStart (e), 0u);
}

TEST (EditorWindow, PaintsTheMetersAndTheActiveTabDot)
{
    EditorRig rig;
    auto& e = *rig.editor;
    const auto image = e.createComponentSnapshot (e.getLocalBounds());

    // The point lies inside the input meter, which spans x 48 to 56 and y 40 to 128; with no
    // signal only the track is drawn there.
    EXPECT_EQ (image.getPixelAt (52, 60), juce::Colour (0xff2d2d2d));            // empty meter track
    // This is the centre of the dot at (444, 24), 8 pixels wide, over tab 1, the one a new window
    // opens on.
    EXPECT_EQ (image.getPixelAt (448, 28), juce::Colours::white);                 // dot over the amps tab
    EXPECT_NE (image.getPixelAt (368, 28), juce::Colours::white);
}

/** A see-through child over the whole editor: every drawing of the window draws it too. */
struct PaintCounter : juce::Component
{
    // Lets clicks fall through to the controls below, which the click test needs because the
    // counter covers the whole editor.
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }

    int paints = 0;
};

/** Shows the editor with a counter over it, and waits for its first picture and then for a whole
    second without one (what the first picture sets going may draw once more). False when it
    never rests. */
bool showAndRest (GravlokAudioProcessorEditor& e, PaintCounter& counter)
{
    // Added last and sized to the whole editor, so a repaint of any region passes through it.
    e.addAndMakeVisible (counter);
    counter.setBounds (e.getLocalBounds());
    // Gives the editor a native window; without one the system would never ask it to paint.
    e.addToDesktop (0);
    e.setVisible (true);

    if (! uitest::pumpUntil ([&counter] { return counter.paints > 0; }))
        return false;

    auto restedMs = 0;

    // Works in slices of 250 ms. A paint during a slice sets the rested time back to 0, so success
    // takes four quiet slices in a row. The limit of 10000 ms ends the wait for a window that
    // keeps drawing.
    for (const auto end = juce::Time::getMillisecondCounter() + 10000; restedMs < 1000 && juce::Time::getMillisecondCounter() < end;)
    {
        counter.paints = 0;
        settle (250);
        restedMs = counter.paints == 0 ? restedMs + 250 : 0;
    }

    return restedMs >= 1000;
}

// Silence in and out, nothing moving: once the first picture is up, the window comes to rest
// and draws nothing (the meters were drawn again 60 times a second, busying the message thread).
TEST (EditorWindow, DrawsNothingWhileIdle)
{
    EditorRig rig;
    PaintCounter counter;
    EXPECT_TRUE (showAndRest (*rig.editor, counter)) << "the idle window kept drawing";
    // Takes the native window down while the counter, which is destroyed before the rig, is still
    // alive.
    rig.editor->removeFromDesktop();
}

// The framework's repaint reads the X connection while it looks for its completions: a click read
// with it waits in Xlib's queue, and at rest nothing more comes to wake the event loop. In a host's
// window too, where nothing of the standalone program hands it on.
TEST (EditorWindow, AClickReadOffTheConnectionReachesItsButtonAtRest)
{
    EditorRig rig;
    auto& e = *rig.editor;
    PaintCounter counter;
    // The window has to be quiet first: continued drawing would wake the event loop and deliver
    // the click by accident.
    ASSERT_TRUE (showAndRest (e, counter));
    // Starts from an empty queue, so earlier events cannot be mistaken for those of the click.
    ASSERT_TRUE (uitest::pumpUntil ([] { return XEventQueuePump::getNumQueuedEvents() == 0; }));

    auto& button = Access::monoStereo (e);
    // The button's centre is converted to the editor's coordinates, (784 + 20, 88 + 20) = (804,
    // 108).
    ASSERT_EQ (uitest::clickReadByARoundTrip (e, e.getLocalPoint (&button, button.getLocalBounds().getCentre())), 2);
    // No further input follows, so the queued click has to be picked up without the help of a
    // later event.
    EXPECT_TRUE (uitest::pumpUntil ([&rig] { return rig.raw ("monoStereoMode") == 1.0f; }));
    e.removeFromDesktop();
}

// Gives the highest brightness, from 0 to 1, rather than an average, so even one pixel showing
// through a cover counts. An empty area gives 0.
float brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    float brightest = 0.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());

    return brightest;
}

TEST (EditorWindow, StageCardAndDialogsCoverTheDotAndTheTunerIcon)
{
    EditorRig rig;
    auto& e = *rig.editor;
    // The dot's area is inset by 2 pixels from its 8 pixel square, which keeps its rounded edge
    // out of the measurement; the icon's area is its full square.
    const Rect dot (446, 26, 4, 4), icon (744, 96, 24, 24);
    const auto snapshot = [&e] { return e.createComponentSnapshot (e.getLocalBounds()); };

    auto image = snapshot();
    // Both marks must be bright before anything covers them, or the darkness measured later would
    // prove nothing.
    ASSERT_GT (brightestIn (image, dot), 0.95f);
    ASSERT_GT (brightestIn (image, icon), 0.9f);

    rig.parameter ("channelSwitch").setValueNotifyingHost (1.0f);
    // Lets the channel change reach the editor before the key asks for the card, which shows only
    // with that channel.
    settle();
    e.keyPressed (juce::KeyPress ('g', {}, 'g'));
    ASSERT_TRUE (Access::stageCard (e)->isVisible());
    image = snapshot();
    EXPECT_LT (brightestIn (image, dot), 0.1f) << "the card's black covers the dot";
    EXPECT_LT (brightestIn (image, icon), 0.6f) << "the card covers the TUNER icon";

    // Hides the card again so that the dialog's backdrop is measured alone. The limit is 0.6 and
    // not 0.1 for the dot because the backdrop is see-through and only dims what lies behind it.
    e.keyPressed (juce::KeyPress ('g', {}, 'g'));
    e.showMessage ("Title", "Message", {});
    image = snapshot();
    EXPECT_LT (brightestIn (image, dot), 0.6f) << "the backdrop dims the dot";
    EXPECT_LT (brightestIn (image, icon), 0.6f) << "the backdrop dims the TUNER icon";
}
} // namespace
