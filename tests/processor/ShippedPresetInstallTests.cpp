/*
 * Checks how the embedded presets are listed and how they are installed into a folder on disk.
 * listShippedPresets turns resources into entries with a category, builtInFiles turns those into
 * pairs of source and relative path, and installShippedPresets writes the files and a manifest.
 * The manifest is the memory between runs: it tells the next install which files were shipped
 * before and may be deleted. The install tests work in a temporary home and read the results back
 * from disk.
 */
#include "processor/PresetFiles.h"
#include "processor/ShippedPresetFiles.h"
#include "processor/ShippedPresets.h"
#include "processor/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace orvane::presets;

const auto& expectedOrder = testsupport::shippedPresetFiles;

const char* const documentText = "<GravlokParameters/>";

// All of these share one resource name, as the listing test tells them apart by file name and
// text.
EmbeddedResource textResource (const char* fileName, const char* text)
{
    return { "r", fileName, text, (int) std::strlen (text) };
}

// Pairs each listed entry with its resource by file name, giving for example the path
// Factory/Default.orv. It relies on listShippedPresets, so a fault in the listing shows up in the
// install tests too.
std::vector<ShippedPresetFile> builtInFiles()
{
    std::vector<ShippedPresetFile> files;

    for (const auto& entry : listShippedPresets ("GravlokParameters"))
        for (const auto& resource : findEmbeddedResources (".orv"))
            if (resource.fileName == entry.sourceName)
                files.push_back ({ resource.resourceName, entry.category + "/" + entry.fileName });

    return files;
}

// A missing manifest reads as an empty string, so comparing with one also covers the case where
// none was written.
juce::String manifestOf (const juce::File& root)
{
    return root.getChildFile (shippedPresetManifestName).loadFileAsString();
}

//==============================================================================
TEST (ShippedPresetList, ListsTheBuiltInDocumentsByCategoryInNaturalOrder)
{
    const auto entries = listShippedPresets ("GravlokParameters");
    ASSERT_EQ (entries.size(), std::size (expectedOrder));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The order includes the extension, and a space comes before a dot: "FAST N THRASH.orv"
        // precedes "FAST.orv", and "HC RIFF 2.orv" precedes "HC RIFF.orv".
        EXPECT_EQ (entries[i].fileName, juce::String (expectedOrder[i]));
        EXPECT_EQ (entries[i].sourceName, entries[i].fileName);
        EXPECT_EQ (entries[i].category, juce::String (i < 17 ? "Factory" : "Gra")) << entries[i].fileName;
    }

    EXPECT_TRUE (listShippedPresets ("SomethingElse").empty());
}

// Nine resources give four entries. Dropped are the text that is not XML, the other root tag, the
// .xml suffix, the second FAST.orv and the path without a file name. The first folder decides the
// category, so Gra/Extra/Lead.orv falls under Gra. Without a folder, Capital.ORV gets Factory, yet
// FAST.orv still lands in Gra.
TEST (ShippedPresetList, TakesOnlyDocumentsOfTheTagAndTheirFolderAsCategory)
{
    const std::vector<EmbeddedResource> resources {
        textResource ("Not XML.orv", "hello"),
        textResource ("Other Root.orv", "<Foo/>"),
        textResource ("Capital.ORV", documentText),
        textResource ("Wrong Suffix.xml", documentText),
        textResource ("Gra/Extra/Lead.orv", documentText),
        textResource ("\\Sub\\Deep.orv", documentText),
        textResource ("FAST.orv", documentText),
        textResource ("FAST.orv", documentText),
        textResource ("Folder/", documentText),
    };

    const auto entries = listShippedPresets (resources, "GravlokParameters");
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].fileName, juce::String ("Capital.ORV"));
    EXPECT_EQ (entries[0].category, juce::String ("Factory"));
    EXPECT_EQ (entries[1].fileName, juce::String ("FAST.orv"));
    EXPECT_EQ (entries[1].category, juce::String ("Gra"));
    EXPECT_EQ (entries[2].fileName, juce::String ("Lead.orv"));
    EXPECT_EQ (entries[2].category, juce::String ("Gra"));
    // The source name keeps the full original path, while fileName holds only its last part.
    EXPECT_EQ (entries[2].sourceName, juce::String ("Gra/Extra/Lead.orv"));
    EXPECT_EQ (entries[3].fileName, juce::String ("Deep.orv"));
    EXPECT_EQ (entries[3].category, juce::String ("Sub"));
}

//==============================================================================
TEST (ShippedPresetPaths, AreCleanedAndChecked)
{
    EXPECT_EQ (normaliseRelativePresetPath ("\\Factory\\\\Default.orv "), juce::String ("Factory/Default.orv"));
    EXPECT_EQ (normaliseRelativePresetPath ("///Gra////x.orv"), juce::String ("Gra/x.orv"));

    for (const auto* valid : { "Factory/Default.orv", "Gra/Sub/x.orv", "Users/x.orv" })
        EXPECT_TRUE (isValidRelativePresetPath (valid)) << valid;

    // A valid path has a folder and a file name and stays below the root. User is refused as the
    // first folder in either letter case, but only as a whole name: Users/x.orv above is valid.
    for (const auto* invalid : { "", "Default.orv", "Factory/", "Factory/../x.orv", "C:/x.orv", "User/Mine.orv",
                                 "user/Mine.orv" })
        EXPECT_FALSE (isValidRelativePresetPath (invalid)) << invalid;
}

//==============================================================================
class ShippedPresetInstall : public ::testing::Test
{
protected:
    // Declared before root, because members are initialised in this order and root is built from
    // its folder.
    testsupport::ScopedTemporaryHome home;
    juce::File root = home.getFolder().getChildFile ("Presets");
};

TEST_F (ShippedPresetInstall, AFirstInstallWritesEveryFileAndASortedManifest)
{
    installShippedPresets (root, builtInFiles());

    EXPECT_EQ (root.getChildFile ("Factory").getNumberOfChildFiles (juce::File::findFiles), 17);
    EXPECT_EQ (root.getChildFile ("Gra").getNumberOfChildFiles (juce::File::findFiles), 18);

    juce::String expected;

    // One path per line in listing order, with LF after the last one too.
    for (size_t i = 0; i < std::size (expectedOrder); ++i)
        expected << (i < 17 ? "Factory/" : "Gra/") << expectedOrder[i] << "\n";

    EXPECT_EQ (manifestOf (root), expected);
}

TEST_F (ShippedPresetInstall, ASecondInstallRewritesOnlyWhatDiffers)
{
    const auto files = builtInFiles();
    installShippedPresets (root, files);

    // One file is left alone, one gets another length, and one keeps its length with a single bit
    // changed, which a check of sizes alone would miss.
    const auto untouched = root.getChildFile ("Factory/Solo.orv");
    const auto edited = root.getChildFile ("Factory/Default.orv");
    const auto sameSize = root.getChildFile ("Gra/FAST.orv");
    // Two installs in quick succession could leave equal times, so an old one is set to make a
    // rewrite visible.
    const juce::Time longAgo (2001, 0, 1, 0, 0);
    ASSERT_TRUE (untouched.setLastModificationTime (longAgo));
    const auto originalDefault = edited.loadFileAsString();
    ASSERT_TRUE (edited.replaceWithText ("mine"));
    juce::MemoryBlock fastBytes, changed;
    ASSERT_TRUE (sameSize.loadFileAsData (fastBytes));
    changed = fastBytes;
    static_cast<char*> (changed.getData())[changed.getSize() - 5] ^= 1;
    ASSERT_TRUE (sameSize.replaceWithData (changed.getData(), changed.getSize()));

    installShippedPresets (root, files);

    EXPECT_EQ (untouched.getLastModificationTime(), longAgo) << "identical files are not written";
    EXPECT_EQ (edited.loadFileAsString(), originalDefault);
    juce::MemoryBlock after;
    ASSERT_TRUE (sameSize.loadFileAsData (after));
    EXPECT_EQ (after, fastBytes);
}

TEST_F (ShippedPresetInstall, RemovesWhatAnEarlierManifestShippedAndThisOneDoesNot)
{
    const auto old = root.getChildFile ("Factory/Old Preset.orv");
    const auto mine = root.getChildFile ("User/Mine.orv");
    const auto outside = home.getFolder().getChildFile ("x.orv");

    for (const auto& file : { old, mine, outside })
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("x"));
    }

    // Mixed line ends and an empty line must all be read. Only the first path may be deleted:
    // User/Mine.orv is not a valid shipped path, ../x.orv climbs out of root to the file in home,
    // and Factory/Default.orv is still shipped.
    ASSERT_TRUE (root.getChildFile (shippedPresetManifestName)
                     .replaceWithText ("Factory/Old Preset.orv\r\nUser/Mine.orv\r../x.orv\n\nFactory/Default.orv\n"));

    installShippedPresets (root, builtInFiles());

    EXPECT_FALSE (old.exists());
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_FALSE (manifestOf (root).contains ("Old Preset"));
    EXPECT_TRUE (manifestOf (root).contains ("Factory/Default.orv\n"));
}

TEST_F (ShippedPresetInstall, AMissingSourceKeepsTheOldManifestAndDeletesNothing)
{
    const auto old = root.getChildFile ("Factory/Old Preset.orv");
    old.getParentDirectory().createDirectory();
    ASSERT_TRUE (old.replaceWithText ("x"));
    const juce::String previous ("Factory/Old Preset.orv\n");
    // LF is asked for because replaceWithText writes CR LF by default, and the manifest is
    // compared with previous below.
    ASSERT_TRUE (root.getChildFile (shippedPresetManifestName).replaceWithText (previous, false, false, "\n"));

    auto files = builtInFiles();
    // One source that cannot be found makes the install incomplete. Old Preset stays listed in the
    // kept manifest, so a later complete install can still remove it.
    files.push_back ({ "No Such Resource.orv", "Factory/No Such Resource.orv" });
    installShippedPresets (root, files);

    EXPECT_TRUE (old.existsAsFile());
    EXPECT_EQ (manifestOf (root), previous);
    EXPECT_TRUE (root.getChildFile ("Factory/Default.orv").existsAsFile()) << "the others are still written";
}

TEST_F (ShippedPresetInstall, AnEmptyListDeletesNothing)
{
    installShippedPresets (root, builtInFiles());
    const auto manifest = manifestOf (root);

    // Taken literally, an empty list would make all 35 files in the manifest obsolete and delete
    // them.
    installShippedPresets (root, {});

    EXPECT_EQ (manifestOf (root), manifest);
    EXPECT_EQ (root.getChildFile ("Factory").getNumberOfChildFiles (juce::File::findFiles), 17);
    EXPECT_EQ (root.getChildFile ("Gra").getNumberOfChildFiles (juce::File::findFiles), 18);
}

TEST_F (ShippedPresetInstall, ASourceMayBeNamedByItsFileNameAndPathsAreCleaned)
{
    // The first source is given by file name, the second in the form of a generated resource name.
    // The second path starts with User, so it is refused and no manifest is written, though the
    // first file still is.
    installShippedPresets (root, { { "Default.orv", " \\Factory\\\\Default.orv" }, { "Default_orv", "User/Default.orv" } });

    EXPECT_TRUE (root.getChildFile ("Factory/Default.orv").existsAsFile());
    EXPECT_FALSE (root.getChildFile ("User").exists());
    EXPECT_EQ (manifestOf (root), juce::String()) << "an invalid path counts as a failure";
}

TEST_F (ShippedPresetInstall, WritesFilesWholeOrNotAtAll)
{
    const auto file = root.getChildFile ("a/b.orv");
    // Zero bytes are refused before a file appears.
    EXPECT_FALSE (writeFileAtomically (file, "x", 0));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (writeFileAtomically (file, "hello", 5));
    EXPECT_EQ (file.loadFileAsString(), juce::String ("hello"));
    // The target is the only visible entry, so no temporary file is left beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                 + juce::File::ignoreHiddenFiles), 1);

    // root exists by now, because the successful write above created its folder a. With c being a
    // file, no folder can be made for d.orv, and the write has to report failure.
    const auto blocked = root.getChildFile ("c");
    ASSERT_TRUE (blocked.replaceWithText ("a file where a folder should be"));
    EXPECT_FALSE (writeFileAtomically (blocked.getChildFile ("d.orv"), "hello", 5));
}
} // namespace
