/*
 * Runs a PresetNavigator over real files in a temporary home, with a provider that records each
 * requested load and fails the keys it is told to. The navigator lists the folder when constructed
 * and again on rescan(), so files are added before one of these. Stepping and fallback then try
 * keys through the provider. The tests compare provider.loads for the order of attempts, and the
 * current key and modified mark for the outcome; setCurrentPreset places the navigator without
 * loading.
 */
#include "presets/PresetNavigator.h"
#include "presets/RecordingProvider.h"
#include "processor/TemporaryHome.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace orvane::presets;

// Stands between category and name in the display text. It is built from UTF-8 bytes because the
// character is not ASCII.
const juce::String bullet (juce::CharPointer_UTF8 (" \xe2\x80\xa2 "));

class PresetNavigation : public ::testing::Test
{
protected:
    // Keeps the listing's order, so comparing the result checks sorting as well as content.
    juce::StringArray listedKeys (const PresetNavigator& navigator) const
    {
        juce::StringArray keys;

        for (const auto& entry : navigator.getListing().list)
            keys.add (entry.key);

        return keys;
    }

    // Declared before provider, whose initialiser asks it for the preset root; the reverse order
    // would use it before it is constructed.
    testsupport::ScopedTemporaryHome home;
    testsupport::RecordingProvider provider { home.presetRoot() };
};

TEST_F (PresetNavigation, WithoutAFolderTheDefaultStandsIn)
{
    // No preset file exists yet. The list still holds one entry, so front() is valid and the
    // display has a name to show.
    PresetNavigator navigator (provider, {});
    EXPECT_EQ (listedKeys (navigator), juce::StringArray ("Factory/Default"));
    EXPECT_EQ (navigator.getListing().list.front().name, "Default");
    EXPECT_TRUE (navigator.getListing().list.front().isFactory);
    EXPECT_EQ (navigator.getCurrentKey(), "Factory/Default");
    EXPECT_EQ (navigator.getDisplayText(), "Default");

    navigator.setCurrentPreset ("Factory/Default", true);
    EXPECT_EQ (navigator.getDisplayText(), "Default *");
}

// The files are added out of order so that the result shows the sorting. Factory/Default leads
// although "ambient" would sort before it, numbered names go by value (Bank 3 before Bank 10,
// HEAVY 2 before HEAVY 10), and both spellings of User come last as separate categories.
TEST_F (PresetNavigation, ListsFactoryFirstThenCategoriesNaturallyThenUser)
{
    for (const auto* path : { "User/zeta.orv", "User/Alpha.orv", "Bank 10/b.orv", "bank 3/c.orv", "Bank 2/a.orv",
                              "Factory/Solo.orv", "Factory/Big Lead.orv", "Factory/Default.orv", "Factory/ambient.orv",
                              "Gra/HEAVY 10.orv", "Gra/HEAVY 2.orv", "user/lower.orv" })
        provider.add (path);

    PresetNavigator navigator (provider, {});
    EXPECT_EQ (listedKeys (navigator).joinIntoString ("|"),
               "Factory/Default|Factory/ambient|Factory/Big Lead|Factory/Solo|Bank 2/a|bank 3/c|Bank 10/b"
               "|Gra/HEAVY 2|Gra/HEAVY 10|user/lower|User/Alpha|User/zeta");

    const auto& categories = navigator.getListing().categories;
    EXPECT_EQ (juce::StringArray (categories.data(), (int) categories.size()).joinIntoString ("|"),
               "Factory|Bank 2|bank 3|Bank 10|Gra|user|User");

    // The comparison ignores case because files under "user" belong to the user too.
    for (const auto& entry : navigator.getListing().list)
        EXPECT_EQ (entry.isFactory, ! entry.key.startsWithIgnoreCase ("User/")) << entry.key;
}

TEST_F (PresetNavigation, SkipsWhatCannotBeLoadedFromThatFile)
{
    provider.add ("Factory/Default.orv");
    provider.add ("Factory/Loud.ORV");          // the key maps to Loud.orv, another file here
    provider.add ("User/Wow...orv");            // the key rules refuse "Wow.."
    provider.add ("Factory/notes.txt");
    provider.add ("Loose.orv");                 // in the root
    provider.add ("Gra/Deep/Lead.orv");         // two folders down
    provider.add ("  Padded  /Tone.orv");       // would load from "Padded/Tone.orv"
    // A folder whose name ends in ".orv" is not a preset file and must not be listed.
    provider.root.getChildFile ("User/Folder.orv").createDirectory();
    provider.root.getChildFile ("   ").createDirectory();

    PresetNavigator navigator (provider, {});
    EXPECT_EQ (listedKeys (navigator), juce::StringArray ("Factory/Default"));

    // Now a file exists where the key "Padded/Tone" really points, so that key appears once. The
    // file in the folder with spaces around its name stays out.
    provider.add ("Padded/Tone.orv");
    navigator.rescan();
    EXPECT_EQ (listedKeys (navigator), juce::StringArray ("Factory/Default", "Padded/Tone"));
}

TEST_F (PresetNavigation, ShowsTheCategoryOnlyForSharedNames)
{
    provider.add ("Gra/HEAVY 1.orv");
    PresetNavigator navigator (provider, {});
    navigator.setCurrentPreset ("Gra/HEAVY 1", false);
    EXPECT_EQ (navigator.getDisplayText(), "HEAVY 1");

    // Differs from the first preset's name only in case, which is enough for both to count as
    // shared and show their category.
    provider.add ("User/heavy 1.orv");
    navigator.rescan();
    EXPECT_EQ (navigator.getDisplayText(), "Gra" + bullet + "HEAVY 1");

    // The key is trimmed before it is stored, so the listed entry is found and its category can be
    // shown.
    navigator.setCurrentPreset ("  User/heavy 1 ", true);
    EXPECT_EQ (navigator.getCurrentKey(), "User/heavy 1");
    EXPECT_EQ (navigator.getDisplayText(), "User" + bullet + "heavy 1 *");
    EXPECT_TRUE (provider.loads.isEmpty()) << "setting the current preset loads nothing";

    // This key has an empty category and does not split, so the whole text is displayed.
    navigator.setCurrentPreset ("/odd", false);
    EXPECT_EQ (navigator.getDisplayText(), "/odd");
}

TEST_F (PresetNavigation, ARescanKeepsTheProcessorsKeyAndMark)
{
    provider.add ("Factory/Default.orv");
    const auto mine = provider.add ("User/Mine.orv");
    PresetNavigator navigator (provider, {});
    navigator.setCurrentPreset ("User/Mine", true);

    // The current key names the preset in use, not a list entry. Losing its file must neither
    // switch to another preset nor clear the modified mark.
    mine.deleteFile();
    navigator.rescan();
    EXPECT_EQ (navigator.getCurrentKey(), "User/Mine");
    EXPECT_TRUE (navigator.isModified());
    EXPECT_TRUE (provider.loads.isEmpty());
}

//==============================================================================
TEST_F (PresetNavigation, FallsBackThroughDefaultsThenTheList)
{
    provider.add ("Factory/Default.orv");
    provider.add ("User/Default.orv");
    provider.add ("Gra/A.orv");
    provider.add ("Gra/B.orv");
    PresetNavigator navigator (provider, {});
    juce::StringArray before, after;
    navigator.onBeforeLoad = [&] (const juce::String& key) { before.add (key); };
    navigator.onLoaded = [&] (const juce::String& key) { after.add (key); };

    navigator.loadWithFallback ("   ");
    EXPECT_TRUE (provider.loads.isEmpty()) << "a blank key does nothing";

    // Gra/Missing has no file, so it never reaches the provider and the first recorded load is the
    // default.
    navigator.loadWithFallback (" Gra/Missing ");
    EXPECT_EQ (provider.loads, juce::StringArray ("Factory/Default"));
    EXPECT_EQ (navigator.getCurrentKey(), "Factory/Default");

    // The load above filled all three records, and the comparisons below need only the next run.
    provider.loads.clear();
    before.clear();
    after.clear();
    navigator.setCurrentPreset ("Gra/B", true);
    provider.failingKeys = { "Gra/Missing", "Factory/Default", "Default", "Gra/A" };
    navigator.loadWithFallback ("Gra/Missing");
    // The order is the factory default, then the plain "Default" key, then the whole list from its
    // start, which is why Factory/Default is tried twice. Gra/B is the first to load, so
    // User/Default, last in the list, is never asked for.
    EXPECT_EQ (provider.loads, juce::StringArray ("Factory/Default", "Default", "Factory/Default", "Gra/A", "Gra/B"));
    EXPECT_EQ (before, provider.loads) << "called before every load, failed ones too";
    EXPECT_EQ (after, juce::StringArray ("Gra/B"));
    EXPECT_EQ (navigator.getCurrentKey(), "Gra/B");
    // The successful load clears the modified mark set before it.
    EXPECT_FALSE (navigator.isModified());

    provider.loads.clear();
    // The user default appears under both keys because the fallback asks for "Default" while the
    // list holds "User/Default". If either could load, the run would not fail completely.
    provider.failingKeys = { "Factory/Default", "Default", "Gra/A", "Gra/B", "User/Default" };
    navigator.setCurrentPreset ("Gra/A", true);
    navigator.loadWithFallback ("Gra/A");
    EXPECT_EQ (navigator.getCurrentKey(), "Gra/A") << "when everything fails nothing changes";
    EXPECT_TRUE (navigator.isModified());
}

TEST_F (PresetNavigation, TryLoadNeedsAnExistingFile)
{
    provider.add ("Factory/Default.orv");
    provider.root.getChildFile ("User/Folder.orv").createDirectory();
    PresetNavigator navigator (provider, {});

    // An empty key, a folder, a missing file and a path leading out of the root are all turned
    // down before the provider is asked.
    for (const auto* key : { "", "User/Folder", "User/Missing", "../Escape" })
        EXPECT_FALSE (navigator.tryLoad (key)) << key;

    EXPECT_TRUE (provider.loads.isEmpty());
}

TEST_F (PresetNavigation, StepsWithWrapAround)
{
    for (const auto* path : { "Factory/Default.orv", "Factory/Solo.orv", "User/Mine.orv" })
        provider.add (path);

    PresetNavigator navigator (provider, {});

    navigator.selectNext();
    EXPECT_EQ (navigator.getCurrentKey(), "Factory/Solo");
    // From Solo these two steps go to Mine and then over the end to Default. One step back from
    // index 0 then gives index 2, Mine.
    navigator.selectNext();
    navigator.selectNext();
    EXPECT_EQ (navigator.getCurrentKey(), "Factory/Default") << "past the end wraps to the start";
    navigator.selectPrevious();
    EXPECT_EQ (navigator.getCurrentKey(), "User/Mine") << "before the start wraps to the end";

    // Counting as index 0, the unlisted key steps forward to index 1, Solo, and back to the last
    // entry, Mine.
    navigator.setCurrentPreset ("User/Unlisted", false);
    navigator.selectNext();
    EXPECT_EQ (navigator.getCurrentKey(), "Factory/Solo") << "an unlisted key counts as the first entry";
    navigator.setCurrentPreset ("User/Unlisted", false);
    navigator.selectPrevious();
    EXPECT_EQ (navigator.getCurrentKey(), "User/Mine");
}

//==============================================================================
/** Where the presets that cannot be loaded lie in the list Default, Alpha, Bravo, Charlie, Delta. */
struct DamagedPlace
{
    const char* place;
    // The files of these keys exist and are listed; only loading them fails.
    std::set<juce::String> damaged;
};

class StepOverDamaged : public PresetNavigation,
                        public ::testing::WithParamInterface<DamagedPlace>
{
protected:
    // Written in the order the navigator lists them, since the expected walks are worked out from
    // these positions.
    const juce::StringArray keys { "Factory/Default", "User/Alpha", "User/Bravo", "User/Charlie", "User/Delta" };

    /** The keys that load, in list order. */
    juce::StringArray goodKeys() const
    {
        juce::StringArray good;

        for (const auto& key : keys)
            if (GetParam().damaged.count (key) == 0)
                good.add (key);

        return good;
    }

    /** The current key after each of count steps, starting from the first good preset. */
    juce::StringArray walk (PresetNavigator& navigator, bool forwards, int count)
    {
        // Sets the start without a load, so each walk begins at the same place whatever the one
        // before it did.
        navigator.setCurrentPreset (goodKeys()[0], false);
        juce::StringArray visited;

        for (int i = 0; i < count; ++i)
        {
            forwards ? navigator.selectNext() : navigator.selectPrevious();
            visited.add (navigator.getCurrentKey());
        }

        return visited;
    }
};

TEST_P (StepOverDamaged, ReachesEveryGoodPresetInBothDirections)
{
    for (const auto& key : keys)
        provider.add (key + ".orv");

    provider.failingKeys = GetParam().damaged;
    PresetNavigator navigator (provider, {});
    // Stops the test here if the order differs, as the walks below would then be compared with
    // wrong positions.
    ASSERT_EQ (listedKeys (navigator), keys);

    const auto good = goodKeys();
    juce::StringArray forwards, backwards;

    // Builds both rings of good presets, each ending back at the start. With four good ones the
    // forward indices are 1, 2, 3, 0 and the backward ones 3, 2, 1, 0. With a single good one both
    // give index 0, so the walk has to stay where it is.
    for (int i = 1; i <= good.size(); ++i)
    {
        forwards.add (good[i % good.size()]);
        backwards.add (good[(good.size() - i) % good.size()]);
    }

    EXPECT_EQ (walk (navigator, true, good.size()), forwards);
    EXPECT_EQ (walk (navigator, false, good.size()), backwards);

    // Fails if a step over damaged presets goes through the fallback, whose plain "Default" key is
    // not in the list.
    for (const auto& key : provider.loads)
        EXPECT_TRUE (keys.contains (key)) << "no fallback outside the list: " << key;
}

// Covers a damaged start, where the walk begins at User/Alpha, a damaged end at the wrap, and
// neighbours that one step must pass together: from Alpha over Bravo and Charlie to Delta. The
// place becomes part of the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Places, StepOverDamaged,
                          ::testing::Values (DamagedPlace { "First", { "Factory/Default" } },
                                             DamagedPlace { "Middle", { "User/Bravo" } },
                                             DamagedPlace { "Last", { "User/Delta" } },
                                             DamagedPlace { "TwoSideBySide", { "User/Bravo", "User/Charlie" } },
                                             DamagedPlace { "AllButOne", { "Factory/Default", "User/Alpha", "User/Charlie", "User/Delta" } }),
                          [] (const auto& info) { return std::string (info.param.place); });

TEST_F (PresetNavigation, WhenNoOtherPresetLoadsTheArrowsChangeNothing)
{
    for (const auto* path : { "Factory/Default.orv", "User/Alpha.orv", "User/Bravo.orv" })
        provider.add (path);

    PresetNavigator navigator (provider, {});
    int loaded = 0;
    navigator.onLoaded = [&] (const juce::String&) { ++loaded; };

    // The current preset is not reloaded either: that would throw its edits away.
    navigator.setCurrentPreset ("User/Alpha", true);
    provider.failingKeys = { "Factory/Default", "User/Bravo" };
    navigator.selectNext();
    navigator.selectPrevious();
    // From Alpha at index 1, the forward step tries Bravo and then wraps to Default; the backward
    // step tries Default and then Bravo. Both stop before they reach Alpha again.
    EXPECT_EQ (provider.loads, juce::StringArray ("User/Bravo", "Factory/Default", "Factory/Default", "User/Bravo"));
    EXPECT_EQ (navigator.getCurrentKey(), "User/Alpha");
    EXPECT_TRUE (navigator.isModified());

    // Unlisted, every entry is a candidate; none loads.
    provider.loads.clear();
    provider.failingKeys.insert ("User/Alpha");
    navigator.setCurrentPreset ("User/Gone", true);
    navigator.selectPrevious();
    // The search counts from index 0 and goes back through 2 and 1. It ends with index 0 itself,
    // which is tried because it is not the current preset.
    EXPECT_EQ (provider.loads, juce::StringArray ("User/Bravo", "User/Alpha", "Factory/Default"));
    EXPECT_EQ (navigator.getCurrentKey(), "User/Gone");
    EXPECT_TRUE (navigator.isModified());
    // Counts over both halves of the test: failed attempts must not report a load.
    EXPECT_EQ (loaded, 0);
}

// With a single entry the step wraps onto the current preset and does load it again, unlike in a
// longer list whose other entries fail.
TEST_F (PresetNavigation, OneEntryReloadsItself)
{
    provider.add ("Factory/Default.orv");
    PresetNavigator navigator (provider, {});
    navigator.selectNext();
    navigator.selectPrevious();
    EXPECT_EQ (provider.loads, juce::StringArray ("Factory/Default", "Factory/Default"));
}

TEST_F (PresetNavigation, AnOverrideDecidesTheFactoryTest)
{
    provider.add ("Factory/Default.orv");
    provider.add ("User/Mine.orv");
    PresetListOptions options;
    // Replaces the usual rule instead of adding to it: User/Mine becomes factory and
    // Factory/Default stops being so.
    options.isFactoryOverride = [] (const juce::String& key) { return key == "User/Mine"; };
    PresetNavigator navigator (provider, options);

    for (const auto& entry : navigator.getListing().list)
        EXPECT_EQ (entry.isFactory, entry.key == "User/Mine") << entry.key;
}
} // namespace
