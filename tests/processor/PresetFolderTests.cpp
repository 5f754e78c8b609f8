/*
 * Checks how the embedded presets are installed into a folder tree on disk and how the processor
 * loads the default one, along with the helpers for preset keys, the root folder and file reading.
 * Each folder test works in its own temporary home. It places files under the preset root, starts
 * a processor with one timer tick and compares the files byte for byte with the embedded data.
 * Only the disk carries state from one start to the next, so repeated starts show what is
 * restored, moved or left alone.
 */
#include "processor/PresetDocument.h"
#include "processor/PresetFolder.h"
#include "processor/ShippedPresets.h"
#include "processor/StateTestSupport.h"
#include "processor/TemporaryHome.h"

#include <BinaryData.h>
#include <sys/stat.h>

namespace
{
using namespace statetest;

// The name must match exactly, including case. An unknown name gives an empty block, which is also
// what bytesOf gives for a file that does not exist.
juce::MemoryBlock shippedBytes (const juce::String& fileName)
{
    for (const auto& resource : findEmbeddedResources (".orv"))
        if (resource.fileName == fileName)
            return { resource.data, (size_t) resource.size };

    return {};
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Creates the parent folders too, because several tests place files before the first start has
// made any.
void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** One start of the program: a processor and its first timer tick. */
void startOnce()
{
    // The processor is destroyed on return, so the next start knows only what was left on disk.
    GravlokAudioProcessor processor;
    Access::timerTick (processor);
}

//==============================================================================
TEST (PresetFolderKeys, NormaliseToTheFirstComponent)
{
    // Backslashes count as separators, and parts that are blank after trimming are skipped. In the
    // fifth case the first two parts are only spaces, so the result is "x". Without any usable
    // part the key is empty.
    const std::pair<const char*, const char*> cases[] { { " Factory\\Sub/ ", "Factory" }, { "/User/", "User" },
                                                        { "Gra", "Gra" }, { "", "" }, { "  /  / x / y", "x" },
                                                        { "///", "" } };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (normalisePresetKey (text), juce::String (expected)) << text;
}

TEST (PresetFolderKeys, TheSecondSetGoesToGra)
{
    // Names outside the second set fall back to Factory, as the lower-case spelling shows.
    EXPECT_EQ (shippedPresetCategory ("FAST.orv"), juce::String ("Gra"));
    EXPECT_EQ (shippedPresetCategory ("HC RIFF 2.orv"), juce::String ("Gra"));
    EXPECT_EQ (shippedPresetCategory ("fast.orv"), juce::String ("Factory")) << "exact names only";
    EXPECT_EQ (shippedPresetCategory ("Default.orv"), juce::String ("Factory"));
}

//==============================================================================
class PresetFolder : public ::testing::Test
{
protected:
    // Must stay above root: members are initialised in the order of declaration, and root is
    // derived from home.
    testsupport::ScopedTemporaryHome home;
    juce::File root = home.presetRoot();
};

TEST_F (PresetFolder, TheRootPrefersAnExistingMixedCaseFolder)
{
    const auto vendor = home.getFolder().getChildFile (".config/orvane");
    // With neither folder present the upper-case spelling is the answer. It is also used when it
    // exists alone, and only an existing mixed-case folder takes precedence over it.
    EXPECT_EQ (getPresetRootFolder(), vendor.getChildFile ("GRAVLOK/Presets"));
    EXPECT_FALSE (vendor.exists()) << "asking creates nothing";

    ASSERT_TRUE (vendor.getChildFile ("GRAVLOK").createDirectory());
    EXPECT_EQ (getPresetRootFolder(), vendor.getChildFile ("GRAVLOK/Presets"));

    ASSERT_TRUE (vendor.getChildFile ("Gravlok").createDirectory());
    EXPECT_EQ (getPresetRootFolder(), vendor.getChildFile ("Gravlok/Presets"));
}

TEST_F (PresetFolder, EnsureDirectoryMakesFoldersButNeverReplacesAFile)
{
    const auto nested = home.getFolder().getChildFile ("a/b/c");
    EXPECT_TRUE (ensureDirectory (nested));
    EXPECT_TRUE (nested.isDirectory());
    // A folder that already exists counts as success, so callers can ask repeatedly. A file at
    // that path or an empty path gives false, and the file is kept.
    EXPECT_TRUE (ensureDirectory (nested));

    const auto file = home.getFolder().getChildFile ("file");
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_FALSE (ensureDirectory (file));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (ensureDirectory (juce::File()));
}

TEST_F (PresetFolder, ReadsOnlyRegularFilesAndNeverWaitsOnAFifo)
{
    const auto file = home.getFolder().getChildFile ("x.orv");
    ASSERT_TRUE (file.replaceWithText ("hello"));
    const auto fifo = home.getFolder().getChildFile ("fifo.orv");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A helper that opened it that way would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    juce::MemoryBlock bytes;
    // The last argument is a size limit in bytes. The five bytes of "hello" pass with 100 and are
    // refused with 4, not cut short.
    EXPECT_TRUE (readRegularFile (file, bytes, 100));
    EXPECT_EQ (bytes.toString(), juce::String ("hello"));
    EXPECT_FALSE (readRegularFile (file, bytes, 4)) << "over the limit";
    EXPECT_FALSE (readRegularFile (fifo, bytes, 100));
    EXPECT_FALSE (readRegularFile (home.getFolder(), bytes, 100));
    EXPECT_FALSE (isRegularFile (fifo));
    EXPECT_TRUE (fileHoldsBytes (file, "hello", 5));
    // Same length with only the last byte changed, so comparing sizes or a prefix is not enough.
    EXPECT_FALSE (fileHoldsBytes (file, "hellO", 5));
    EXPECT_FALSE (fileHoldsBytes (fifo, "hello", 5));
}

//==============================================================================
TEST_F (PresetFolder, AFirstStartInstallsEverythingAndLoadsTheDefaultPreset)
{
    GravlokAudioProcessor processor;
    Access::timerTick (processor);

    EXPECT_EQ (root.getChildFile ("Factory").getNumberOfChildFiles (juce::File::findFiles), 17);
    EXPECT_EQ (root.getChildFile ("Gra").getNumberOfChildFiles (juce::File::findFiles), 18);

    for (const auto& entry : orvane::presets::listShippedPresets ("GravlokParameters"))
        EXPECT_EQ (bytesOf (root.getChildFile (entry.category).getChildFile (entry.fileName)), shippedBytes (entry.fileName))
            << entry.fileName;

    const auto manifest = root.getChildFile (".orvane-shipped-presets-v1.txt").loadFileAsString();
    // One "folder/file" line per preset, sorted, with LF line ends. The final line feed is trimmed
    // before counting, since fromLines would turn it into an extra empty line: 17 + 18 = 35.
    EXPECT_TRUE (manifest.startsWith ("Factory/00s Chorus Bass.orv\nFactory/Bass Crunch.orv\n"));
    EXPECT_TRUE (manifest.endsWith ("Gra/SOLO MACHINE.orv\n"));
    EXPECT_EQ (juce::StringArray::fromLines (manifest.trimEnd()).size(), 35);

    // The path is the folder and the file name without its extension. Loading the default preset
    // at startup must not count as a modification.
    EXPECT_EQ (processor.getCurrentPresetPath(), juce::String ("Factory/Default"));
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_FLOAT_EQ (plain (processor, "cab2Index"), 7.0f);
    EXPECT_FLOAT_EQ (plain (processor, "delayRackSync"), 1.0f);

    const auto document = juce::parseXML (shippedBytes ("Default.orv").toString());
    ASSERT_NE (document, nullptr);

    for (auto* entry : document->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = entry->getStringAttribute ("id");
        // Compared as text, because a float such as 0.1 is not exactly equal to the decimal number
        // in the document. The formatter brings the live value into the same form that the writer
        // uses.
        EXPECT_EQ (formatParameterValueText (parameter (processor, id), plain (processor, id)), entry->getStringAttribute ("value"))
            << id;
    }
}

TEST_F (PresetFolder, AnEditedShippedFileIsPutBackAtTheNextStart)
{
    startOnce();
    const auto defaultFile = root.getChildFile ("Factory/Default.orv");
    const auto fast = root.getChildFile ("Gra/FAST.orv");
    // One shipped file is overwritten and another deleted, and a single start must repair both.
    // Edits inside the shipped folders are therefore never kept.
    ASSERT_TRUE (defaultFile.replaceWithText ("<GravlokParameters><PARAM id=\"eq1k\" value=\"9\"/></GravlokParameters>"));
    ASSERT_TRUE (fast.deleteFile());

    GravlokAudioProcessor processor;
    Access::timerTick (processor);

    EXPECT_EQ (bytesOf (defaultFile), shippedBytes ("Default.orv"));
    EXPECT_EQ (bytesOf (fast), shippedBytes ("FAST.orv"));
    // The edited file would have given 9. Reading 0 proves that the files are restored before the
    // default preset is loaded.
    EXPECT_FLOAT_EQ (plain (processor, "eq1k"), 0.0f) << "the default comes from the restored file";
}

TEST_F (PresetFolder, TheUsersOwnFilesSurviveTenStarts)
{
    const juce::String mineText ("<GravlokParameters><PARAM id=\"eq1k\" value=\"3\"/></GravlokParameters>");
    const juce::MemoryBlock mine (mineText.toRawUTF8(), mineText.getNumBytesAsUTF8());
    const auto userDefault = root.getChildFile ("User/Default.orv");
    const auto userFast = root.getChildFile ("User/FAST.orv");
    const auto ownFast = root.getChildFile ("My Sounds/FAST.orv");
    const auto lowerCaseUser = root.getChildFile ("user/Solo.orv");
    // Three of these files use a shipped name with different contents, so the name alone must not
    // get them removed. The copy of FAST.orv in User is identical to the shipped one and stays
    // only because of its folder.
    writeBytes (userDefault, mine);
    writeBytes (userFast, shippedBytes ("FAST.orv"));
    writeBytes (ownFast, mine);
    writeBytes (lowerCaseUser, mine);

    // Repeated because later starts find the manifest and the installed files already there, and
    // must still leave these alone.
    for (int start = 0; start < 10; ++start)
        startOnce();

    EXPECT_EQ (bytesOf (userDefault), mine);
    EXPECT_EQ (bytesOf (userFast), shippedBytes ("FAST.orv")) << "the User folder is never touched";
    EXPECT_EQ (bytesOf (ownFast), mine);
    EXPECT_EQ (bytesOf (lowerCaseUser), mine);
}

TEST_F (PresetFolder, StrayCopiesOfShippedPresetsAreMovedIntoPlace)
{
    const auto stray = root.getChildFile ("Old/Solo.orv");
    const auto loose = root.getChildFile ("FAST.orv");
    // Exact copies in three wrong places: another folder, the root itself and the other shipped
    // folder. They are recognised by their contents, unlike the user's files with the same names
    // but other bytes, which stay.
    writeBytes (stray, shippedBytes ("Solo.orv"));
    writeBytes (loose, shippedBytes ("FAST.orv"));
    const auto factoryCopy = root.getChildFile ("Gra/Solo.orv");
    writeBytes (factoryCopy, shippedBytes ("Solo.orv"));

    startOnce();

    EXPECT_FALSE (stray.exists());
    EXPECT_FALSE (loose.exists());
    EXPECT_FALSE (factoryCopy.exists()) << "a shipped copy in the other shipped folder";
    EXPECT_EQ (bytesOf (root.getChildFile ("Factory/Solo.orv")), shippedBytes ("Solo.orv"));
    EXPECT_EQ (bytesOf (root.getChildFile ("Gra/FAST.orv")), shippedBytes ("FAST.orv"));

    // On the first start the target was still missing. Now it exists, so the stray copy has to go
    // without a move.
    writeBytes (stray, shippedBytes ("Solo.orv"));
    startOnce();
    EXPECT_FALSE (stray.exists()) << "deleted when the target is already there";
    EXPECT_TRUE (root.getChildFile ("Old").isDirectory()) << "the folder itself stays";
}

TEST_F (PresetFolder, ASpecialFileInPlaceOfTheDefaultIsReplacedWithoutBlocking)
{
    const auto defaultFile = root.getChildFile ("Factory/Default.orv");
    ASSERT_TRUE (defaultFile.getParentDirectory().createDirectory());
    // The installer must notice that this is not a regular file before it reads it, since a
    // blocking open would hang the start. The value 7 below shows that the default preset was then
    // loaded from the replacement.
    ASSERT_EQ (::mkfifo (defaultFile.getFullPathName().toRawUTF8(), 0600), 0);

    GravlokAudioProcessor processor;
    Access::timerTick (processor);
    EXPECT_TRUE (isRegularFile (defaultFile)) << "replaced by the shipped file";
    EXPECT_FLOAT_EQ (plain (processor, "cab2Index"), 7.0f);
}
} // namespace
