// The cabinet selector: arrows, the list menu, the user list and its hand-over between selectors.
#include "CabViewTestSupport.h"

#include "engine/FactoryCabs.h"

namespace
{
using cabtest::makeUserList;

// Member order matters: the clock is declared first, so it is installed before the processor and
// the selector are built and removed only after both are destroyed. The selector holds on to the
// processor, so it comes last.
struct SelectorRig
{
    SelectorRig() { selector.setSize (384, 40); }

    juce::String text() { return selector.getComboBox().getText(); }
    float index() { return processor.parameters.getRawParameterValue (selector.getSlot() == 2 ? "cab2Index" : "cab1Index")->load(); }

    cabtest::ManualClock clock;
    GravlokAudioProcessor processor;
    CabSelector selector { processor, "cab1Index", "CAB 1" };
};

TEST (CabSelector, FactoryArrowsWrapWriteTheIndexAndFlash)
{
    const auto count = (int) getFactoryCabs().size();
    ASSERT_GE (count, 12);
    SelectorRig rig;

    // Cabinet numbers count from 1, so count is the last cabinet and the next step has to wrap to
    // 1.
    rig.selector.selectFactoryCab (count);
    rig.clock.now += 1000;
    rig.selector.selectNext();
    EXPECT_EQ (rig.selector.getComboBox().getSelectedId(), 1);
    EXPECT_EQ (rig.index(), 1.0f);
    // The arrow was pressed at 101000 (100000 plus 1000), and a flash covers 350 ms with its end
    // excluded: 101349 still flashes, 101350 no longer does.
    EXPECT_TRUE (rig.selector.isFlashing (rig.clock.now + 349));
    EXPECT_FALSE (rig.selector.isFlashing (rig.clock.now + 350));

    rig.selector.selectPrevious();
    EXPECT_EQ (rig.selector.getComboBox().getSelectedId(), count);
    EXPECT_EQ (rig.index(), (float) count);
    EXPECT_EQ (rig.text(), getFactoryCabs().back().name);
}

TEST (CabSelector, UserArrowsWrapAndSelectInTheProcessor)
{
    SelectorRig rig;
    rig.processor.setUserIRs (makeUserList ({ "A", "B", "C" }));

    // The list must be in the processor before this call. Number 3 is the last of three, so the
    // next arrow wraps to 1 and the previous one wraps back to 3.
    rig.selector.selectUserCab (3);
    rig.selector.selectNext();
    EXPECT_EQ (rig.selector.getSelectedNumber(), 1);
    EXPECT_EQ (rig.processor.getUserIRIndexForCab (1), 1);
    EXPECT_EQ (rig.text(), "User: A");

    rig.selector.selectPrevious();
    EXPECT_EQ (rig.selector.getSelectedNumber(), 3);
    EXPECT_EQ (rig.text(), "User: C");

    // An empty list: the arrows only flash.
    rig.processor.setUserIRs ({});
    rig.clock.now += 1000;
    rig.selector.selectNext();
    // The number stays 3 although the list is now empty; the selector neither clamps it nor falls
    // back to a factory cabinet.
    EXPECT_EQ (rig.selector.getSelectedNumber(), 3);
    EXPECT_TRUE (rig.selector.isUserSource());
    EXPECT_TRUE (rig.selector.isFlashing (rig.clock.now));
}

TEST (CabSelector, UserNumbersAndTexts)
{
    SelectorRig rig;
    // The name contains a no-break space (C2 A0 in UTF-8) followed by two spaces, and later a tab.
    // The shown text turns each run of white space into one plain space.
    rig.processor.setUserIRs (makeUserList ({ juce::String::fromUTF8 ("My\xc2\xa0  big\tcab"), "B", "C" }));

    rig.selector.selectUserCab (1);
    EXPECT_EQ (rig.text(), "User: My big cab");
    // An id of 0 means that no item of the combo box is selected: a user response appears as free
    // text only.
    EXPECT_EQ (rig.selector.getComboBox().getSelectedId(), 0);

    // A number past the end is kept as given, here 7 of 3, and the text falls back to a general
    // label because there is no name to show.
    rig.selector.selectUserCab (7);
    EXPECT_EQ (rig.selector.getSelectedNumber(), 7);
    EXPECT_EQ (rig.text(), "User cabs");

    // At the lower end the number is clamped, so 0 becomes 1.
    rig.selector.selectUserCab (0);
    EXPECT_EQ (rig.selector.getSelectedNumber(), 1);
}

TEST (CabSelector, FactoryMenuListsTheCatalogueTicksTheSelectionAndOpensNearIt)
{
    SelectorRig rig;
    rig.selector.selectFactoryCab (12);
    auto request = rig.selector.buildMenuRequest();
    const auto& items = request.items;

    // Three rows come before the cabinets: two commands and a separator. Cabinet n therefore sits
    // at row n + 2, which puts cabinet 12 at row 14.
    ASSERT_EQ (items.size(), getFactoryCabs().size() + 3);
    EXPECT_EQ (items[0].text, "Select User IRs");
    EXPECT_TRUE (items[0].enabled);
    EXPECT_EQ (items[1].text, "Reload Factory IRs");
    // Reloading the factory cabinets is offered only while a user response is selected; the user
    // menu test sees the same row enabled.
    EXPECT_FALSE (items[1].enabled);
    EXPECT_TRUE (items[2].separator);

    for (size_t row = 3; row < items.size(); ++row)
    {
        EXPECT_EQ (items[row].text, getFactoryCabs()[row - 3].name);
        EXPECT_EQ (items[row].ticked, row == 14) << row;
    }

    EXPECT_EQ (request.initialRow, 14);

    rig.selector.selectFactoryCab (5);
    EXPECT_EQ (rig.selector.buildMenuRequest().initialRow, 7);

    // A factory row selects its cabinet.
    rig.selector.buildMenuRequest().items[20].action();
    // Row 20 is catalogue entry 17 counted from 0, hence cabinet number 18.
    EXPECT_EQ (rig.index(), 18.0f);
}

TEST (CabSelector, UserMenuListsTheNamesAndReloadReturnsToTheFactoryIndex)
{
    SelectorRig rig;
    rig.processor.setUserIRs (makeUserList ({ "A", "B", "C" }));
    // This factory index is set before the user pick, so that the reload at the end has a
    // distinctive cabinet to return to.
    cabtest::setParameter (rig.processor, "cab1Index", 9.0f);
    rig.selector.selectUserCab (2);

    auto request = rig.selector.buildMenuRequest();
    // Three leading rows and three names make six; user number 2 is at row 4.
    ASSERT_EQ (request.items.size(), 6u);
    EXPECT_TRUE (request.items[1].enabled);
    EXPECT_EQ (request.items[4].text, "B");
    EXPECT_TRUE (request.items[4].ticked);
    EXPECT_FALSE (request.items[3].ticked || request.items[5].ticked);
    EXPECT_EQ (request.initialRow, 4);

    request.items[5].action();
    EXPECT_EQ (rig.processor.getUserIRIndexForCab (1), 3);

    rig.selector.buildMenuRequest().items[1].action();
    EXPECT_FALSE (rig.selector.isUserSource());
    // User index 0 tells the processor that this cabinet plays no user response. The factory index
    // was left at 9 throughout, which is why the reload can restore it.
    EXPECT_EQ (rig.processor.getUserIRIndexForCab (1), 0);
    EXPECT_EQ (rig.selector.getComboBox().getSelectedId(), 9);
    EXPECT_EQ (rig.index(), 9.0f);
}

TEST (CabSelector, MenuActionsOutliveTheSelectorHarmlessly)
{
    GravlokAudioProcessor processor;
    auto selector = std::make_unique<CabSelector> (processor, "cab1Index", "CAB 1");
    // The request is a value that outlives the selector, so its callbacks have to detect that the
    // selector is gone before touching it. Row 8 would otherwise write cabinet 6.
    auto request = selector->buildMenuRequest();
    const auto before = processor.parameters.getRawParameterValue ("cab1Index")->load();
    selector.reset();

    request.items[8].action();   // the selector is gone: nothing happens
    request.onDismiss();
    EXPECT_EQ (processor.parameters.getRawParameterValue ("cab1Index")->load(), before);
}

TEST (CabSelector, StartsFromTheProcessorsChoice)
{
    GravlokAudioProcessor processor;
    processor.setUserIRs (makeUserList ({ "A", "B" }));
    processor.selectUserIRForCab (2, 2);
    cabtest::setParameter (processor, "cab1Index", 4.0f);

    // The selectors are built after the processor's state is set, because it is their construction
    // that has to pick the state up.
    CabSelector one (processor, "cab1Index", "CAB 1"), two (processor, "cab2Index", "CAB 2");
    EXPECT_FALSE (one.isUserSource());
    EXPECT_EQ (one.getSelectedNumber(), 4);
    EXPECT_TRUE (two.isUserSource());
    EXPECT_EQ (two.getSelectedNumber(), 2);
    EXPECT_EQ (two.getComboBox().getText(), "User: B");
}

TEST (CabSelector, AScanFromOneSelectorResyncsTheOther)
{
    GravlokAudioProcessor processor;
    CabSelector one (processor, "cab1Index", "CAB 1"), two (processor, "cab2Index", "CAB 2");
    // The callback passes on the names of the list being replaced. The second selector needs them
    // to translate its old number into a name and look that name up in the new list.
    one.onUserListPublished = [&] (const juce::StringArray& previous) { two.followNewUserList (previous); };

    processor.setUserIRs (makeUserList ({ "A", "B", "C" }));
    two.selectUserCab (2);

    UserIRScan::Result result;
    result.entries = makeUserList ({ "B", "D" });
    // The preferred index counts from 1 in the new list, so 2 selects D in the selector that ran
    // the scan. B moves from number 2 to number 1, and the other selector follows it there.
    result.preferredIndex = 2;
    result.loaded = 2;
    one.onScanFinished (std::move (result));

    EXPECT_EQ (processor.getUserIRNames(), juce::StringArray ({ "B", "D" }));
    EXPECT_EQ (one.getSelectedNumber(), 2);
    EXPECT_EQ (one.getComboBox().getText(), "User: D");
    EXPECT_EQ (processor.getUserIRIndexForCab (1), 2);
    EXPECT_EQ (two.getSelectedNumber(), 1);                 // still plays B
    EXPECT_EQ (two.getComboBox().getText(), "User: B");
    EXPECT_EQ (processor.getUserIRIndexForCab (2), 1);

    // Its file gone from the next list: back to its factory cabinet.
    cabtest::setParameter (processor, "cab2Index", 6.0f);
    UserIRScan::Result next;
    next.entries = makeUserList ({ "E" });
    next.loaded = 1;
    one.onScanFinished (std::move (next));
    // B is not in the new list, so the second selector drops its user source, clears its index in
    // the processor and shows the factory cabinet held by its parameter.
    EXPECT_FALSE (two.isUserSource());
    EXPECT_EQ (processor.getUserIRIndexForCab (2), 0);
    EXPECT_EQ (two.getComboBox().getSelectedId(), 6);
}

TEST (CabSelector, AnEmptyScanKeepsTheSelection)
{
    SelectorRig rig;
    rig.selector.selectFactoryCab (3);
    // A default result carries no entries. It must neither publish an empty list nor switch the
    // source.
    rig.selector.onScanFinished ({});
    EXPECT_FALSE (rig.selector.isUserSource());
    EXPECT_EQ (rig.index(), 3.0f);
    EXPECT_TRUE (rig.processor.getUserIRNames().isEmpty());
}
} // namespace
