/*
 * Pins down how stored state and preset documents are brought into one regular form. The repair
 * tests build small trees by hand, run them through repairParameterTree against the parameters of
 * a test host and look at the changed tree. Others check the sort and the cabinet reset alone, the
 * canonical text made from a whole document, and the lenient readers that turn text and bytes into
 * values, XML and trees. The repair, the sort and the reset change the tree they are given, so
 * each check reads the same tree afterwards.
 */
#include "processor/LayoutTestHost.h"
#include "processor/StateTree.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// The value keeps the type it is given, so tests can store text, as a parsed document would, as
// well as numbers.
juce::ValueTree paramEntry (const juce::String& id, const juce::var& value)
{
    juce::ValueTree entry ("PARAM");
    entry.setProperty ("id", id, nullptr);
    entry.setProperty ("value", value, nullptr);
    return entry;
}

// The children are appended in the order given, which the tests on duplicates and on sorting
// depend on.
juce::ValueTree stateWith (std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree tree ("GravlokParameters");

    for (const auto& child : children)
        tree.appendChild (child, nullptr);

    return tree;
}

juce::StringArray idsOf (const juce::ValueTree& tree)
{
    juce::StringArray ids;

    for (const auto& child : tree)
        if (child.hasProperty ("id"))
            ids.add (child["id"].toString());

    return ids;
}

// A child without an id reads as an empty text here, so it never matches a real id.
int countWithId (const juce::ValueTree& tree, const juce::String& id)
{
    int count = 0;

    for (const auto& child : tree)
        count += child["id"].toString() == id ? 1 : 0;

    return count;
}

class StateTreeRepair : public ::testing::Test
{
protected:
    // Repairs a tree holding just this entry and reads back what became of it. An entry that went
    // missing would read as 0, so an expected 0 alone does not prove that the entry is there.
    double repairedValue (const juce::String& id, const juce::var& stored)
    {
        auto tree = stateWith ({ paramEntry (id, stored) });
        repairParameterTree (host.state, tree);
        return (double) tree.getChildWithProperty ("id", id)["value"];
    }

    testsupport::LayoutTestHost host;
};

//==============================================================================
struct RepairCase
{
    const char* stored;
    double expected;
};

// Joins the fixture, which brings the host and repairedValue(), with the interface that hands each
// case to GetParam().
class StateTreeValueRepair : public StateTreeRepair, public ::testing::WithParamInterface<RepairCase> {};

TEST_P (StateTreeValueRepair, ReadsLenientlyAndKeepsValuesInRange)
{
    // "amp7170Gain": 0..10, default 5.
    EXPECT_NEAR (repairedValue ("amp7170Gain", GetParam().stored), GetParam().expected, 1.0e-6) << GetParam().stored;
}

// Within this table an expected 5 can only come from the default and a 10 only from clamping at
// the top, so the results tell those two paths apart.
INSTANTIATE_TEST_SUITE_P (Texts, StateTreeValueRepair, ::testing::Values (
    RepairCase { "", 5.0 },            // empty takes the default
    RepairCase { "abc", 0.0 },         // not a number reads as 0
    RepairCase { "nan", 5.0 },         // not finite takes the default
    RepairCase { "inf", 5.0 },
    RepairCase { "-inf", 5.0 },
    RepairCase { "1e999", 5.0 },
    RepairCase { "45", 10.0 },         // clamped to the range
    RepairCase { "-3", 0.0 },
    RepairCase { " 7.5 ", 7.5 },
    RepairCase { "3.14159", 3.14159 }));

TEST_F (StateTreeRepair, SnapsToTheStep)
{
    // Values go to the nearest step and are not cut off: 3.14159 gives 3.1, 3.6 gives 4 and 0.7
    // gives 1. For 99 the range comes in as well and leaves 13. The first check needs a tolerance
    // because 3.1 has no exact binary form; the whole numbers compare exactly.
    EXPECT_NEAR (repairedValue ("eq1k", "3.14159"), 3.1, 1.0e-6);
    EXPECT_DOUBLE_EQ (repairedValue ("cab1Index", "3.6"), 4.0);
    EXPECT_DOUBLE_EQ (repairedValue ("delayRackDivision", "99"), 13.0);
    EXPECT_DOUBLE_EQ (repairedValue ("monoStereoMode", "0.7"), 1.0);
}

TEST_F (StateTreeRepair, TheLastOfSeveralEntriesWins)
{
    // The two entries for eq1k stand apart with another between them, so the repair can't rely on
    // duplicates being neighbours. The 3.0 goes and the -4.5 stays.
    auto tree = stateWith ({ paramEntry ("eq1k", 3.0), paramEntry ("inputGain", 1.0), paramEntry ("eq1k", -4.5) });
    repairParameterTree (host.state, tree);

    EXPECT_EQ (countWithId (tree, "eq1k"), 1);
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "eq1k")["value"], -4.5);
}

TEST_F (StateTreeRepair, MissingParametersAreAddedAtTheirDefaults)
{
    auto tree = stateWith ({});
    repairParameterTree (host.state, tree);

    // From an empty tree the count must equal the number of parameters, which shows that none is
    // missing and nothing else was added.
    EXPECT_EQ (tree.getNumChildren(), host.getParameters().size());

    for (auto* base : host.getParameters())
    {
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*base);
        const auto entry = tree.getChildWithProperty ("id", parameter.getParameterID());
        ASSERT_TRUE (entry.isValid()) << parameter.getParameterID();
        EXPECT_TRUE (entry.hasType ("PARAM"));
        // Entries store plain values while the parameter gives its default as a proportion of 0 to
        // 1, so the default is converted before comparing.
        EXPECT_FLOAT_EQ ((float) (double) entry["value"], parameter.convertFrom0to1 (parameter.getDefaultValue()))
            << parameter.getParameterID();
    }
}

TEST_F (StateTreeRepair, DropsWhatNamesNoParameterAndKeepsForeignChildren)
{
    // An entry that names a real parameter but holds no value is dropped like an unknown one; the
    // fill-in of missing parameters then brings eq1k back at 0.
    juce::ValueTree withoutValue ("PARAM");
    withoutValue.setProperty ("id", "eq1k", nullptr);
    juce::ValueTree foreign ("Notes");
    foreign.setProperty ("text", "keep me", nullptr);
    // Puts an internal child one level down, to show that the clean-up looks inside foreign
    // children while keeping the children themselves.
    juce::ValueTree nested ("Group");
    nested.appendChild (juce::ValueTree ("orvGRAVLOKPresetDocument"), nullptr);

    auto tree = stateWith ({ foreign, paramEntry ("noSuchParameter", 1.0), withoutValue, nested,
                             juce::ValueTree ("orvGRAVLOKUserIRState"), juce::ValueTree ("orvVUMUserIRState"),
                             juce::ValueTree ("orvGRAVLOKPresetDocument") });
    // Of these four properties only presetSchemaVersion survives the repair; the other three are
    // removed from the root.
    tree.setProperty ("uiLastTab", 2, nullptr);
    tree.setProperty ("uiShortcutsEnabled", 0, nullptr);
    tree.setProperty ("tunerFastModeSession", 1, nullptr);
    tree.setProperty ("presetSchemaVersion", 2, nullptr);
    repairParameterTree (host.state, tree);

    EXPECT_EQ (countWithId (tree, "noSuchParameter"), 0);
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "eq1k")["value"], 0.0) << "re-added at its default";
    EXPECT_EQ (tree.getNumProperties(), 1);
    EXPECT_TRUE (tree.hasProperty ("presetSchemaVersion"));

    // Children without an id stay, after the sorted entries, in their order.
    const auto count = tree.getNumChildren();
    // The two extra children are Notes and Group. The three internal ones at the top level are
    // gone, and so are the unknown entry and the one without a value.
    ASSERT_EQ (count, host.getParameters().size() + 2);
    EXPECT_TRUE (tree.getChild (count - 2).hasType ("Notes"));
    EXPECT_EQ (tree.getChild (count - 2)["text"].toString(), juce::String ("keep me"));
    EXPECT_TRUE (tree.getChild (count - 1).hasType ("Group"));
    EXPECT_EQ (tree.getChild (count - 1).getNumChildren(), 0) << "internal children go at any depth";
}

TEST_F (StateTreeRepair, SortsEntriesInNaturalOrderIgnoringCase)
{
    auto tree = stateWith ({});
    repairParameterTree (host.state, tree);
    const auto ids = idsOf (tree);

    EXPECT_EQ (ids[0], juce::String ("amp7170Bass"));
    EXPECT_EQ (ids[ids.size() - 1], juce::String ("unmudThresh"));

    // Strictly less, so two ids that differ only in case would fail here as well as a wrong order.
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_LT (ids[i - 1].compareNatural (ids[i], false), 0) << ids[i - 1] << " before " << ids[i];

    juce::StringArray bands;

    for (const auto& id : ids)
        if (id.startsWith ("eq"))
            bands.add (id);

    // Digits compare as whole numbers, so 8 comes before 60 and 60 before 125. A plain text sort
    // would put eq125 ahead of eq1k.
    EXPECT_EQ (bands, juce::StringArray ({ "eq1k", "eq2k", "eq4k", "eq8k", "eq60", "eq125", "eq250", "eq500" }));
}

TEST (StateTreeSort, IsStableAndPutsChildrenWithoutIdLast)
{
    // The two without an id start out first and fourth and must end up last, still A before B.
    // Eq2, eq10, eq2 with the values 1, 2, 3 become Eq2, eq2, eq10 with 1, 3, 2.
    juce::ValueTree first ("A"), second ("B");
    auto tree = stateWith ({ first, paramEntry ("Eq2", 1), paramEntry ("eq10", 2), second, paramEntry ("eq2", 3) });
    sortParameterChildren (tree);

    ASSERT_EQ (tree.getNumChildren(), 5);
    EXPECT_EQ (tree.getChild (0)["value"].toString(), juce::String ("1"));
    EXPECT_EQ (tree.getChild (1)["value"].toString(), juce::String ("3")) << "equal ignoring case: order kept";
    EXPECT_EQ (tree.getChild (2)["id"].toString(), juce::String ("eq10"));
    EXPECT_TRUE (tree.getChild (3).hasType ("A"));
    EXPECT_TRUE (tree.getChild (4).hasType ("B"));
}

TEST_F (StateTreeRepair, ResetsACabinetToTheFirstFactoryResponse)
{
    auto tree = stateWith ({ paramEntry ("cab1Index", 5.0), paramEntry ("cab2Index", 7.0) });
    // Only the named cabinet changes: cab2Index goes from 7 to 1 while cab1Index keeps its 5.
    resetCabIndexToFirstFactory (host.state, tree, "cab2Index");
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "cab2Index")["value"], 1.0);
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "cab1Index")["value"], 5.0);

    // Unlike the repair, the reset never adds an entry: an empty tree stays empty, and an id that
    // is no parameter is passed over.
    auto empty = stateWith ({});
    resetCabIndexToFirstFactory (host.state, empty, "cab1Index");
    resetCabIndexToFirstFactory (host.state, tree, "noSuchParameter");
    EXPECT_EQ (empty.getNumChildren(), 0);
}

//==============================================================================
TEST (StateTreeCanonicalText, RefusesWhatIsNotADocumentOfTheType)
{
    // Each refusal gives an empty text: for nothing, for blanks, for another root type and for XML
    // that breaks off.
    EXPECT_EQ (canonicalPresetDocumentText ("", "GravlokParameters"), juce::String());
    EXPECT_EQ (canonicalPresetDocumentText ("   ", "GravlokParameters"), juce::String());
    EXPECT_EQ (canonicalPresetDocumentText ("<Foo/>", "GravlokParameters"), juce::String());
    EXPECT_EQ (canonicalPresetDocumentText ("<GravlokParameters", "GravlokParameters"), juce::String());
}

TEST (StateTreeCanonicalText, KeepsOneUserIRChildLastAndNothingElseInternal)
{
    // Six children go in: three user IR elements, one of them with the legacy name, two parameters
    // and an embedded preset document. Three come out, with the user IR element moved behind both
    // parameters although eq2k followed it here. Internal elements also sit inside a parameter and
    // inside the last user IR element, to show that the removal reaches below the top level.
    const juce::String text =
        "  <GravlokParameters uiLastTab=\"2\" tunerFastModeSession=\"1\" uiShortcutsEnabled=\"0\" productVersion=\"x\">"
        "<orvVUMUserIRState cab1UseUser=\"1\"/>"
        "<orvGRAVLOKUserIRState cab1UseUser=\"0\"><ir path=\"/a.wav\"/></orvGRAVLOKUserIRState>"
        "<PARAM id=\"eq1k\" value=\"2\"><cleanSnapshot/></PARAM>"
        "<orvGRAVLOKUserIRState cab1UseUser=\"1\"><ir path=\"/b.wav\"/><orvGRAVLOKPresetDocument/></orvGRAVLOKUserIRState>"
        "<orvGRAVLOKPresetDocument><cleanSnapshot>x</cleanSnapshot></orvGRAVLOKPresetDocument>"
        "<PARAM id=\"eq2k\" value=\"3\"/>"
        "</GravlokParameters>  ";

    const auto canonical = canonicalPresetDocumentText (text, "GravlokParameters");
    // The header and its line endings are part of the result, and the blanks around the input are
    // gone.
    EXPECT_TRUE (canonical.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<GravlokParameters"));

    const auto root = juce::parseXML (canonical);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumAttributes(), 1);
    EXPECT_EQ (root->getStringAttribute ("productVersion"), juce::String ("x"));
    ASSERT_EQ (root->getNumChildElements(), 3);
    EXPECT_EQ (root->getChildElement (0)->getNumChildElements(), 0);
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("id"), juce::String ("eq2k"));

    const auto* userIR = root->getChildElement (2);
    ASSERT_TRUE (userIR->hasTagName ("orvGRAVLOKUserIRState"));
    EXPECT_EQ (userIR->getStringAttribute ("cab1UseUser"), juce::String ("1")) << "the last one wins";
    ASSERT_EQ (userIR->getNumChildElements(), 1);
    EXPECT_EQ (userIR->getChildElement (0)->getStringAttribute ("path"), juce::String ("/b.wav"));

    // Running the result through again must change nothing, or a document would differ from its
    // own canonical text.
    EXPECT_EQ (canonicalPresetDocumentText (canonical, "GravlokParameters"), canonical) << "a fixed point";
}

TEST (StateTreeCanonicalText, RenamesTheLegacyUserIRChild)
{
    // The legacy element comes first here and must come out second, under the current name and
    // with its attribute kept.
    const auto canonical = canonicalPresetDocumentText (
        "<GravlokParameters><orvVUMUserIRState cab2UseUser=\"1\"/><PARAM id=\"eq1k\" value=\"1\"/></GravlokParameters>",
        "GravlokParameters");
    const auto root = juce::parseXML (canonical);
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_TRUE (root->getChildElement (1)->hasTagName ("orvGRAVLOKUserIRState"));
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("cab2UseUser"), juce::String ("1"));
}

//==============================================================================
TEST (StateTreeLenientReaders, BooleansLookAtTheFirstCharacter)
{
    // Leading blanks are skipped, then 1, t or y in either case means true. So "10" counts as true
    // by its first digit, while "2" and "on" are false.
    for (const auto* text : { "1", "true", "T", "  yes", "Y", "10" })
        EXPECT_TRUE (readLenientBool (text)) << text;

    for (const auto* text : { "0", "false", "", "   ", "no", "2", "-1", "on" })
        EXPECT_FALSE (readLenientBool (text)) << text;
}

TEST (StateTreeLenientReaders, IntegersStopAtTheFirstNonDigit)
{
    // Blanks may come before the sign but not after it, so "- 4" has no digits to read and gives
    // 0. Numbers too large for an int stop at its limits and do not wrap around.
    const std::pair<const char*, int> cases[] { { " 42", 42 }, { "-7x", -7 }, { "+3", 3 }, { "abc", 0 }, { "", 0 },
                                                { "1.9", 1 }, { "- 4", 0 }, { "99999999999", INT_MAX },
                                                { "-99999999999", INT_MIN } };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (readDecimalInt (text), expected) << text;
}

//==============================================================================
TEST (StateTreeXmlReaders, ReadTheHostStateForm)
{
    juce::XmlElement root ("GravlokParameters");
    // Letters outside ASCII take two bytes each in UTF-8, so a reader that mixed up bytes and
    // characters would show here.
    root.setAttribute ("a", juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);

    const auto xml = readXmlFromStateBlob (blob.getData(), blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
    EXPECT_NE (readXmlFromBytes (blob.getData(), blob.getSize()), nullptr);

    auto* bytes = static_cast<char*> (blob.getData());
    // The header still states the full length, which half the bytes can't satisfy.
    EXPECT_EQ (readXmlFromStateBlob (blob.getData(), blob.getSize() / 2), nullptr) << "truncated";
    EXPECT_EQ (readXmlFromStateBlob (nullptr, blob.getSize()), nullptr);
    // Eight bytes are the header alone, with no text behind it.
    EXPECT_EQ (readXmlFromStateBlob (blob.getData(), 8), nullptr);

    // The damage goes into a copy, since the next check needs the blob's text whole. Index 30 is
    // byte 22 of the text, after the 8 header bytes, and 0xff never occurs in valid UTF-8.
    auto badText = blob;
    static_cast<char*> (badText.getData())[30] = (char) 0xff;
    EXPECT_EQ (readXmlFromStateBlob (badText.getData(), badText.getSize()), nullptr) << "not UTF-8";

    // From here on the blob itself is changed, so the checks that need it whole must stay above.
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;
    EXPECT_EQ (readXmlFromStateBlob (blob.getData(), blob.getSize()), nullptr) << "zero length";

    bytes[0] = 'X';
    EXPECT_EQ (readXmlFromStateBlob (blob.getData(), blob.getSize()), nullptr) << "no magic";
}

TEST (StateTreeXmlReaders, TreesKeepAttributesAndElementsButNoText)
{
    const auto xml = juce::parseXML ("<GravlokParameters b=\"2\" a=\"1\">text<PARAM id=\"eq1k\"><x/>more</PARAM>"
                                     "<cleanSnapshot>&lt;doc/&gt;</cleanSnapshot></GravlokParameters>");
    ASSERT_NE (xml, nullptr);
    const auto tree = valueTreeFromXml (*xml);

    EXPECT_TRUE (tree.hasType ("GravlokParameters"));
    // Attributes keep the order of the document, b before a, and are not sorted.
    EXPECT_EQ (tree.getPropertyName (0).toString(), juce::String ("b"));
    EXPECT_EQ (tree["a"].toString(), juce::String ("1"));
    ASSERT_EQ (tree.getNumChildren(), 2);
    // Only the x element remains of the parameter's content; cleanSnapshot held nothing but text
    // and so ends up without children.
    EXPECT_EQ (tree.getChild (0).getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (1).getNumChildren(), 0);
}

TEST (StateTreeXmlReaders, ReadTextWithOrWithoutAByteOrderMark)
{
    const std::string text = "\xef\xbb\xbf<GravlokParameters/>";
    EXPECT_NE (readXmlFromBytes (text.data(), text.size()), nullptr);
    // Skips the three bytes of the mark, so both calls read the same document.
    EXPECT_NE (readXmlFromBytes (text.data() + 3, text.size() - 3), nullptr);
    EXPECT_EQ (readXmlFromBytes (text.data(), 0), nullptr);
    EXPECT_EQ (readXmlFromBytes ("not xml", 7), nullptr);
}

TEST (StateTreeXmlReaders, RefuseNestingNoDocumentOfOursHas)
{
    // Each of the ten start tags has "/>" inside a quoted value. A depth count that took it for
    // the end of the tag would go wrong.
    const auto shallow = juce::String::repeatedString ("<a x=\"/>\">", 10) + juce::String::repeatedString ("</a>", 10);
    const auto deep = juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000);

    EXPECT_NE (parseXmlText (shallow), nullptr);
    EXPECT_EQ (parseXmlText (deep), nullptr);
    // This is only two levels deep: the tags in the comment are no elements, and each <b/> closes
    // itself.
    EXPECT_NE (parseXmlText ("<a><!-- <b><b><b> --><?pi x?><b/><b/></a>"), nullptr);
}
} // namespace
