/*
 * Checks what the processor writes as its state and what it makes of a state handed back. A test
 * typically saves a blob, often edits it as XML, then restores it into the same or a new processor
 * and compares parameters, preset path, modified mark and user IR choices. The saved document
 * holds the parameters, the user IR state and a snapshot of the clean preset, against which the
 * modified mark is worked out. Several tests call the timer callback by hand, because the first
 * tick must not overwrite values that are already in place.
 */
#include "processor/ProcessorTestSupport.h"
#include "processor/StateTestSupport.h"
#include "processor/TemporaryHome.h"
#include "processor/UserIRState.h"
#include "support/TestWav.h"

#include <functional>
#include <random>
#include <sys/stat.h>

namespace
{
using namespace statetest;

const juce::String stateType ("GravlokParameters");

// The snapshot is stored as text inside the document, so it needs a second parse. Returns null
// when there is no preset element or the text does not parse. A preset element must have a
// cleanSnapshot child, as its text is read without a check.
std::unique_ptr<juce::XmlElement> parseCleanSnapshot (const juce::XmlElement& state)
{
    const auto* preset = state.getChildByName ("orvGRAVLOKPresetDocument");
    return preset == nullptr ? nullptr : juce::parseXML (preset->getChildByName ("cleanSnapshot")->getAllSubText());
}

// The home is declared before the processor, so it is constructed first and destroyed last. The
// processor therefore lives entirely within the temporary home, where its factory preset file is
// installed.
class ProcessorState : public ::testing::Test
{
protected:
    testsupport::ScopedTemporaryHome home;
    GravlokAudioProcessor processor;
};

//==============================================================================
TEST_F (ProcessorState, SavesTheFrameworksBinaryFormOfOneXmlDocument)
{
    const auto blob = saveState (processor);
    const auto* bytes = static_cast<const char*> (blob.getData());
    ASSERT_GT (blob.getSize(), 9u);

    // The layout is four marker bytes, a little-endian length, the text and a closing zero. The
    // length leaves out the 8 header bytes and the zero, hence the 9: a blob of 1009 bytes carries
    // the length 1000.
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    const juce::String text (bytes + 8);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text.substring (0, 80);
    // The check ends where the clean snapshot begins, so line breaks inside the embedded text are
    // not covered.
    EXPECT_FALSE (text.upToFirstOccurrenceOf ("<cleanSnapshot>", false, false).containsAnyOf ("\r\n")) << "one line";
}

TEST_F (ProcessorState, SavesParametersUserIRsAndTheCleanReferenceAfterConstruction)
{
    // These two properties belong to the editor session. If saving did not strip them, the
    // document would have six attributes instead of four.
    processor.parameters.state.setProperty ("uiLastTab", 2, nullptr);
    processor.parameters.state.setProperty ("uiShortcutsEnabled", 0, nullptr);
    const auto xml = xmlOf (saveState (processor));
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (xml->hasTagName (stateType));

    // The default preset's own two, then the session's.
    ASSERT_EQ (xml->getNumAttributes(), 4) << "no editor session properties";
    EXPECT_EQ (xml->getAttributeName (0), juce::String ("presetSchemaVersion"));
    EXPECT_EQ (xml->getAttributeName (1), juce::String ("productVersion"));
    EXPECT_EQ (xml->getAttributeName (2), juce::String ("tunerFastModeSession"));
    EXPECT_EQ (xml->getAttributeValue (2), juce::String ("1"));
    EXPECT_EQ (xml->getAttributeName (3), juce::String ("oversampling"));
    EXPECT_EQ (xml->getAttributeValue (3), AmpCore::oversamplingName (AmpCore::defaultOversampling));

    const auto count = xml->getNumChildElements();
    // 102 parameters at positions 0 to 101, then the user IR element at 102 and the preset element
    // at 103. Adding a parameter moves all of these numbers.
    ASSERT_EQ (count, 104);
    EXPECT_TRUE (xml->getChildElement (101)->hasTagName ("PARAM"));

    const auto* userIR = xml->getChildElement (102);
    ASSERT_TRUE (userIR->hasTagName ("orvGRAVLOKUserIRState"));
    EXPECT_EQ (userIR->getStringAttribute ("cab1UseUser"), juce::String ("0"));
    EXPECT_EQ (userIR->getStringAttribute ("cab2UseUser"), juce::String ("0"));
    EXPECT_EQ (userIR->getNumChildElements(), 0);

    const auto* preset = xml->getChildElement (103);
    ASSERT_TRUE (preset->hasTagName ("orvGRAVLOKPresetDocument"));
    EXPECT_EQ (preset->getStringAttribute ("currentPresetPath"), juce::String ("Factory/Default"));
    EXPECT_EQ (preset->getStringAttribute ("cleanSnapshotValid"), juce::String ("1"));

    // The snapshot has the same root tag as the document and is stripped of session properties
    // too. It ends with its own user IR element, so it records the cabinet choice as well as the
    // parameters.
    const auto snapshot = parseCleanSnapshot (*xml);
    ASSERT_NE (snapshot, nullptr);
    EXPECT_TRUE (snapshot->hasTagName (stateType));
    EXPECT_FALSE (snapshot->hasAttribute ("uiLastTab"));
    EXPECT_TRUE (snapshot->getChildElement (snapshot->getNumChildElements() - 1)->hasTagName ("orvGRAVLOKUserIRState"));
}

// Gives every parameter a random value and expects a new processor to take them all over. The
// fixed seed makes a failure repeatable.
TEST_F (ProcessorState, EveryParameterRoundTrips)
{
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> proportion (0.0f, 1.0f);

    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (proportion (random));

    // A new processor has the fast mode on, so only a value read from the state can turn it off in
    // the restored one. Marking the preset clean comes after the random values, which makes them
    // the reference and leaves the restored state unmodified.
    processor.setTunerFastMode (false);
    processor.markPresetClean ("User/Round Trip");
    const auto blob = saveState (processor);

    GravlokAudioProcessor restored;
    restoreState (restored, blob);

    ASSERT_EQ (restored.getParameters().size(), 102);

    // Looks each parameter up by id and compares plain values. The reference cast throws if a
    // parameter is not a ranged one.
    for (auto* base : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*base).getParameterID();
        EXPECT_FLOAT_EQ (plain (restored, id), plain (processor, id)) << id;
    }

    EXPECT_EQ (restored.getCurrentPresetPath(), juce::String ("User/Round Trip"));
    EXPECT_FALSE (restored.isPresetModified());
    EXPECT_FALSE (restored.getTunerFastMode());
}

// Puts the editor properties into the document by hand, since saving strips them, and expects
// restoring to drop them as well. The tuner property is written by every save, yet it is not kept
// in the parameter tree either; its value goes to the processor instead.
TEST_F (ProcessorState, SessionPropertiesDoNotTravel)
{
    auto xml = xmlOf (saveState (processor));
    xml->setAttribute ("uiLastTab", 3);
    xml->setAttribute ("uiShortcutsEnabled", 0);
    restoreState (processor, blobOf (*xml));

    EXPECT_FALSE (processor.parameters.state.hasProperty ("uiLastTab"));
    EXPECT_FALSE (processor.parameters.state.hasProperty ("uiShortcutsEnabled"));
    EXPECT_FALSE (processor.parameters.state.hasProperty ("tunerFastModeSession"));
}

// Each damaged entry has its own outcome. 45 is limited to the top of the range, 10; text without
// a number reads as 0; nan gives 5; a missing entry gives the default and is put back into the
// tree.
TEST_F (ProcessorState, RepairsTheParameterEntriesItRestores)
{
    auto xml = xmlOf (saveState (processor));
    xml->getChildByAttribute ("id", "amp7170Gain")->setAttribute ("value", "45");
    xml->getChildByAttribute ("id", "amp7170Bass")->setAttribute ("value", "abc");
    xml->getChildByAttribute ("id", "amp7170Mid")->setAttribute ("value", "nan");
    xml->removeChildElement (xml->getChildByAttribute ("id", "eq1k"), true);
    // Appended at the end, so this second eq2k entry comes after the original one and must win.
    auto* later = xml->createNewChildElement ("PARAM");
    later->setAttribute ("id", "eq2k");
    later->setAttribute ("value", "-4.5");
    // These live values are set after the document was taken. They show that the nan and the
    // missing entry do not simply leave the parameter as it was: 8 must become 5 and 6 must become
    // 0.
    setPlain (processor, "eq1k", 6.0f);
    setPlain (processor, "amp7170Mid", 8.0f);

    restoreState (processor, blobOf (*xml));

    EXPECT_FLOAT_EQ (plain (processor, "amp7170Gain"), 10.0f);
    EXPECT_FLOAT_EQ (plain (processor, "amp7170Bass"), 0.0f);
    EXPECT_FLOAT_EQ (plain (processor, "amp7170Mid"), 5.0f);
    EXPECT_FLOAT_EQ (plain (processor, "eq1k"), 0.0f) << "missing: the default";
    EXPECT_TRUE (processor.parameters.state.getChildWithProperty ("id", "eq1k").isValid());
    EXPECT_FLOAT_EQ (plain (processor, "eq2k"), -4.5f) << "the later entry wins";
}

// Flags and counter are cleared after saving, so what is seen afterwards comes from the restore.
// The stage card flag, last in the array, stays low, while the refilled counter makes the
// following blocks refresh everything.
TEST_F (ProcessorState, ARestoreRaisesTheFlagsAndTheSettleCounter)
{
    const auto blob = saveState (processor);
    processortest::Access::clearFlags (processor);
    processortest::Access::setSettleCount (processor, 0);
    restoreState (processor, blob);

    EXPECT_EQ (processortest::Access::flags (processor), (std::array<bool, 7> { true, true, true, true, true, true, false }));
    EXPECT_EQ (processortest::Access::settleCount (processor), GravlokAudioProcessor::settleBlocks);
}

//==============================================================================
TEST_F (ProcessorState, TheCleanReferenceTravelsWithTheState)
{
    // The processor starts out clean on the default preset, and moving eq1k to 3 makes it differ
    // from the snapshot in that one value.
    Access::timerTick (processor);
    ASSERT_FALSE (processor.isPresetModified());
    setPlain (processor, "eq1k", 3.0f);
    ASSERT_TRUE (processor.isPresetModified());

    GravlokAudioProcessor restored;
    restoreState (restored, saveState (processor));

    EXPECT_EQ (restored.getCurrentPresetPath(), juce::String ("Factory/Default"));
    EXPECT_TRUE (restored.isPresetModified());
    // The mask is two 64-bit words with one bit for each snapshot id. The expected value puts eq1k
    // in the second word, so its index must be 64 or more: an index of 70 would be bit 6 there.
    const auto bit = Access::indexOfSnapshotId (restored, "eq1k");
    EXPECT_EQ (Access::mask (restored), (std::array<juce::uint64, 2> { 0, (juce::uint64) 1 << (bit - 64) }));

    // Returning to the snapshot's value clears the mark, so it depends on comparing values and not
    // on whether something was ever touched.
    setPlain (restored, "eq1k", 0.0f);
    EXPECT_FALSE (restored.isPresetModified());
    EXPECT_FLOAT_EQ (plain (restored, "cab2Index"), 7.0f) << "the default preset's values came along";
}

// When the stored snapshot cannot be used, the restored values themselves become the clean
// reference. That is why eq1k keeps its 3 and the preset still counts as unmodified.
TEST_F (ProcessorState, ABrokenOrMissingCleanReferenceMakesTheRestoredStateClean)
{
    setPlain (processor, "eq1k", 3.0f);

    for (const auto* snapshotText : { "", "<Foo/>", "not xml" })
    {
        auto xml = xmlOf (saveState (processor));
        auto* preset = xml->getChildByName ("orvGRAVLOKPresetDocument");
        // The spaces around the path check that it is trimmed on restore.
        preset->setAttribute ("currentPresetPath", "  User/Mine  ");
        preset->getChildByName ("cleanSnapshot")->deleteAllTextElements();
        preset->getChildByName ("cleanSnapshot")->addTextElement (snapshotText);

        GravlokAudioProcessor restored;
        restoreState (restored, blobOf (*xml));
        EXPECT_EQ (restored.getCurrentPresetPath(), juce::String ("User/Mine")) << snapshotText;
        EXPECT_FALSE (restored.isPresetModified()) << snapshotText;
        EXPECT_FLOAT_EQ (plain (restored, "eq1k"), 3.0f);
    }

    // Without a preset element the path is the default preset's.
    auto xml = xmlOf (saveState (processor));
    xml->deleteAllChildElementsWithTagName ("orvGRAVLOKPresetDocument");
    restoreState (processor, blobOf (*xml));
    EXPECT_EQ (processor.getCurrentPresetPath(), juce::String ("Factory/Default"));
}

TEST_F (ProcessorState, TheTunerModeIsRestoredOnlyWhenTheStateNamesIt)
{
    processor.setTunerFastMode (false);
    auto xml = xmlOf (saveState (processor));
    EXPECT_EQ (xml->getStringAttribute ("tunerFastModeSession"), juce::String ("0"));

    // Switched on after saving, so the false seen after the restore must come from the state.
    processor.setTunerFastMode (true);
    restoreState (processor, blobOf (*xml));
    EXPECT_FALSE (processor.getTunerFastMode());

    // The text is read as a leading integer and anything but zero means on. For " +2x" the space,
    // the plus sign and the trailing letter do no harm and it reads as 2; "abc" reads as 0. The
    // last case must leave the mode on, because the step after the loop checks that it stays so.
    for (const auto& [text, expected] : { std::pair<const char*, bool> { " +2x", true }, { "abc", false }, { "-1", true } })
    {
        xml->setAttribute ("tunerFastModeSession", text);
        restoreState (processor, blobOf (*xml));
        EXPECT_EQ (processor.getTunerFastMode(), expected) << text;
    }

    xml->removeAttribute ("tunerFastModeSession");
    restoreState (processor, blobOf (*xml));
    EXPECT_TRUE (processor.getTunerFastMode()) << "unchanged";
}

//==============================================================================
struct UnusableData
{
    const char* name;
    // Receives a genuine saved blob, which a kind may cut up or ignore.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& real)> make;
};

// Adds the parameter interface to the existing fixture. TestWithParam would bring in a second Test
// base class.
class ProcessorUnusableState : public ProcessorState, public ::testing::WithParamInterface<UnusableData> {};

// Moves the parameters away from the default preset before handing over the data, so their return
// to 0 and 7 proves that the preset was loaded. The tuner mode must keep the false set here,
// although a new processor starts with it on.
TEST_P (ProcessorUnusableState, LoadsTheDefaultPresetAtOnceAfterTheFirstTick)
{
    Access::timerTick (processor);
    const auto data = GetParam().make (saveState (processor));
    setPlain (processor, "eq1k", 5.0f);
    setPlain (processor, "cab2Index", 3.0f);
    processor.setTunerFastMode (false);

    processor.setStateInformation (data.getData(), (int) data.getSize());

    EXPECT_FLOAT_EQ (plain (processor, "eq1k"), 0.0f);
    EXPECT_FLOAT_EQ (plain (processor, "cab2Index"), 7.0f);
    EXPECT_EQ (processor.getCurrentPresetPath(), juce::String ("Factory/Default"));
    EXPECT_FALSE (processor.isPresetModified());
    EXPECT_FALSE (processor.getTunerFastMode()) << "no tuner mode is applied";
}

// The values are checked before any tick, so the preset must be loaded inside setStateInformation
// itself. The later edit to 5 then shows that no second load is waiting for the first tick.
TEST_P (ProcessorUnusableState, LoadsTheDefaultPresetAtOnceBeforeTheFirstTick)
{
    const auto data = GetParam().make (saveState (processor));
    setPlain (processor, "eq1k", 5.0f);
    setPlain (processor, "cab2Index", 3.0f);
    processor.setStateInformation (data.getData(), (int) data.getSize());

    EXPECT_FLOAT_EQ (plain (processor, "eq1k"), 0.0f);
    EXPECT_FLOAT_EQ (plain (processor, "cab2Index"), 7.0f);
    EXPECT_EQ (processor.getCurrentPresetPath(), juce::String ("Factory/Default"));
    EXPECT_FALSE (processor.isPresetModified());

    setPlain (processor, "eq1k", 5.0f);
    Access::timerTick (processor);
    EXPECT_FLOAT_EQ (plain (processor, "eq1k"), 5.0f) << "the first tick leaves the parameters alone";
}

// The kinds fail at different stages: no data, no valid header, text that breaks off, and a
// readable document with the wrong root. The final lambda supplies the test names, which must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P (Kinds, ProcessorUnusableState, ::testing::Values (
    UnusableData { "Empty", [] (const juce::MemoryBlock&) { return juce::MemoryBlock(); } },
    UnusableData { "RandomBytes", [] (const juce::MemoryBlock&)
    {
        juce::MemoryBlock block (16);
        juce::Random random (99);
        random.fillBitsRandomly (block.getData(), block.getSize());
        return block;
    } },
    UnusableData { "Truncated", [] (const juce::MemoryBlock& real)
    {
        // Half of the blob still has its header intact, but the length there is more than the data
        // that follows.
        return juce::MemoryBlock (real.getData(), real.getSize() / 2);
    } },
    UnusableData { "ForeignRoot", [] (const juce::MemoryBlock&)
    {
        // The container is valid and even holds a PARAM with a known id, so it is the root tag
        // that must cause the refusal.
        juce::XmlElement root ("SomeoneElsesPlugin");
        root.createNewChildElement ("PARAM")->setAttribute ("id", "eq1k");
        return blobOf (root);
    } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ProcessorState, AGoodRestoreAfterAnUnusableOneStaysThroughTheFirstTick)
{
    const char junk[] = "junk";
    setPlain (processor, "eq1k", 5.0f);
    const auto good = saveState (processor);

    // The unusable data loads the default preset first. The good state then has to replace it for
    // good, so the tick must not bring the default back.
    processor.setStateInformation (junk, (int) sizeof (junk));
    restoreState (processor, good);
    Access::timerTick (processor);

    EXPECT_FLOAT_EQ (plain (processor, "eq1k"), 5.0f);
}

//==============================================================================
TEST_F (ProcessorState, StartsOnTheDefaultPresetWhichNoTickLoadsAgain)
{
    // Checked before any tick, so the constructor must already have loaded the preset. A cab2Index
    // of 7 serves as its mark.
    EXPECT_FLOAT_EQ (plain (processor, "cab2Index"), 7.0f);
    EXPECT_EQ (processor.getCurrentPresetPath(), juce::String ("Factory/Default"));
    EXPECT_FALSE (processor.isPresetModified());

    // Two ticks are run to show that neither the first nor a later one reloads the preset over the
    // edit.
    setPlain (processor, "cab2Index", 4.0f);
    Access::timerTick (processor);
    Access::timerTick (processor);
    EXPECT_FLOAT_EQ (plain (processor, "cab2Index"), 4.0f);
}

// A host may restore a state before the timer has run once. The first tick must then leave the
// restored values alone, while the factory preset file still has to be on disk.
TEST_F (ProcessorState, ARestoreBeforeTheFirstTickKeepsItsValues)
{
    setPlain (processor, "eq1k", 5.0f);
    setPlain (processor, "cab2Index", 2.0f);
    GravlokAudioProcessor restored;
    restoreState (restored, saveState (processor));
    Access::timerTick (restored);

    EXPECT_FLOAT_EQ (plain (restored, "eq1k"), 5.0f);
    EXPECT_FLOAT_EQ (plain (restored, "cab2Index"), 2.0f) << "not the default preset's 7";
    EXPECT_TRUE (home.presetRoot().getChildFile ("Factory/Default.orv").existsAsFile()) << "still installed";
}

//==============================================================================
enum class Spoil { none, deleted, tooLong, notFinite, fifo, relativePath };

// Each parameter value is one way of making a saved IR file unusable, with none as the control
// case. The files live under the temporary home.
class ProcessorUserIRState : public ProcessorState, public ::testing::WithParamInterface<Spoil>
{
protected:
    void SetUp() override
    {
        folder = home.getFolder().getChildFile ("irs");
        ASSERT_TRUE (folder.createDirectory());
    }

    // Writing to an existing name has to replace that file, which the tooLong and notFinite cases
    // rely on.
    juce::File writeWav (const juce::String& name, int numSamples, double rate = 48000.0, float special = 0.0f)
    {
        const auto file = folder.getChildFile (name);
        testsupport::writeTestWav (file, numSamples, rate, special);
        return file;
    }

    juce::File folder;
};

// Cabinet 1 uses c, cabinet 2 uses b, and b is then spoiled. On restore the list shrinks from a,
// b, c to a, c. Cabinet 1 follows its file from index 3 to 2, while cabinet 2 falls back to index
// 0, meaning no user IR, and its factory choice goes from 5 to 1.
TEST_P (ProcessorUserIRState, ACabinetWhoseFileCannotBeLoadedGoesBackToTheFactoryList)
{
    const auto a = writeWav ("a.wav", 256);
    const auto b = writeWav ("b.wav", 256);
    const auto c = writeWav ("c.wav", 256);

    processor.setUserIRs (AmpCore::UserIRBank::loadIRFiles ({ a.getFullPathName(), b.getFullPathName(), c.getFullPathName() }));
    ASSERT_EQ (processor.getUserIRNames(), juce::StringArray ({ "a", "b", "c" }));
    // User IR indices count from 1, so 3 is c and 2 is b.
    processor.selectUserIRForCab (1, 3);
    processor.selectUserIRForCab (2, 2);
    setPlain (processor, "cab2Index", 5.0f);
    processor.markPresetClean ("User/With IRs");
    auto blob = saveState (processor);

    // The damage is done after saving, so the blob names a file that was good at the time.
    switch (GetParam())
    {
        case Spoil::none:       break;
        case Spoil::deleted:    b.deleteFile(); break;
        // 28000 samples at 8 kHz last 3.5 s, so the file is too long in time though modest in
        // size.
        case Spoil::tooLong:    writeWav ("b.wav", 28000, 8000.0); break;
        case Spoil::notFinite:  writeWav ("b.wav", 256, 48000.0, std::numeric_limits<float>::quiet_NaN()); break;
        // Opening a named pipe for reading normally waits for a writer, so a restore that simply
        // opened it would hang this test.
        case Spoil::fifo:       b.deleteFile(); ASSERT_EQ (::mkfifo (b.getFullPathName().toRawUTF8(), 0600), 0); break;
        // Here b itself stays intact and only the text changes. Every occurrence of its full path
        // in the document becomes relative, and a relative path must be refused.
        case Spoil::relativePath:
        {
            auto text = xmlOf (blob)->toString().replace (b.getFullPathName(), "irs/b.wav");
            blob = blobOf (*juce::parseXML (text));
            break;
        }
    }

    GravlokAudioProcessor restored;
    restoreState (restored, blob);

    if (GetParam() == Spoil::none)
    {
        EXPECT_EQ (restored.getUserIRPaths(), processor.getUserIRPaths());
        EXPECT_EQ (restored.getUserIRIndexForCab (1), 3);
        EXPECT_EQ (restored.getUserIRIndexForCab (2), 2);
        EXPECT_FLOAT_EQ (plain (restored, "cab2Index"), 5.0f);
        EXPECT_FALSE (restored.isPresetModified());
    }
    else
    {
        // The unaffected files keep their order, and dropping b must not take them along.
        EXPECT_EQ (restored.getUserIRPaths(), juce::StringArray (a.getFullPathName(), c.getFullPathName()));
        EXPECT_EQ (restored.getUserIRIndexForCab (1), 2) << "found again by its path";
        EXPECT_EQ (restored.getUserIRIndexForCab (2), 0);
        EXPECT_FLOAT_EQ (plain (restored, "cab2Index"), 1.0f);
        EXPECT_TRUE (restored.isPresetModified()) << "the sound no longer matches the preset";
    }
}

INSTANTIATE_TEST_SUITE_P (Files, ProcessorUserIRState,
                          ::testing::Values (Spoil::none, Spoil::deleted, Spoil::tooLong, Spoil::notFinite, Spoil::fifo,
                                             Spoil::relativePath));

TEST_F (ProcessorState, TheLegacyUserIRElementIsReadTheSameWay)
{
    const auto file = home.getFolder().getChildFile ("x.wav");
    ASSERT_TRUE (testsupport::writeTestWav (file, 64, 48000.0, 0.0f, 1.0f));

    auto xml = xmlOf (saveState (processor));
    // Writes the element under its older tag and then removes the current one, so the older one is
    // the only source. Cabinet 1 is given false and 0, cabinet 2 true and 1, which come back as
    // indices 0 and 1.
    writeUserIRStateElement (*xml, "orvVUMUserIRState", { file.getFullPathName() }, false, 0, true, 1);
    xml->deleteAllChildElementsWithTagName ("orvGRAVLOKUserIRState");
    restoreState (processor, blobOf (*xml));

    EXPECT_EQ (processor.getUserIRPaths(), juce::StringArray (file.getFullPathName()));
    EXPECT_EQ (processor.getUserIRIndexForCab (1), 0);
    EXPECT_EQ (processor.getUserIRIndexForCab (2), 1);
}
} // namespace
