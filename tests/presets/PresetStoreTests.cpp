/*
 * Exercises saving, loading and deleting preset files through a PresetStore bound to a real
 * processor and a real folder on disk. The fixture gives each test its own temporary home,
 * processor, store and recorder of cabinet calls. A typical test saves or hand-writes a file under
 * the preset root, disturbs the live state, loads the file by key, and then compares parameters,
 * user responses, preset path and modified flag. Disturbing the state between save and load is
 * what proves that a value came from the file and was not simply left over.
 */
#include "presets/PresetStore.h"
#include "processor/GravlokAudioProcessor.h"
#include "processor/PresetFiles.h"
#include "processor/SoundTestSupport.h"
#include "processor/StateTestSupport.h"
#include "processor/TemporaryHome.h"
#include "processor/UserIRState.h"
#include "support/TestWav.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace orvane::presets;
using statetest::parameter;
using statetest::plain;
using statetest::setPlain;

/** The editor's cabinet view as the store sees it: two selectors, every call recorded. */
struct RecordingCabinets : PresetCabinets
{
    // Cabinets are numbered from 1 while the array starts at 0, hence the subtraction.
    bool isUserSource (int cab) override { return userNumber[(size_t) cab - 1] > 0; }
    // Reports 1 even while the factory list is showing, so the number alone does not tell the
    // source; isUserSource has to be asked as well.
    int getSelectedNumber (int cab) override { return juce::jmax (1, userNumber[(size_t) cab - 1]); }

    void applyPresetCabSelection (int cab, bool useUser, int index, bool forceFactoryDefault) override
    {
        // Builds one line per call, such as "1 user 2" or "1 factory 1 forced". Tests compare
        // these strings literally, so a change of wording or spacing here breaks them.
        calls.add (juce::String (cab) + (useUser ? " user " : " factory ") + juce::String (index)
                   + (forceFactoryDefault ? " forced" : ""));
    }

    std::array<int, 2> userNumber {};   // 0: the selector shows the factory list
    juce::StringArray calls;
};

// The members' order matters: the temporary home is built before the processor and destroyed after
// it, and the store is constructed from the processor.
class PresetStoreTest : public ::testing::Test
{
protected:
    juce::File root() const { return getPresetRootFolder(); }

    juce::File writeWav (const juce::String& name)
    {
        const auto file = home.getFolder().getChildFile ("irs").getChildFile (name);
        file.getParentDirectory().createDirectory();
        testsupport::writeTestWav (file, 256);
        return file;
    }

    // The files must exist before the call, because the list read back has to equal the given
    // paths in the same order. A failed ASSERT leaves only this helper, and the calling test
    // carries on.
    void useUserResponses (const juce::StringArray& paths)
    {
        processor.setUserIRs (loadUserIRFiles (paths));
        ASSERT_EQ (processor.getUserIRPaths(), paths);
    }

    /** Writes root/relativePath with a document of these PARAM entries. */
    juce::File writePreset (const juce::String& relativePath, const juce::String& entries)
    {
        const auto file = root().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GravlokParameters>" + entries + "</GravlokParameters>\n");
        return file;
    }

    // Loads with both the recording view and a counting callback, so a test can tell a load that
    // was applied once from one that was refused before it touched anything.
    bool load (const juce::String& key)
    {
        return store.loadPreset (key, &cabinets, [this] { ++applied; });
    }

    testsupport::ScopedTemporaryHome home;
    GravlokAudioProcessor processor;
    PresetStore store { processor };
    RecordingCabinets cabinets;
    int applied = 0;
};

//==============================================================================
TEST_F (PresetStoreTest, EveryParameterSurvivesASaveAndLoad)
{
    std::map<juce::String, float> saved;
    // Drives the spread of targets: 0.23, 0.60, 0.97, then 1.34 wrapped to 0.34, so neighbours
    // differ and a mix-up between two parameters shows.
    int i = 0;

    for (auto* base : processor.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (base);
        ASSERT_NE (p, nullptr);
        // A legal value away from the default, different for neighbouring parameters.
        auto target = p->convertTo0to1 (p->convertFrom0to1 (std::fmod (0.23f + 0.37f * (float) i++, 1.0f)));

        // A target that lands on the default would pass even if the load did nothing, so it moves
        // to the far end: a default of 0.2 gives 1, a default of 0.8 gives 0.
        if (std::abs (target - p->getDefaultValue()) < 1.0e-3f)
            target = p->convertTo0to1 (p->convertFrom0to1 (p->getDefaultValue() > 0.5f ? 0.0f : 1.0f));

        p->setValueNotifyingHost (target);
        // Reads the value back instead of keeping the target, so the later comparison is against
        // what the parameter really held at the save.
        saved[p->getParameterID()] = p->getValue();
    }

    ASSERT_TRUE (store.savePreset ("Every Value", false, nullptr));
    // The path is kept as the caller wrote it: bare after this save, with the "User/" prefix after
    // the load below, though both name the same file.
    EXPECT_EQ (processor.getCurrentPresetPath(), "Every Value");
    EXPECT_FALSE (processor.isPresetModified());

    // With everything back at its default, the values found after the load can only have come from
    // the file.
    for (auto* base : processor.getParameters())
        base->setValueNotifyingHost (base->getDefaultValue());

    // Set after the save, so the file cannot contain it. The load has to carry the live value over
    // while it replaces the sound.
    processor.parameters.state.setProperty ("uiLastTab", 3, nullptr);
    ASSERT_TRUE (load ("User/Every Value"));

    for (auto* base : processor.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (base);
        // Each value has been written as text and parsed again, so a small tolerance replaces
        // exact equality.
        EXPECT_NEAR (p->getValue(), saved[p->getParameterID()], 1.0e-4f) << p->getParameterID();
    }

    EXPECT_EQ (applied, 1);
    EXPECT_EQ (processor.getCurrentPresetPath(), "User/Every Value");
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ ((int) processor.parameters.state.getProperty ("uiLastTab"), 3);
    // Keeping view settings must not invent them either: a property that was absent before the
    // load stays absent.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("uiShortcutsEnabled"));
}

TEST_F (PresetStoreTest, ASavedFileHoldsTheSoundOnlyWithLineFeeds)
{
    processor.parameters.state.setProperty ("uiLastTab", 2, nullptr);
    processor.parameters.state.setProperty ("uiShortcutsEnabled", true, nullptr);
    useUserResponses ({ writeWav ("a.wav").getFullPathName(), writeWav ("b.wav").getFullPathName() });
    // Only two responses are loaded, so number 5 matches no entry. The save must still succeed and
    // keep the 5 as it stands.
    cabinets.userNumber = { 5, 0 };   // past the end of the list

    ASSERT_TRUE (store.savePreset ("Mine", false, &cabinets));
    const auto file = root().getChildFile ("User/Mine.orv");
    const auto text = file.loadFileAsString();
    // JUCE's XML writer ends lines with CR LF unless told otherwise, so this fails if the store
    // falls back to the default format.
    EXPECT_FALSE (text.containsChar ('\r'));
    EXPECT_FALSE (text.contains ("uiLastTab") || text.contains ("uiShortcutsEnabled"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Counted because a second element of the same name would leave it open which one a reader
    // takes.
    int irElements = 0;

    for (auto* child : xml->getChildWithTagNameIterator ("orvGRAVLOKUserIRState"))
    {
        ++irElements;
        EXPECT_TRUE (child->getBoolAttribute ("cab1UseUser"));
        EXPECT_EQ (child->getIntAttribute ("cab1UserIndex"), 5);
        EXPECT_EQ (child->getStringAttribute ("cab1UserPath"), "");
        EXPECT_FALSE (child->getBoolAttribute ("cab2UseUser"));
    }

    EXPECT_EQ (irElements, 1);
    EXPECT_EQ (readUserIRState (*xml).paths, processor.getUserIRPaths());
}

TEST_F (PresetStoreTest, TheOversamplingChoiceStaysOutOfPresetFilesAndThroughPresetLoads)
{
    processor.setOversampling (AmpCore::OversamplingChoice::x8);
    ASSERT_TRUE (store.savePreset ("Chosen", false, nullptr));
    EXPECT_FALSE (root().getChildFile ("User/Chosen.orv").loadFileAsString().contains ("oversampling"));

    // A hand-edited file that names a choice does not set it either.
    const auto edited = root().getChildFile ("User/Edited.orv");
    // The document has no PARAM entries at all and still counts as a loadable preset; only the
    // root's name is needed here.
    edited.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GravlokParameters oversampling=\"8x\"/>\n");

    // Every choice is tried because a load that wrongly took the file's choice would go unnoticed
    // whenever the live choice happened to be the same.
    for (const auto choice : AmpCore::oversamplingChoices)
    {
        for (const auto* key : { "User/Chosen", "User/Edited" })
        {
            processor.setOversampling (choice);
            ASSERT_TRUE (load (key)) << key;
            EXPECT_EQ (processor.getOversampling(), choice) << key;
            // The choice is visible in two places, the getter and the state tree's property, and a
            // load that replaces the tree must leave them in agreement.
            EXPECT_EQ (processor.parameters.state.getProperty ("oversampling").toString(), AmpCore::oversamplingName (choice)) << key;
        }
    }
}

TEST_F (PresetStoreTest, ASavedUserResponseKeepsPlayingThroughTheReload)
{
    const juce::StringArray paths { writeWav ("a.wav").getFullPathName(), writeWav ("b.wav").getFullPathName() };
    useUserResponses (paths);
    processor.selectUserIRForCab (1, 2);
    // The view's selection is set to match the processor's, because a save that is given a view
    // records what the view shows.
    cabinets.userNumber = { 2, 0 };
    setPlain (processor, "cab2Index", 4.0f);

    ASSERT_TRUE (store.savePreset ("User/With IR", false, &cabinets));
    ASSERT_TRUE (load ("User/With IR"));

    EXPECT_EQ (processor.getUserIRPaths(), paths);
    EXPECT_EQ (processor.getUserIRIndexForCab (1), 2);
    EXPECT_EQ (processor.getUserIRIndexForCab (2), 0);
    // The view is told about both cabinets in order: the user response for the first, and for the
    // second the factory index 4 taken from cab2Index.
    EXPECT_EQ (cabinets.calls, juce::StringArray ("1 user 2", "2 factory 4"));
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_EQ (processor.getCurrentPresetPath(), "User/With IR");
}

TEST_F (PresetStoreTest, WithoutACabinetViewTheProcessorsChoiceIsSaved)
{
    useUserResponses ({ writeWav ("a.wav").getFullPathName(), writeWav ("b.wav").getFullPathName() });
    // Cabinet 2 is used so that a default of the first cabinet cannot pass for the saved choice.
    processor.selectUserIRForCab (2, 2);
    ASSERT_TRUE (store.savePreset ("Headless", false, nullptr));

    // Clearing the selection means the 2 found after the load must have been restored from the
    // file. The load also has to cope with a null view and an empty callback.
    processor.clearUserIRForCab (2);
    ASSERT_TRUE (store.loadPreset ("Headless", nullptr, {}));
    EXPECT_EQ (processor.getUserIRIndexForCab (2), 2);
    EXPECT_FALSE (processor.isPresetModified());
}

TEST_F (PresetStoreTest, AMissingUserResponseFallsBackToFactoryCabinetOne)
{
    const auto a = writeWav ("a.wav"), b = writeWav ("b.wav");
    useUserResponses ({ a.getFullPathName(), b.getFullPathName() });
    processor.selectUserIRForCab (1, 2);
    cabinets.userNumber = { 2, 0 };
    // Saved as 5, so the 1 expected after the load is the fallback and not the stored factory
    // index.
    setPlain (processor, "cab1Index", 5.0f);
    ASSERT_TRUE (store.savePreset ("Gone", false, &cabinets));

    // The file disappears between save and load. The list then shrinks to the response that is
    // still there, and the cabinet that used the missing one gives up its user index.
    ASSERT_TRUE (b.deleteFile());
    ASSERT_TRUE (load ("Gone"));
    EXPECT_EQ (processor.getUserIRPaths(), juce::StringArray (a.getFullPathName()));
    EXPECT_EQ (processor.getUserIRIndexForCab (1), 0);
    EXPECT_EQ (plain (processor, "cab1Index"), 1.0f);
    // Cabinet 1 is reported first, and the forced flag tells the view to take factory entry 1
    // whatever the preset said.
    EXPECT_EQ (cabinets.calls[0], "1 factory 1 forced");
}

TEST_F (PresetStoreTest, AnEmptyResponseListEmptiesTheUserList)
{
    useUserResponses ({ writeWav ("a.wav").getFullPathName() });
    // The element is present but lists no responses, which means an empty list; it does not mean
    // "leave the current list alone".
    writePreset ("User/Bare.orv", "<orvGRAVLOKUserIRState cab1UseUser=\"0\"/>");
    ASSERT_TRUE (load ("User/Bare"));
    EXPECT_TRUE (processor.getUserIRPaths().isEmpty());
    // One call for each cabinet, made even though neither uses a user response.
    EXPECT_EQ (cabinets.calls.size(), 2);
}

//==============================================================================
struct EqualiserCase
{
    // Doubles as the test's name suffix, so it must be unique within the table and hold only
    // letters, digits or underscores.
    const char* name;
    const char* entries;
    // The live switch before the load. Most rows start from the opposite of the expected result,
    // so a switch that is merely left alone would fail them.
    bool bypassedBefore;
    bool bypassedAfter;
};

class PresetEqualiserRule : public PresetStoreTest, public ::testing::WithParamInterface<EqualiserCase> {};

TEST_P (PresetEqualiserRule, AMovedBandSwitchesTheEqualiserOnUnlessTheFileNamesTheSwitch)
{
    const auto& c = GetParam();
    setPlain (processor, "cabEqBypass", c.bypassedBefore ? 1.0f : 0.0f);
    writePreset ("User/Eq.orv", c.entries);
    ASSERT_TRUE (load ("User/Eq"));
    // The parameter is a float used as a switch, with everything from 0.5 up counting as bypassed.
    EXPECT_EQ (plain (processor, "cabEqBypass") >= 0.5f, c.bypassedAfter);
    EXPECT_FALSE (processor.isPresetModified()) << "the correction is part of the clean preset";
}

// Without a named switch the bands decide: eq1k at 0 ends bypassed, eq1k at 3 ends switched on,
// and a moved filter counts like a moved band. A named switch wins over the bands, so value 1
// stays bypassed despite the 3 dB. Spaces around a number are accepted, and a word such as "yes"
// reads as not bypassed.
INSTANTIATE_TEST_SUITE_P (Cases, PresetEqualiserRule, ::testing::Values (
    EqualiserCase { "defaults", "<PARAM id=\"eq1k\" value=\"0\"/>", false, true },
    EqualiserCase { "bandMoved", "<PARAM id=\"eq1k\" value=\"3\"/>", false, false },
    EqualiserCase { "filterMoved", "<PARAM id=\"cabEqHPF\" value=\"120\"/>", true, false },
    EqualiserCase { "namedOff", "<PARAM id=\"eq1k\" value=\"3\"/><PARAM id=\"cabEqBypass\" value=\"1\"/>", false, true },
    EqualiserCase { "namedOn", "<PARAM id=\"eq60\" value=\"-4\"/><PARAM id=\"cabEqBypass\" value=\" 0 \"/>", true, false },
    EqualiserCase { "namedBlank", "<PARAM id=\"eq8k\" value=\"2\"/><PARAM id=\"cabEqBypass\" value=\"\"/>", true, false },
    EqualiserCase { "namedJunk", "<PARAM id=\"eq8k\" value=\"2\"/><PARAM id=\"cabEqBypass\" value=\"yes\"/>", true, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
enum class BadFile { empty, truncated, notXml, foreignXml, huge, directory, fifo, unopenable, missing, refusedKey };

class PresetBadFile : public PresetStoreTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P (PresetBadFile, LoadsNothingAndChangesNothing)
{
    // Besides supplying valid text to damage, this save creates the User folder, which mkfifo and
    // symlink below need to exist.
    ASSERT_TRUE (store.savePreset ("Good", false, nullptr));
    const auto good = root().getChildFile ("User/Good.orv").loadFileAsString();
    const auto bad = root().getChildFile ("User/Bad.orv");
    juce::String key ("User/Bad");

    switch (GetParam())
    {
        case BadFile::empty:       bad.replaceWithText ({}); break;
        // Half of a valid document leaves its root element unclosed, so the parse fails.
        case BadFile::truncated:   bad.replaceWithText (good.substring (0, good.length() / 2)); break;
        case BadFile::notXml:      bad.replaceWithText ("not a preset at all"); break;
        // Well-formed and with a plausible PARAM entry, so only the check of the root's name can
        // refuse it.
        case BadFile::foreignXml:  bad.replaceWithText ("<Foo><PARAM id=\"inputGain\" value=\"3\"/></Foo>"); break;
        // Trailing spaces keep the XML valid, so the size limit is the only ground for refusing
        // it.
        case BadFile::huge:        bad.replaceWithText (good + juce::String::repeatedString (" ", (int) maxPresetFileBytes)); break;
        case BadFile::directory:   bad.createDirectory(); break;
        // Opening a pipe for reading normally blocks until a writer appears, so a load that simply
        // opened it would hang the test.
        case BadFile::fifo:        ASSERT_EQ (::mkfifo (bad.getFullPathName().toRawUTF8(), 0600), 0); break;
        case BadFile::unopenable:  ASSERT_EQ (::symlink ("Bad.orv", bad.getFullPathName().toRawUTF8()), 0); break;   // a loop
        case BadFile::missing:     break;
        case BadFile::refusedKey:  key = "User/../Good"; break;
    }

    // An unsaved edit, which a refused load must not throw away. It also makes the live state
    // differ from the good preset's.
    setPlain (processor, "inputGain", 7.0f);
    processor.parameters.state.setProperty ("uiLastTab", 1, nullptr);
    // Taken after the edits and just before the load, so comparing the whole saved state also
    // catches changes in things the test does not name.
    const auto before = statetest::saveState (processor);
    const auto modified = processor.isPresetModified();

    EXPECT_FALSE (load (key));
    EXPECT_EQ (statetest::saveState (processor), before);
    EXPECT_EQ (processor.isPresetModified(), modified);
    EXPECT_EQ ((int) processor.parameters.state.getProperty ("uiLastTab"), 1);
    EXPECT_EQ (applied, 0);
    EXPECT_TRUE (cabinets.calls.isEmpty());
    EXPECT_EQ (root().getChildFile ("User/Good.orv").loadFileAsString(), good) << "other presets untouched";
}

INSTANTIATE_TEST_SUITE_P (Files, PresetBadFile, ::testing::Values (
    BadFile::empty, BadFile::truncated, BadFile::notXml, BadFile::foreignXml, BadFile::huge, BadFile::directory,
    BadFile::fifo, BadFile::unopenable, BadFile::missing, BadFile::refusedKey));

//==============================================================================
TEST_F (PresetStoreTest, PresetsSteppedQuicklyWithoutAnEditorEndOnTheLastOnesCabinets)
{
    // Each pair is cab1Index and cab2Index for one preset. The pair 9 and 2 comes last, so those
    // are the cabinets that must be heard at the end.
    const int steps[][2] = { { 17, 24 }, { 5, 20 }, { 22, 23 }, { 9, 2 } };

    for (int i = 0; i < (int) std::size (steps); ++i)
        writePreset ("User/Step " + juce::String (i) + ".orv",
                     "<PARAM id=\"cab1Index\" value=\"" + juce::String (steps[i][0]) + "\"/>"
                     "<PARAM id=\"cab2Index\" value=\"" + juce::String (steps[i][1]) + "\"/>");

    const auto input = soundtest::plucks (1.5);

    // Playing, then the presets stepped every 150 ms with no block in between, then played again.
    const auto play = [&] (GravlokAudioProcessor& p, PresetStore& presets, int firstStep)
    {
        EXPECT_TRUE (processortest::setLayout (p, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
        p.prepareToPlay (soundtest::testRate, soundtest::testBlock);
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        // Runs the message loop while waiting, so work posted to it can go ahead. The deadline
        // only ends the wait after 20 seconds; it does not itself fail the test.
        while (! GravlokAudioProcessorTestAccess::startupDone (p) && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        soundtest::playThrough (p, soundtest::plucks (0.5), soundtest::testBlock);

        // A first step of 0 loads all four presets, and a first step of 3 loads only the last one.
        for (int i = firstStep; i < (int) std::size (steps); ++i)
        {
            EXPECT_TRUE (presets.loadPreset ("User/Step " + juce::String (i), nullptr, {}));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        }

        return soundtest::playThrough (p, input, soundtest::testBlock);
    };

    GravlokAudioProcessor fresh;
    PresetStore freshStore { fresh };
    // The reference sound: a fresh processor that never saw the first three presets.
    const auto lastOnly = play (fresh, freshStore, (int) std::size (steps) - 1);

    for (int round = 0; round < 2; ++round)
    {
        GravlokAudioProcessor stepping;
        PresetStore steppingStore { stepping };
        EXPECT_EQ (soundtest::differenceFrom (play (stepping, steppingStore, 0), lastOnly, 0), "") << "round " << round;
    }
}

TEST_F (PresetStoreTest, SavesOnlyIntoTheUserFolder)
{
    EXPECT_FALSE (store.savePreset ("Factory/Default", true, nullptr));
    EXPECT_FALSE (store.savePreset ("../Escape", true, nullptr));
    // A refused save must not even create the folders, which holds here because nothing earlier in
    // the test makes the preset root.
    EXPECT_FALSE (root().exists()) << "nothing written";
    EXPECT_EQ (processor.getCurrentPresetPath(), "Factory/Default");

    EXPECT_TRUE (store.savePreset ("My Preset", false, nullptr));
    EXPECT_TRUE (root().getChildFile ("User/My Preset.orv").existsAsFile());
}

TEST_F (PresetStoreTest, OverwritesOnlyWhenAsked)
{
    const auto file = writePreset ("User/Taken.orv", "<PARAM id=\"inputGain\" value=\"1\"/>");
    const auto bytes = file.loadFileAsString();

    EXPECT_FALSE (store.savePreset ("Taken", false, nullptr));
    EXPECT_EQ (file.loadFileAsString(), bytes);
    EXPECT_EQ (processor.getCurrentPresetPath(), "Factory/Default") << "a refused save changes nothing";

    EXPECT_TRUE (store.savePreset ("Taken", true, nullptr));
    EXPECT_NE (file.loadFileAsString(), bytes);
    // The search returns files and folders alike, so the single entry is Taken.orv itself.
    EXPECT_EQ (root().getChildFile ("User").findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1)
        << "no temporary file left behind";
}

// Permission to overwrite covers files only; a folder that bears the preset's file name makes the
// save fail and stays in place.
TEST_F (PresetStoreTest, NeverSavesOverAFolder)
{
    const auto folder = root().getChildFile ("User/Dir.orv");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (store.savePreset ("Dir", true, nullptr));
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PresetStoreTest, DeletesOnlyExistingUserPresets)
{
    const auto mine = writePreset ("User/Mine.orv", {});
    const auto factory = writePreset ("Factory/Solo.orv", {});
    ASSERT_TRUE (root().getChildFile ("User/Dir.orv").createDirectory());

    EXPECT_FALSE (store.deletePreset ("Factory/Solo"));
    EXPECT_FALSE (store.deletePreset ("User/Missing"));
    EXPECT_FALSE (store.deletePreset ("User/Dir"));
    EXPECT_FALSE (store.deletePreset ("user/Mine")) << "another folder on a case-sensitive file system";
    EXPECT_TRUE (factory.existsAsFile());

    // A bare name is looked up in the User folder, so this removes the same file that "User/Mine"
    // names.
    EXPECT_TRUE (store.deletePreset ("Mine"));
    EXPECT_FALSE (mine.exists());
}
} // namespace
