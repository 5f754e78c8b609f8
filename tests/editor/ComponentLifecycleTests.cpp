/*
 * Builds, uses and destroys components in repeated rounds, so that mistakes in teardown show up as
 * assertion failures. One test works on a panel that joins the kit's controls with look-and-feels
 * and animations, another on dialogs and a menu in an editor that is reopened each round. Both
 * pump the message queue inside the round, because part of the work is posted and has to run while
 * its targets are still being exercised.
 */
#include "editor/ComponentTree.h"
#include "EditorTestSupport.h"
#include "ui/AdvancedAmpToggleButtonLookAndFeel.h"
#include "ui/HoverFader.h"
#include "ui/InteractiveSlider.h"
#include "ui/KnobValueLabel.h"
#include "ui/MasterKnobLookAndFeel.h"
#include "ui/NoDrawLookAndFeel.h"
#include "ui/OrvGraOkDialogContent.h"
#include "ui/PresetSelectorButtonLookAndFeel.h"
#include "ui/RackKnobValueOverlay.h"
#include "ui/RandoButtonLookAndFeel.h"
#include "ui/SharedMenu.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest-spi.h>

// Every kit component made, shown, painted and torn down again many times: any framework
// assertion on the way (look-and-feels still in use, listeners left behind) fails the test.
namespace
{
// Anything one round leaves behind in shared objects is still there when the next one runs.
constexpr int rounds = 25;

struct KitPanel : juce::Component
{
    KitPanel()
    {
        for (auto* c : std::initializer_list<juce::Component*> { &knob, &label, &toggle, &selector, &rando, &hidden, &overlay })
            addAndMakeVisible (c);

        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setLookAndFeel (&knobLookAndFeel);
        toggle.setLookAndFeel (&sharedAdvancedAmpToggleButtonLookAndFeel());
        selector.setLookAndFeel (&sharedPresetSelectorButtonLookAndFeel());
        rando.setLookAndFeel (&sharedRandoButtonLookAndFeel());
        hidden.setLookAndFeel (&sharedNoDrawLookAndFeel());
        // These start animations on purpose, so that the panel is torn down with entries
        // registered for it.
        orvane::presets::installHoverFader (selector);
        registerHover (&rando, false);
        triggerFlash (&selector);
        startColourFlash (&toggle, juce::Colours::grey, juce::Colours::white, 150);

        setSize (400, 200);
        knob.setBounds (0, 0, 80, 80);
        overlay.setBounds (0, 0, 80, 80);
        label.setBounds (0, 80, 80, 20);
        toggle.setBounds (100, 0, 80, 30);
        selector.setBounds (100, 40, 80, 30);
        rando.setBounds (100, 80, 80, 30);
        hidden.setBounds (200, 0, 80, 30);
    }

    ~KitPanel() override
    {
        // Both calls need live children. The destructor body runs before the members are
        // destroyed, so this is the last place where the whole tree can be walked.
        purgeAnimationRegistries (this);
        resetLookAndFeelRecursive (*this);
    }

    // Declared before the knob so that it is destroyed after it: JUCE asserts when a look-and-feel
    // dies while a component still uses it. In the same way readout and overlay, which refer to
    // the knob, come after it and go first.
    MasterKnobLookAndFeel knobLookAndFeel;
    InteractiveSlider knob;
    juce::Label label;
    juce::TextButton toggle { "BRIGHT" }, selector { "TUNER" }, rando { "RANDO" }, hidden { "HIT" };
    KnobValueLabel readout { knob, label, [this] { return juce::String (knob.getValue()); }, true, "INPUT", 2.5, 0.15 };
    rackKnobValueOverlay overlay { knob, [this] { return juce::String (knob.getValue()); }, 2500, 50, 150 };
};
} // namespace

// The test binary's logger turns an assertion into a failure of the running test, in every
// build type; the lifecycle tests below rely on that.
TEST (ComponentLifecycle, AFrameworkAssertionFailsTheRunningTest)
{
    // Passes only when the statement gives exactly one non-fatal failure containing this text. The
    // text includes the source file's name, so renaming the file means changing it here too.
    EXPECT_NONFATAL_FAILURE (jassertfalse, "JUCE Assertion failure in ComponentLifecycleTests.cpp");
}

TEST (ComponentLifecycle, KitPanelsComeAndGoCleanly)
{
    for (int i = 0; i < rounds; ++i)
    {
        auto panel = std::make_unique<KitPanel>();
        panel->addToDesktop (0);
        panel->setVisible (true);
        // Steps the animations by hand, so that the round does not depend on timers firing in the
        // short pump below.
        tickHoverAnimations (0.016f);
        tickFlashes();
        sweepTimedFlashes();
        uitest::snapshot (*panel);
        uitest::pumpMessages (5);
        panel.reset();
    }
}

TEST (ComponentLifecycle, DialogsAndMenusComeAndGoCleanly)
{
    editortest::EditorRig rig;

    for (int i = 0; i < rounds; ++i)
    {
        int closes = 0;
        rig.openEditor();
        auto& editor = *rig.editor;
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.showOkDialog ("Title", "Message", [&] { ++closes; }, "OK");
        // Opened over the first dialog with no close callback and no button text, and never
        // answered, so it is still open when the editor closes.
        editor.showOkDialog ("Second", "Message", nullptr, {});
        uitest::snapshot (editor);

        orvane::presets::SharedMenuRequest request;
        request.parent = &editor;
        request.area = { 100, 100, 120, 30 };
        request.items = { { "One", true, false, true, nullptr }, { {}, false, true, true, nullptr } };
        orvane::presets::showSharedMenu (std::move (request));
        uitest::pumpMessages (5);

        // Index 0 is the dialog with the counting callback, which lies under the second one.
        auto* first = dynamic_cast<OrvGraOkDialogContent*> (GravlokEditorTestAccess::dialog (editor, 0)->content.get());
        ASSERT_NE (first, nullptr);
        // triggerClick only posts the click, so the messages must be pumped before it has an
        // effect.
        first->getOkButton().triggerClick();
        uitest::pumpMessages (5);
        orvane::presets::dismissSharedMenu();
        editor.removeFromDesktop();
        rig.closeEditor();

        // Runs whatever closing the editor left in the queue. The callback holds a reference to
        // this round's counter, so nothing may stay queued beyond here.
        ASSERT_TRUE (uitest::runPostedMessages());
        EXPECT_EQ (closes, 1);
    }
}
