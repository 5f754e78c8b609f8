/*
 * Checks the text rules behind preset keys: how a key maps to a file and a factory flag, how typed
 * text becomes a name, how a key splits for display, and how names sort. Most cases are tables of
 * input and expected result, run through one parameterised test per rule. They work on text and
 * paths alone; the root folder test is the one that creates a folder, inside a temporary home.
 */
#include "presets/PresetKeys.h"
#include "processor/PresetFiles.h"
#include "processor/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
using namespace orvane::presets;

struct KeyCase
{
    const char* key;
    const char* relativeFile;   // below the root; "" for a refused key
    // Judged from the key even when it maps to no file: "../Escape" is refused and still counts as
    // factory. In this table the flag is true for keys with a folder part other than User in
    // either case.
    bool isFactory;
};

class PresetKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P (PresetKeyTable, MapsToItsFileAndCategory)
{
    const auto& c = GetParam();
    // No folder is created here, so the mapping cannot depend on what exists on disk.
    const auto root = juce::File ("/presets/root");
    const auto file = getFileForKey (root, juce::CharPointer_UTF8 (c.key));

    if (juce::String (c.relativeFile).isEmpty())
        EXPECT_EQ (file, juce::File()) << c.key;
    else
        EXPECT_EQ (file, root.getChildFile (c.relativeFile)) << c.key;

    EXPECT_EQ (isFactoryPreset (c.key), c.isFactory) << c.key;
}

// A key is trimmed, backslashes become slashes, doubled slashes collapse and one ".orv" ending is
// dropped in either case before ".orv" is added. So "A.orv.orv" loses one ending, gains one back
// and lands in User because it names no folder. Absolute paths, dot segments, empty names and
// names ending in dots are refused rather than repaired.
INSTANTIATE_TEST_SUITE_P (Keys, PresetKeyTable, ::testing::Values (
    KeyCase { "Factory/Default", "Factory/Default.orv", true },
    KeyCase { "Default", "User/Default.orv", false },
    KeyCase { " Factory\\Default.ORV ", "Factory/Default.orv", true },
    KeyCase { "Factory//Default", "Factory/Default.orv", true },
    KeyCase { "User/My Preset", "User/My Preset.orv", false },
    KeyCase { "user/My Preset", "user/My Preset.orv", false },
    KeyCase { "Gra/BEEF 1", "Gra/BEEF 1.orv", true },
    KeyCase { "Factory/Sub/Lead", "Factory/Sub/Lead.orv", true },
    KeyCase { "A.orv.orv", "User/A.orv.orv", false },
    KeyCase { ".orv", "", false },
    KeyCase { "", "", false },
    KeyCase { "/Factory/Default", "", true },
    KeyCase { "Factory/", "", true },
    KeyCase { "User/Wow...", "", false },
    KeyCase { "../Escape", "", true },
    KeyCase { "C:/Temp/x", "", true },
    KeyCase { "Factory/./../x", "", true }));

TEST (PresetKeys, TheUserFolderIsBelowRootUser)
{
    const auto root = juce::File ("/presets/root");
    // "Mine" has no folder part, so it maps to User/Mine.orv and lies inside. Deeper files count
    // too, but the User folder itself does not.
    EXPECT_TRUE (isInUserFolder (root, getFileForKey (root, "Mine")));
    EXPECT_TRUE (isInUserFolder (root, root.getChildFile ("User/Deeper/Mine.orv")));
    EXPECT_FALSE (isInUserFolder (root, getFileForKey (root, "Factory/Default")));
    EXPECT_FALSE (isInUserFolder (root, root.getChildFile ("User")));
    EXPECT_FALSE (isInUserFolder (root, juce::File()));
}

TEST (PresetKeys, TheRootFollowsTheExistingFolderName)
{
    // Must be alive before the first path is asked for, so that the lookups and the new folder
    // stay in the temporary home.
    const testsupport::ScopedTemporaryHome home;
    const auto vendor = home.getFolder().getChildFile (".config/orvane");
    // With neither spelling on disk the upper-case name is the default. The second call gives
    // another answer once "Gravlok" exists, so the root must not be remembered from the first
    // call.
    EXPECT_EQ (getPresetRootFolder(), vendor.getChildFile ("GRAVLOK/Presets"));
    ASSERT_TRUE (vendor.getChildFile ("Gravlok").createDirectory());
    EXPECT_EQ (getPresetRootFolder(), vendor.getChildFile ("Gravlok/Presets"));
}

//==============================================================================
struct NameCase
{
    const char* typed;
    const char* clean;   // "" when the text cannot become a name
};

class PresetNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P (PresetNameTable, CleansTypedText)
{
    // Both texts are read as UTF-8 because the table holds a name with non-ASCII letters, which
    // must come through unchanged.
    const auto& c = GetParam();
    EXPECT_EQ (sanitisePresetName (juce::CharPointer_UTF8 (c.typed)), juce::String (juce::CharPointer_UTF8 (c.clean)))
        << c.typed;
}

// Forbidden and control characters turn into spaces and runs of spaces shrink to one, so "a / b"
// gives "a b". Reserved device names are refused even with an extension, as in "Con.backup", but
// "COM10" and "CONSOLE" only resemble them and pass. The control character literal is split before
// "b" because a hex escape would otherwise take in that letter as another digit.
INSTANTIATE_TEST_SUITE_P (Names, PresetNameTable, ::testing::Values (
    NameCase { "  My*Tone?.orv ", "My Tone" },
    NameCase { "Lead.ORV", "Lead" },
    NameCase { "Lead.orv.orv", "Lead.orv" },
    NameCase { "con", "" },
    NameCase { "Con.backup", "" },
    NameCase { "lpt9", "" },
    NameCase { " nul ", "" },
    NameCase { "COM10", "COM10" },
    NameCase { "CONSOLE", "CONSOLE" },
    NameCase { "...", "" },
    NameCase { ". .", "" },
    NameCase { "   ", "" },
    NameCase { "", "" },
    NameCase { "Name...", "Name" },
    NameCase { "a\tb", "a b" },
    NameCase { "a / b", "a b" },
    NameCase { "a\x01\x02" "b", "a b" },
    NameCase { "x \"<|>\" y", "x y" },
    NameCase { "Gr\xc3\xbcn \xe2\x80\xa2 Lead", "Gr\xc3\xbcn \xe2\x80\xa2 Lead" }));

TEST (PresetNames, LongNamesKeepTheirFirst64Characters)
{
    const auto seventy = juce::String::repeatedString ("abcdefghij", 7);
    // Of the 70 characters the first 64 stay: six whole groups of ten and "abcd".
    EXPECT_EQ (sanitisePresetName (seventy), seventy.substring (0, 64));

    // A cut that leaves a trailing dot keeps it: the dot rule ran before the cut.
    const auto dotted = juce::String::repeatedString ("a", 63) + ".bcdef";
    EXPECT_EQ (sanitisePresetName (dotted), juce::String::repeatedString ("a", 63) + ".");

    // The space is character 64, so it survives the cut and is then trimmed, leaving 63
    // characters.
    const auto spaced = juce::String::repeatedString ("a", 63) + " bcdef";
    EXPECT_EQ (sanitisePresetName (spaced), juce::String::repeatedString ("a", 63)) << "trimmed after the cut";
}

//==============================================================================
struct SplitCase
{
    const char* key;
    bool splits;
    const char* category;   // the display's category ("User" without one)
    const char* name;       // the display's name (the whole key without a category)
};

class PresetKeySplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P (PresetKeySplit, SplitsAtTheFirstAndLastSeparator)
{
    const auto& c = GetParam();
    juce::String category ("untouched"), name ("untouched");
    EXPECT_EQ (splitPresetKey (c.key, "/", category, name), c.splits) << c.key;
    EXPECT_EQ (categoryOfKey (c.key, "/"), juce::String (c.category)) << c.key;
    EXPECT_EQ (nameOfKey (c.key, "/"), juce::String (c.name)) << c.key;
}

// The category ends at the first separator and the name starts after the last, so "Gra/Sub/HEAVY
// 1" shows neither "Sub" nor its slashes. If either side would be empty the key does not split:
// "A//" has nothing after its last slash and is shown whole under User.
INSTANTIATE_TEST_SUITE_P (Keys, PresetKeySplit, ::testing::Values (
    SplitCase { "Factory/Default", true, "Factory", "Default" },
    SplitCase { "Gra/Sub/HEAVY 1", true, "Gra", "HEAVY 1" },
    SplitCase { "Lead", false, "User", "Lead" },
    SplitCase { "/Lead", false, "User", "/Lead" },
    SplitCase { "Lead/", false, "User", "Lead/" },
    SplitCase { "A//", false, "User", "A//" }));

TEST (PresetKeySplit, AnEmptySeparatorNeverSplits)
{
    // Both start empty, so this also shows that a refused split writes nothing into them.
    juce::String category, name;
    EXPECT_FALSE (splitPresetKey ("Factory/Default", {}, category, name));
    EXPECT_TRUE (category.isEmpty() && name.isEmpty());
}

TEST (PresetOrder, IsNaturalAndIgnoresCase)
{
    EXPECT_LT (compareNaturalIgnoringCase ("Bank 2", "bank 3"), 0);
    // Digit runs compare as numbers, so 3 comes before 10, where plain text order would put "10"
    // first.
    EXPECT_LT (compareNaturalIgnoringCase ("bank 3", "Bank 10"), 0);
    // The space after "Mid" sorts before the "r" of "Midrange".
    EXPECT_LT (compareNaturalIgnoringCase ("Mid N Roll", "Midrange Goodness"), 0);
    EXPECT_EQ (compareNaturalIgnoringCase ("HEAVY 1", "heavy 1"), 0);
}
} // namespace
