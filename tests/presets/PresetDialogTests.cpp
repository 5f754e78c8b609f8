/*
 * Opens confirm, OK and name dialogs over a test window and checks their layout, button texts and
 * answers to input. Each show function returns the overlay it opened, and the tests reach the card
 * inside it through getContent() and a cast to the card's type. Keys and clicks are simulated by
 * calling keyPressed and onClick directly, and the fixture's counters tell which callback ran and
 * how often. Closing can take a turn of the message loop, so a test that opens a second dialog
 * waits for the first to go.
 */
#include "presets/PresetDialogs.h"
#include "presets/PresetWindow.h"
#include "ui/UiTestSupport.h"

using namespace orvane::presets;

namespace
{
/** An editor-sized window the dialogs open on. */
class PresetDialogs : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so parent and the counters still exist while leftover
    // overlays close. The loop moves on only because a closed overlay is no longer found among the
    // parent's children.
    ~PresetDialogs() override
    {
        while (auto* overlay = openOverlay())
            overlay->close();
    }

    // Gives the first overlay in child order, which is the rearmost when several are open.
    ModalOverlay* openOverlay()
    {
        for (auto* child : parent.getChildren())
            if (auto* overlay = dynamic_cast<ModalOverlay*> (child))
                return overlay;

        return nullptr;
    }

    testsupport::PresetWindow parent;
    int confirms = 0, cancels = 0;
};

TEST_F (PresetDialogs, CentredCardsWithTheirButtons)
{
    auto* overlay = showConfirmDialog (parent, "T", "M", {}, {}, {}, {});
    auto* confirm = dynamic_cast<OrvConfirm*> (overlay->getContent());
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (overlay->getBounds(), parent.getLocalBounds());
    // This is the centred place in a 992 by 720 window: (992 - 640) / 2 = 176 and (720 - 224) / 2
    // = 248.
    EXPECT_EQ (confirm->getBounds(), juce::Rectangle<int> (176, 248, 640, 224));
    // Button bounds are relative to the card. The pair spans 182 to 458 with a gap of 20, leaving
    // 182 on either side of the 640 width.
    EXPECT_EQ (confirm->getConfirmButton().getBounds(), juce::Rectangle<int> (182, 170, 128, 32));
    EXPECT_EQ (confirm->getCancelButton().getBounds(), juce::Rectangle<int> (330, 170, 128, 32));
    EXPECT_EQ (confirm->getConfirmButton().getButtonText(), "OK");
    EXPECT_EQ (confirm->getCancelButton().getButtonText(), "CANCEL");
    EXPECT_TRUE (uitest::interceptsClicks (*overlay));

    // Takes the returned overlay, since openOverlay() could find the confirm dialog, which nothing
    // has closed here.
    auto* ok = dynamic_cast<OrvOK*> (showOkPrompt (parent, "T", "M", {}, {})->getContent());
    EXPECT_EQ (ok->getButton().getBounds(), juce::Rectangle<int> (256, 170, 128, 32));
    EXPECT_EQ (ok->getButton().getButtonText(), "OK");

    auto* prompt = dynamic_cast<OrvNamePrompt*> (showNamePrompt (parent, "T", "M", "Lead", {}, {})->getContent());
    EXPECT_EQ (prompt->getMessageLabel().getBounds(), juce::Rectangle<int> (12, 65, 616, 16));
    EXPECT_EQ (prompt->getField().getBounds(), juce::Rectangle<int> (24, 95, 592, 32));
    EXPECT_EQ (prompt->getSaveButton().getButtonText(), "SAVE");
    EXPECT_EQ (prompt->getCancelButton().getButtonText(), "CANCEL");

    uitest::writePng (uitest::snapshot (parent), "preset-dialogs.png");
}

TEST_F (PresetDialogs, EachActsOnceAndThenCloses)
{
    showConfirmDialog (parent, "T", "M", [this] { ++confirms; }, [this] { ++cancels; }, "YES", "NO");
    auto* confirm = dynamic_cast<OrvConfirm*> (openOverlay()->getContent());

    // Escape with Shift held is not taken, while Return counts even with Ctrl. The second Return
    // is still consumed but must not confirm again, and the late Cancel click must do nothing.
    EXPECT_FALSE (confirm->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (confirm->keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (confirm->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    confirm->getCancelButton().onClick();
    EXPECT_EQ (confirms, 1);
    EXPECT_EQ (cancels, 0);

    // Without this wait the next openOverlay() could return the old confirm dialog, and the cast
    // to OrvOK would give null.
    EXPECT_TRUE (uitest::pumpUntil ([this] { return openOverlay() == nullptr; }));

    showOkPrompt (parent, "T", "M", [this] { ++confirms; }, "DONE");
    auto* ok = dynamic_cast<OrvOK*> (openOverlay()->getContent());
    // Return is recognised here by its text character alone, as the key code is 0. The total of 2
    // below includes the confirm from the first dialog.
    EXPECT_TRUE (ok->keyPressed (juce::KeyPress (0, {}, '\n')));
    ok->getButton().onClick();
    EXPECT_EQ (confirms, 2);
}

TEST_F (PresetDialogs, NamePromptHandsOverTheTrimmedTextOnce)
{
    juce::StringArray typed;
    showNamePrompt (parent, "Save Preset", "Enter", "My Preset", [&] (const juce::String& t) { typed.add (t); },
                    [this] { ++cancels; });
    auto* prompt = dynamic_cast<OrvNamePrompt*> (openOverlay()->getContent());
    EXPECT_TRUE (uitest::pumpUntil ([prompt] { return prompt->getField().hasKeyboardFocus (true); }))   // the first-show focus request
        << "no keyboard focus";
    // The suggested name starts fully selected, so typing replaces it.
    EXPECT_EQ (prompt->getField().getHighlightedText(), "My Preset");

    // Return in the field hands over "Crunch" without its outer spaces. The Save click and Escape
    // that follow find the prompt already answered, so typed keeps one entry and cancels stays 0.
    prompt->getField().setText ("  Crunch  ");
    prompt->getField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    prompt->getSaveButton().onClick();
    prompt->getField().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_EQ (typed, juce::StringArray ("Crunch"));
    EXPECT_EQ (cancels, 0);
}
} // namespace
