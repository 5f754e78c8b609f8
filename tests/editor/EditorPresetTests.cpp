/*
 * Loads a truncated preset through the editor's preset controller and checks that the failure
 * changes nothing but the screen. Parameters, preset path, modified mark and the damaged file must
 * all come through as they were, with a message telling the user so.
 */
#include "EditorTestSupport.h"
#include "presets/PresetDialogs.h"
#include "processor/PresetFolder.h"
#include "processor/TemporaryHome.h"

namespace
{
using Access = GravlokEditorTestAccess;
using namespace editortest;

/** The text of the editor's open preset message, or empty. */
juce::String openMessage (juce::Component& editor)
{
    // Returns the first overlay whose content is an OrvOK box; overlays holding something else are
    // passed over.
    for (auto* child : editor.getChildren())
        if (auto* overlay = dynamic_cast<orvane::presets::ModalOverlay*> (child))
            if (auto* ok = dynamic_cast<orvane::presets::OrvOK*> (overlay->getContent()))
                return ok->getTitle() + ": " + ok->getMessage();

    return {};
}

TEST (EditorPresets, APickedPresetThatCannotBeReadLeavesTheRigAndItsEdits)
{
    // Declared before the rig so that it outlives it: locals are destroyed in reverse order.
    testsupport::ScopedTemporaryHome home;
    EditorRig rig;
    auto& controller = Access::presetController (*rig.editor);

    // A preset cut short, as a failed copy leaves it.
    const auto document = rig.processor.createPresetDocument (rig.processor.parameters.copyState());
    // With more than 4000 bytes in the full document, the 2000 written below are less than half of
    // it, so the file cannot be complete.
    ASSERT_GT (document.getNumBytesAsUTF8(), (size_t) 4000);
    const auto damaged = orvane::presets::getPresetRootFolder().getChildFile ("User/Bravo.orv");
    ASSERT_TRUE (damaged.getParentDirectory().createDirectory());
    ASSERT_TRUE (damaged.replaceWithData (document.toRawUTF8(), 2000));

    // An unsaved edit has to exist first, or a load that reset everything to the default could not
    // be told from one that kept the settings.
    rig.parameter ("inputGain").setValueNotifyingHost (0.9f);
    ASSERT_TRUE (uitest::pumpUntil ([&controller] { return controller.isModified(); }));
    const auto stateBefore = rig.processor.parameters.copyState().toXmlString();

    controller.loadChosen ("User/Bravo");
    // The message may open only after posted work has run, so the state checks wait for it and see
    // the finished attempt.
    EXPECT_TRUE (uitest::pumpUntil ([&rig] { return openMessage (*rig.editor).isNotEmpty(); }));
    EXPECT_EQ (openMessage (*rig.editor), "Load Failed: The preset \"Bravo\" could not be read.\n\nYour current settings are kept.");
    EXPECT_EQ (rig.processor.parameters.copyState().toXmlString(), stateBefore);
    EXPECT_EQ (rig.processor.getCurrentPresetPath(), "Factory/Default");
    EXPECT_TRUE (rig.processor.isPresetModified());
    EXPECT_EQ (controller.getCurrentKey(), "Factory/Default");
    EXPECT_TRUE (controller.isModified());
    EXPECT_EQ (damaged.getSize(), 2000) << "the file is left as it is";
}
} // namespace
