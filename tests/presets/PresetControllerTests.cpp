/*
 * Drives the preset bar, menu and dialogs through a real controller in a test window and checks
 * what reaches a provider that records loads, saves and deletes. A test puts preset files into the
 * temporary home, calls make to build the controller, then presses buttons, activates rows or
 * answers dialogs by direct calls. The key is category/name, and the bar text, menu rows and file
 * operations follow from it. Closed dialogs leave the window once messages are pumped, so some
 * tests do that, and the fixture takes the controller down before the window and the provider it
 * points to.
 */
#include "presets/PresetController.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetPopup.h"
#include "presets/PresetWindow.h"
#include "presets/RecordingProvider.h"
#include "processor/PresetFolder.h"
#include "processor/ShippedPresets.h"
#include "processor/StateTree.h"
#include "processor/TemporaryHome.h"
#include "ui/UiTestSupport.h"

using namespace orvane::presets;

namespace
{
using Kind = PresetMenuRowKind;

// Joins category and name where a name needs its category. The bytes are given as UTF-8 because a
// plain char literal is read as ASCII by juce::String.
const juce::String bullet (juce::CharPointer_UTF8 (" \xe2\x80\xa2 "));

/** An editor-sized window holding a controller over a recording provider in a temporary home. */
class PresetController : public ::testing::Test
{
protected:
    ~PresetController() override
    {
        // The controller goes first, then messages still queued get to run while the window and
        // the provider exist.
        controller.reset();
        uitest::pumpMessages (30);
    }

    Controller& make()
    {
        controller = std::make_unique<Controller> (&provider, &parent, Controller::Style {}, Controller::Options {});
        controller->getBar().setBounds (272, 88, 448, 40);
        return *controller;
    }

    juce::String barText() { return controller->getBar().getDisplayButton().text; }

    std::vector<ModalOverlay*> overlays()
    {
        std::vector<ModalOverlay*> found;

        // Children are kept from back to front, so a newer overlay comes later in the result,
        // which dialog relies on.
        for (auto* child : parent.getChildren())
            if (auto* overlay = dynamic_cast<ModalOverlay*> (child))
                found.push_back (overlay);

        return found;
    }

    /** The newest dialog of that class still waiting for input. */
    template <typename Dialog>
    Dialog* dialog()
    {
        const auto all = overlays();

        // Newest first. A dialog that has acted can still be a child until messages are pumped, so
        // it is skipped; a null result therefore means that none of that class is waiting.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (auto* d = dynamic_cast<Dialog*> ((*it)->getContent()); d != nullptr && ! d->hasActed())
                return d;

        return nullptr;
    }

    /** A press, then a release at x (outside the button when far enough). */
    static void press (juce::Component& button, float releaseX = 5.0f)
    {
        button.mouseDown (uitest::mouseEvent (button, { 5.0f, 5.0f }, uitest::leftButton, { 5.0f, 5.0f }, false));
        button.mouseUp (uitest::mouseEvent (button, { releaseX, 5.0f }, {}, { 5.0f, 5.0f }, releaseX != 5.0f));
    }

    static juce::StringArray presetKeys (const std::vector<PresetMenuRow>& rows)
    {
        juce::StringArray keys;

        for (const auto& row : rows)
            if (row.kind == Kind::preset)
                keys.add (row.key);

        return keys;
    }

    // Order matters: the provider takes its root from home, which must be built first and outlive
    // it.
    testsupport::ScopedTemporaryHome home;
    testsupport::RecordingProvider provider { home.presetRoot() };
    testsupport::PresetWindow parent;
    std::unique_ptr<Controller> controller;
};

//==============================================================================
TEST_F (PresetController, BarLaysOutItsFourButtonsOnA28thGrid)
{
    auto& bar = make().getBar();
    // 448 / 28 is 16 pixels a unit: 2 units for save and for either arrow, 22 for the name,
    // together 2 + 22 + 2 + 2 = 28.
    EXPECT_EQ (bar.getSaveButton().getBounds(), juce::Rectangle<int> (0, 0, 32, 40));
    EXPECT_EQ (bar.getDisplayButton().getBounds(), juce::Rectangle<int> (32, 0, 352, 40));
    EXPECT_EQ (bar.getPreviousButton().getBounds(), juce::Rectangle<int> (384, 0, 32, 40));
    EXPECT_EQ (bar.getNextButton().getBounds(), juce::Rectangle<int> (416, 0, 32, 40));
    EXPECT_EQ (controller->getFlashOverlay()->getBounds(), bar.getDisplayButton().getBounds());

    // 290 / 28 is rounded down to 10, so the last button starts at 26 * 10 = 260 and ends at 280,
    // with 10 pixels left over at the right.
    bar.setSize (290, 40);
    EXPECT_EQ (bar.getNextButton().getBounds(), juce::Rectangle<int> (260, 0, 20, 40));

    for (auto* button : { &bar.getSaveButton(), &bar.getPreviousButton(), &bar.getNextButton() })
        EXPECT_EQ (button->getName(), button->text);
}

TEST_F (PresetController, BarShowsTheNameTheModifiedMarkAndTheKeyAsTooltip)
{
    // The two heavy names differ in case and category alone. They count as the same name, which is
    // why the bar adds the category for one of them below.
    for (const auto* path : { "Factory/Default.orv", "Gra/HEAVY 1.orv", "User/heavy 1.orv", "User/Lead.orv" })
        provider.add (path);

    make();
    EXPECT_EQ (barText(), "Default");

    controller->setCurrentPreset ("  User/Lead ", true);
    EXPECT_EQ (controller->getCurrentKey(), "User/Lead");
    EXPECT_EQ (barText(), "Lead *");
    EXPECT_EQ (controller->getBar().getDisplayButton().getTooltip(), "User/Lead");
    EXPECT_TRUE (provider.loads.isEmpty());

    controller->setCurrentPreset ("Gra/HEAVY 1", false);
    EXPECT_EQ (barText(), "Gra" + bullet + "HEAVY 1");
}

TEST_F (PresetController, RescanKeepsTheProcessorsKeyAndMark)
{
    provider.add ("Factory/Default.orv");
    make();
    // This key has no file in the provider. The scan must leave it in place, or the bar would name
    // a preset other than the one in use.
    controller->setCurrentPreset ("User/Gone", true);
    controller->refresh();
    EXPECT_EQ (controller->getCurrentKey(), "User/Gone");
    EXPECT_TRUE (controller->isModified());
    EXPECT_EQ (barText(), "Gone *");
}

TEST_F (PresetController, ArrowsFireOnMouseDownAndWrapAround)
{
    for (const auto* path : { "Factory/Default.orv", "Factory/Solo.orv", "User/Mine.orv" })
        provider.add (path);

    auto& bar = make().getBar();
    // 500 is far outside the 32 pixel button, so a load that waits for a release inside it would
    // be missed here. The default comes first in the list, so one step back wraps to the last
    // entry.
    press (bar.getPreviousButton(), 500.0f);
    EXPECT_EQ (provider.loads, juce::StringArray ("User/Mine"));
    EXPECT_EQ (barText(), "Mine");

    press (bar.getNextButton());
    EXPECT_EQ (provider.loads, juce::StringArray ("User/Mine", "Factory/Default"));
}

TEST_F (PresetController, OneLoadFlashTheOverlayRunsItsEnvelopeButDrawsNothing)
{
    provider.add ("Factory/Default.orv");
    make();
    auto& bar = controller->getBar();
    auto* overlay = controller->getFlashOverlay();
    // Taken before the load, so it has no overlay in it; the name is the same after the load,
    // which leaves the overlay as the one thing that could change a pixel.
    const auto before = uitest::snapshot (bar);

    ASSERT_TRUE (controller->tryLoad ("Factory/Default"));
    EXPECT_TRUE (overlay->isVisible());
    // The overlay covers the name button, so it has to let clicks through.
    EXPECT_FALSE (uitest::interceptsClicks (*overlay));

    for (int tick = 0; tick < 3; ++tick)
        overlay->step();

    // JUCE keeps a component's alpha in 8 bits, so 0.4 can be off by up to one step of 1/255.
    EXPECT_NEAR (overlay->getAlpha(), 0.4f, 1.0f / 255.0f);
    EXPECT_FALSE (overlay->isFadingIn());

    const auto atPeak = uitest::snapshot (bar);
    for (int y = 0; y < before.getHeight(); y += 3)
        for (int x = 0; x < before.getWidth(); x += 3)
            ASSERT_EQ (atPeak.getPixelAt (x, y), before.getPixelAt (x, y)) << x << "," << y;

    // With the three steps above this makes 21, by which the fade has ended.
    for (int tick = 0; tick < 18; ++tick)
        overlay->step();

    EXPECT_FALSE (overlay->isVisible());
}

//==============================================================================
TEST_F (PresetController, MenuRowsOfTheShippedSet)
{
    const auto stateType = StateTags::stateType.toString();
    const auto shipped = listShippedPresets (stateType);
    ASSERT_FALSE (shipped.empty());
    prepareShippedPresets (provider.root, stateType, shipped);
    provider.add ("User/My Tone.orv");

    const auto rows = make().makeMenuRows();
    ASSERT_GE (rows.size(), 5u);
    EXPECT_EQ (rows[0].kind, Kind::category);
    EXPECT_EQ (rows[0].text, "FACTORY");
    EXPECT_EQ (rows[1].key, "Factory/Default");
    EXPECT_TRUE (rows[1].current);

    juce::StringArray expected, headers;

    for (const auto& entry : shipped)
        expected.add (entry.category + "/" + entry.fileName.upToLastOccurrenceOf (".", false, false));

    expected.add ("User/My Tone");
    auto listed = presetKeys (rows);
    EXPECT_EQ (listed.size(), expected.size());
    listed.sort (true);
    expected.sort (true);
    EXPECT_EQ (listed, expected);

    for (const auto& row : rows)
        if (row.kind == Kind::category)
            headers.add (row.text);

    EXPECT_EQ (headers[0], "FACTORY");
    EXPECT_EQ (headers[headers.size() - 1], "USER");

    // Counted from the end, since the number of shipped presets may change. The User preset is
    // followed by a separator and the two actions.
    const auto n = rows.size();
    EXPECT_EQ (rows[n - 4].key, "User/My Tone");
    EXPECT_EQ (rows[n - 3].kind, Kind::separator);
    EXPECT_EQ (rows[n - 2].kind, Kind::saveAction);
    EXPECT_EQ (rows[n - 1].kind, Kind::deleteAction);
}

TEST_F (PresetController, WithoutAFolderTheMenuOffersTheDefaultAndTheActions)
{
    juce::StringArray kinds;

    for (const auto& row : make().makeMenuRows())
        kinds.add (juce::String ((int) row.kind) + ":" + row.text + (row.current ? "+" : ""));

    // The numbers are the enum values: 0 header, 1 preset, 2 separator, 3 save, 4 delete, so a new
    // order of the enum breaks this string. Action rows have no text of their own, and the plus
    // marks the current row.
    EXPECT_EQ (kinds.joinIntoString ("|"), "0:FACTORY|1:Default+|0:USER|2:|3:|4:");
}

TEST_F (PresetController, MenuRowsPrefixSharedNamesAndAddOptionalActions)
{
    for (const auto* path : { "Factory/Default.orv", "Gra/HEAVY 1.orv", "User/heavy 1.orv" })
        provider.add (path);

    // The sixth callback is the one set, and its presence adds the last menu row, Select User IRs.
    make().setCallbacks ({ {}, {}, {}, {}, {}, [] {}, {} });
    controller->setCurrentPreset ("User/heavy 1", false);
    const auto rows = controller->makeMenuRows();

    juce::StringArray texts;
    for (const auto& row : rows)
        texts.add (row.kind == Kind::preset || row.kind == Kind::category ? row.text
                                                                          : presetMenuActionLabel (row.kind));

    EXPECT_EQ (texts.joinIntoString ("|"), "FACTORY|Default|GRA|Gra" + bullet + "HEAVY 1|USER|User" + bullet
                                               + "heavy 1||Save Preset|Delete Current Preset|Select User IRs");
    EXPECT_TRUE (rows[5].current);
}

TEST_F (PresetController, PopupCollapsesCategoriesAndRemembersIt)
{
    for (const auto* path : { "Factory/Default.orv", "Factory/Solo.orv", "Gra/A.orv", "Gra/B.orv", "User/Mine.orv" })
        provider.add (path);

    make();
    // A new popup is built from the controller each time, so a collapsed category can survive only
    // if it is kept outside the popup.
    const auto makePopup = [&]
    {
        auto popup = std::make_unique<Controller::Popup> (*controller, Controller::Style {}, controller->getCurrentKey(),
                                                          controller->makeMenuRows(), nullptr, nullptr, nullptr, nullptr, nullptr);
        popup->setSize (448, popup->getHeight());
        return popup;
    };

    auto popup = makePopup();
    // 3 headers, 5 presets, a separator and 2 actions make 11 rows. Closing Gra hides its 2
    // presets but not its header and leaves 9, so the height goes from 316 to 260.
    EXPECT_EQ (popup->getNumRows(), 11);
    EXPECT_EQ (popup->getHeight(), 28 * 11 + 8);
    EXPECT_TRUE (isPresetPopupOpen());
    EXPECT_EQ (popup->getList().getSelectedRow(), 1);

    popup->activateRow (3);   // the GRA header
    EXPECT_EQ (popup->getNumRows(), 9);
    EXPECT_EQ (popup->getHeight(), 28 * 9 + 8);
    EXPECT_FALSE (controller->categoryExpanded.at ("Gra"));

    popup.reset();
    EXPECT_FALSE (isPresetPopupOpen());

    popup = makePopup();
    EXPECT_EQ (popup->getNumRows(), 9);
    popup->activateRow (3);
    EXPECT_EQ (popup->getNumRows(), 11);
}

TEST_F (PresetController, PopupRowsHandOnTheirActions)
{
    provider.add ("Factory/Default.orv");
    provider.add ("User/Mine.orv");
    make();

    juce::StringArray calls;
    Controller::Popup popup (*controller, Controller::Style {}, controller->getCurrentKey(), controller->makeMenuRows(),
                             [&] (const juce::String& key) { calls.add ("chose " + key); }, [&] { calls.add ("save"); },
                             [&] { calls.add ("delete"); }, nullptr, nullptr);
    popup.deleteAllowed = false;

    popup.activateRow (3);   // User/Mine
    popup.activateRow (5);   // Save Preset
    popup.activateRow (6);   // Delete Current Preset: muted, the flow explains the refusal
    popup.activateRow (4);   // the separator
    popup.activateRow (99);
    EXPECT_EQ (calls.joinIntoString ("|"), "chose User/Mine|save|delete");

    popup.getList().selectRow (1);
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (calls[calls.size() - 1], "chose Factory/Default");
    popup.getList().deselectAllRows();
    // Return is taken even with no row selected, but calls nothing, so the count stays at 3 + 1 =
    // 4.
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (calls.size(), 4);
}

TEST_F (PresetController, APresetPickedInTheMenuThatCannotBeReadIsNamedAndNothingElseLoads)
{
    provider.add ("Factory/Default.orv");
    provider.add ("User/Alpha.orv");
    provider.add ("User/Bravo.orv");
    provider.failingKeys = { "User/Bravo" };
    make().setCurrentPreset ("User/Alpha", true);
    controller->showPresetMenu();

    auto* popup = dynamic_cast<Controller::Popup*> (controller->getMenuCallout()->getChildComponent (0));
    ASSERT_NE (popup, nullptr);
    const auto& rows = popup->getVisibleRows();
    const auto bravo = std::find_if (rows.begin(), rows.end(), [] (const auto& row) { return row.key == "User/Bravo"; });
    ASSERT_NE (bravo, rows.end());
    popup->activateRow ((int) std::distance (rows.begin(), bravo));

    auto* ok = dialog<OrvOK>();
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getTitle(), "Load Failed");
    EXPECT_EQ (ok->getMessage(), "The preset \"Bravo\" could not be read.\n\nYour current settings are kept.");
    // The failed attempt is recorded as well, so one entry means that nothing was loaded in its
    // place.
    EXPECT_EQ (provider.loads, juce::StringArray ("User/Bravo")) << "no fallback replaces the rig";
    EXPECT_EQ (controller->getCurrentKey(), "User/Alpha");
    EXPECT_TRUE (controller->isModified());
    EXPECT_EQ (barText(), "Alpha *");

    // Acknowledged here, or the last check would find this dialog still waiting.
    ok->getButton().onClick();
    provider.failingKeys.clear();
    controller->loadChosen ("User/Bravo");
    EXPECT_EQ (controller->getCurrentKey(), "User/Bravo");
    EXPECT_EQ (dialog<OrvOK>(), nullptr);
}

TEST_F (PresetController, MenuOpensUnderTheBarAndToggles)
{
    provider.add ("Factory/Default.orv");
    provider.add ("User/Mine.orv");
    make().showPresetMenu();

    auto* box = controller->getMenuCallout();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &parent);
    // The bar ends at 88 + 40 = 128 and the box starts 6 pixels below. Its 7 rows are 2 headers, 2
    // presets, a separator and 2 actions, 204 pixels high with the margin of 8.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (272, 134, 448, 28 * 7 + 8));

    auto* popup = dynamic_cast<Controller::Popup*> (box->getChildComponent (0));
    ASSERT_NE (popup, nullptr);
    // The current preset is the default, which belongs to Factory and can't be deleted.
    EXPECT_FALSE (popup->deleteAllowed);

    controller->showPresetMenu();
    EXPECT_EQ (controller->getMenuCallout(), nullptr);

    controller->showPresetMenu();   // within the reopen guard
    EXPECT_EQ (controller->getMenuCallout(), nullptr);
}

//==============================================================================
TEST_F (PresetController, SavingANewNameWritesIntoUserAndLoadsIt)
{
    provider.add ("Factory/Default.orv");
    make().promptSave();

    auto* prompt = dialog<OrvNamePrompt>();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getTitle(), "Save Preset");
    EXPECT_EQ (prompt->getMessageLabel().getText(), "Enter a name for the new preset");
    // My Preset is offered while a Factory preset is current; after the save below, the prompt
    // starts with the User preset's name.
    EXPECT_EQ (prompt->getField().getText(), "My Preset");

    // The outer spaces, the extension and the characters * and ? are cleaned away, which leaves My
    // Tone as the name.
    prompt->getField().setText ("  My*Tone?.orv ");
    prompt->confirm();
    // The dialog has acted already, so a second confirm must not save again.
    prompt->confirm();

    EXPECT_EQ (provider.saves, juce::StringArray ("User/My Tone"));
    EXPECT_EQ (provider.loads, juce::StringArray ("User/My Tone"));
    EXPECT_EQ (controller->getCurrentKey(), "User/My Tone");
    EXPECT_EQ (barText(), "My Tone");

    EXPECT_TRUE (uitest::pumpUntil ([this] { return overlays().empty(); }));

    controller->promptSave();
    EXPECT_EQ (dialog<OrvNamePrompt>()->getField().getText(), "My Tone");
}

TEST_F (PresetController, OverwriteAsksFirstAndCancelKeepsTheBytes)
{
    provider.add ("Factory/Default.orv");
    const auto file = provider.add ("User/My Tone.orv");
    file.replaceWithText ("original bytes");
    make().saveWithName ("My Tone");

    auto* confirm = dialog<OrvConfirm>();
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->getTitle(), "Overwrite Preset");
    EXPECT_EQ (confirm->getMessage(), "A preset called \"My Tone\" already exists. Overwrite it?");
    EXPECT_EQ (confirm->getConfirmButton().getButtonText(), "OVERWRITE");
    EXPECT_EQ (confirm->getCancelButton().getButtonText(), "CANCEL");

    EXPECT_TRUE (confirm->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (confirm->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));   // ignored: it acted
    EXPECT_TRUE (provider.saves.isEmpty());
    EXPECT_EQ (file.loadFileAsString(), "original bytes");

    controller->saveWithName ("My Tone");
    dialog<OrvConfirm>()->getConfirmButton().onClick();
    EXPECT_EQ (provider.saves, juce::StringArray ("User/My Tone (overwrite)"));
    EXPECT_EQ (file.loadFileAsString(), "saved User/My Tone");
}

TEST_F (PresetController, BadNamesAndFailedWritesShowTheirMessages)
{
    provider.add ("Factory/Default.orv");
    // A folder in the place of the file makes the write fail without relying on permissions.
    provider.root.getChildFile ("User/Folder.orv").createDirectory();
    make();

    // lpt9 is a reserved device name on Windows and is refused like a blank name, with the same
    // message.
    const struct { const char* typed; const char* title; const char* message; } cases[] = {
        { "   ", "Invalid Name", "Enter a preset name to continue." },
        { "lpt9", "Invalid Name", "Enter a preset name to continue." },
        { "Folder", "Save Failed", "Could not write the preset file.\n\nPlease try a different name." },
    };

    for (const auto& c : cases)
    {
        controller->saveWithName (c.typed);
        auto* ok = dialog<OrvOK>();
        ASSERT_NE (ok, nullptr) << c.typed;
        EXPECT_EQ (ok->getTitle(), c.title) << c.typed;
        EXPECT_EQ (ok->getMessage(), c.message) << c.typed;
        EXPECT_EQ (ok->getButton().getButtonText(), "OK");
        // Closed before the next case, so that a case without a message gets null instead of this
        // dialog.
        ok->getButton().onClick();
    }

    EXPECT_EQ (controller->getCurrentKey(), "Factory/Default");
    EXPECT_TRUE (provider.loads.isEmpty());
}

TEST_F (PresetController, DeletingTheCurrentUserPresetLoadsTheDefaultOnce)
{
    provider.add ("Factory/Default.orv");
    const auto file = provider.add ("User/Mine.orv");
    make().setCurrentPreset ("User/Mine", true);
    controller->confirmDelete();

    auto* confirm = dialog<OrvConfirm>();
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->getTitle(), "Delete Preset");
    EXPECT_EQ (confirm->getMessage(), "Are you sure you want to permanently delete\n\"Mine\"?");
    EXPECT_EQ (confirm->getConfirmButton().getButtonText(), "DELETE");

    EXPECT_TRUE (confirm->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (confirm->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));   // a second Return does nothing

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (provider.deletes, juce::StringArray ("User/Mine"));
    EXPECT_EQ (provider.loads, juce::StringArray ("Factory/Default"));
    EXPECT_EQ (controller->getCurrentKey(), "Factory/Default");
    EXPECT_EQ (dialog<OrvOK>(), nullptr);   // no "Delete Failed"

    EXPECT_TRUE (uitest::pumpUntil ([this] { return overlays().empty(); }));
}

TEST_F (PresetController, AFactoryPresetCannotBeDeletedAndAFailedDeleteSaysSo)
{
    provider.add ("Factory/Default.orv");
    provider.add ("Factory/Solo.orv");
    make().setCurrentPreset ("Factory/Solo", false);
    controller->confirmDelete();

    auto* ok = dialog<OrvOK>();
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getTitle(), "Delete Preset");
    EXPECT_EQ (ok->getMessage(), "Factory presets cannot be deleted.");
    EXPECT_EQ (ok->getButton().getButtonText(), "DONE");
    // Escape closes this refusal, so the next lookup can't return it.
    EXPECT_TRUE (ok->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (provider.deletes.isEmpty());

    // This skips the question and names a file that isn't there, which makes the delete fail. The
    // current key is untouched.
    controller->deleteCurrent ("User/Missing");
    ok = dialog<OrvOK>();
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getTitle(), "Delete Failed");
    EXPECT_EQ (ok->getMessage(), "Could not delete the preset file.\n\nPlease check file permissions.");
    EXPECT_EQ (controller->getCurrentKey(), "Factory/Solo");
}

TEST_F (PresetController, OpenDialogsCloseWithTheController)
{
    provider.add ("Factory/Default.orv");
    provider.add ("User/Mine.orv");
    make().setCurrentPreset ("User/Mine", false);
    controller->confirmDelete();
    auto* confirm = dialog<OrvConfirm>();
    ASSERT_NE (confirm, nullptr);

    // The prompt opens while the question is still unanswered, so two overlays are there when the
    // controller goes.
    controller->promptSave();
    EXPECT_EQ (overlays().size(), 2u);

    controller.reset();
    // No messages are pumped in between: the destructor itself has to remove the overlays.
    EXPECT_TRUE (overlays().empty());
    EXPECT_EQ (parent.getNumChildComponents(), 0);
    // The window has to be back on the default look-and-feel, since one owned by the controller
    // would be gone by now.
    EXPECT_EQ (&parent.getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
    // Messages posted before the controller went are run now, to show that none of them deletes
    // the preset.
    ASSERT_TRUE (uitest::runPostedMessages());
    EXPECT_TRUE (provider.deletes.isEmpty());
}
} // namespace
