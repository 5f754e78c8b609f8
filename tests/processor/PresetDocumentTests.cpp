/*
 * Checks the preset document code in both directions: formatting single parameter values as text,
 * writing a state tree as XML, and parsing such text or a host state blob back into a tree. Most
 * tests copy the host's parameter state, change a few values, write it and inspect either the XML
 * or the tree parsed from it. Writing must be stable, so a parsed document has to give the same
 * text when written again. The last suite applies that rule to every embedded .orv resource, which
 * ties the shipped files to the exact output of the writer.
 */
#include "engine/FactoryCabs.h"
#include "processor/LayoutTestHost.h"
#include "processor/PresetDocument.h"
#include "processor/StateTree.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
// The writer ends its lines with CR LF while the shipped files hold LF only, so the rewritten text
// goes through this before the two are compared.
juce::String withoutCarriageReturns (const juce::String& text)
{
    return text.removeCharacters ("\r");
}

// The byte count excludes the terminating null, so the parser sees exactly the characters of the
// text. For an empty string it gets a size of 0.
bool parseText (const juce::AudioProcessorValueTreeState& state, const juce::String& text, juce::ValueTree& out)
{
    return parsePresetDocument (state, text.toRawUTF8(), text.getNumBytesAsUTF8(), out);
}

class PresetDocument : public ::testing::Test
{
protected:
    // copyState returns a deep copy, so edits made by a test never reach the tree inside the host.
    juce::ValueTree defaultState() { return host.state.copyState(); }

    // A ValueTree is a handle to shared data, so this changes the caller's tree even though it is
    // passed by value. The return value only allows nesting inside another call. The id must exist
    // in the tree, because an invalid child has nowhere to store the value.
    juce::ValueTree setValue (juce::ValueTree tree, const juce::String& id, const juce::var& value)
    {
        tree.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
        return tree;
    }

    // Gives null when the text is not well-formed XML, which is why callers assert on the result
    // before they use it.
    std::unique_ptr<juce::XmlElement> written (const juce::ValueTree& tree)
    {
        return juce::parseXML (createPresetDocument (host.state, tree));
    }

    testsupport::LayoutTestHost host;
};

//==============================================================================
struct ValueTextCase
{
    // An interval of 0 means a continuous range without steps, where the expected text is rounded
    // to at most four decimals.
    float start, end, interval;
    double value;
    const char* expected;
};

class PresetDocumentValueText : public ::testing::TestWithParam<ValueTextCase> {};

TEST_P (PresetDocumentValueText, PrintsAsManyDecimalsAsTheStepNeeds)
{
    const auto& c = GetParam();
    // The parameter only supplies the range and stays at its start value. The value to print goes
    // to the formatter separately, so it can lie off the step grid or outside the range.
    juce::AudioParameterFloat parameter ({ "p", 0 }, "p", { c.start, c.end, c.interval }, c.start);
    EXPECT_EQ (formatParameterValueText (parameter, c.value), juce::String (c.expected));
}

// The value is limited to the range and rounded to the step, then printed without trailing zeros.
// With a step of 0.001, 1.23456 becomes 1.235, and 45 in a range of 0 to 10 becomes 10. With a
// step of 0.1, -0.04 rounds to zero and must print as "0", not "-0".
INSTANTIATE_TEST_SUITE_P (Ranges, PresetDocumentValueText, ::testing::Values (
    ValueTextCase { -12.0f, 12.0f, 0.01f, -6.5, "-6.5" },
    ValueTextCase { -12.0f, 12.0f, 0.01f, 0.0, "0" },
    ValueTextCase { -12.0f, 12.0f, 0.1f, -0.04, "0" },
    ValueTextCase { 0.0f, 10.0f, 0.0f, 5.0, "5" },
    ValueTextCase { 0.0f, 10.0f, 0.0f, 3.14159, "3.1416" },
    ValueTextCase { 0.0f, 10.0f, 0.0f, 45.0, "10" },
    ValueTextCase { 20.0f, 2000.0f, 1.0f, 250.0, "250" },
    ValueTextCase { 20.0f, 2000.0f, 1.0f, 250.4, "250" },
    ValueTextCase { 0.0f, 2.0f, 0.001f, 1.23456, "1.235" },
    ValueTextCase { -12.0f, 12.0f, 0.1f, 3.14159, "3.1" }));

TEST (PresetDocumentValueTextKinds, BooleansChoicesAndNonFiniteValues)
{
    // Booleans and choices print as plain numbers, never as their names. Four choices have the
    // indices 0 to 3, so 9 is limited to 3. NaN has no nearest value in the range and falls back
    // to the default 2.5, while 1.0e300, too large for a float, must still end at the upper limit
    // 10.
    juce::AudioParameterBool toggle ({ "b", 0 }, "b", true);
    juce::AudioParameterChoice choice ({ "c", 0 }, "c", { "a", "b", "c", "d" }, 1);
    juce::AudioParameterFloat level ({ "f", 0 }, "f", { 0.0f, 10.0f, 0.01f }, 2.5f);

    EXPECT_EQ (formatParameterValueText (toggle, 0.0), juce::String ("0"));
    EXPECT_EQ (formatParameterValueText (toggle, 1.0), juce::String ("1"));
    EXPECT_EQ (formatParameterValueText (choice, 3.0), juce::String ("3"));
    EXPECT_EQ (formatParameterValueText (choice, 9.0), juce::String ("3"));
    EXPECT_EQ (formatParameterValueText (level, std::nan ("")), juce::String ("2.5")) << "the default";
    EXPECT_EQ (formatParameterValueText (level, 1.0e300), juce::String ("10"));
}

//==============================================================================
TEST_F (PresetDocument, WritesEveryParameterSortedAndTheDefaultUserIRChildLast)
{
    const auto text = createPresetDocument (host.state, defaultState());
    // The XML declaration is followed by an empty line, and both line ends are CR LF. This is
    // compared as text because the XML parser would hide such differences.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<GravlokParameters "));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumAttributes(), 2);
    EXPECT_EQ (root->getAttributeName (0), juce::String ("presetSchemaVersion"));
    EXPECT_EQ (root->getAttributeValue (0), juce::String ("2"));
    EXPECT_EQ (root->getAttributeName (1), juce::String ("productVersion"));
    EXPECT_EQ (root->getAttributeValue (1), juce::String ("1.3.23"));

    // 102 parameters at the indices 0 to 101, sorted by id, and then the user response child at
    // 102. Adding or removing a parameter changes this count and the fixed indices below.
    ASSERT_EQ (root->getNumChildElements(), 103);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("id"), juce::String ("amp7170Bass"));
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("id"), juce::String ("amp7170Bloom"));
    EXPECT_EQ (root->getChildElement (2)->getStringAttribute ("id"), juce::String ("amp7170Bright"));
    EXPECT_EQ (root->getChildElement (100)->getStringAttribute ("id"), juce::String ("unmudOn"));
    EXPECT_EQ (root->getChildElement (101)->getStringAttribute ("id"), juce::String ("unmudThresh"));

    const auto* userIR = root->getChildElement (102);
    ASSERT_TRUE (userIR->hasTagName ("orvGRAVLOKUserIRState"));
    // The pairs are compared by position, so the order of the attributes is part of the format. A
    // different order would also break the comparison with the shipped files.
    const char* const expected[][2] { { "schemaVersion", "1" },  { "cab1UseUser", "0" },   { "cab2UseUser", "0" },
                                      { "cab1UserIndex", "0" }, { "cab2UserIndex", "0" }, { "cab1UserPath", "" },
                                      { "cab2UserPath", "" } };
    ASSERT_EQ (userIR->getNumAttributes(), 7);

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (userIR->getAttributeName (i), juce::String (expected[i][0]));
        EXPECT_EQ (userIR->getAttributeValue (i), juce::String (expected[i][1]));
    }
}

// The const reference the writer takes does not protect the shared data behind the tree. The
// rounded text 3.1 and the version attributes must therefore appear only in the output, while the
// tree keeps 3.14159.
TEST_F (PresetDocument, WritesValueTextsAndLeavesTheCallersTreeAlone)
{
    auto tree = setValue (defaultState(), "eq1k", 3.14159);
    const auto root = written (tree);
    ASSERT_NE (root, nullptr);

    EXPECT_EQ (root->getChildByAttribute ("id", "eq1k")->getStringAttribute ("value"), juce::String ("3.1"));
    EXPECT_DOUBLE_EQ ((double) tree.getChildWithProperty ("id", "eq1k")["value"], 3.14159);
    EXPECT_FALSE (tree.hasProperty ("presetSchemaVersion"));
}

// The parameter's display text differs from its plain value: -40 is shown as "-60.0 dB". The
// document must hold the plain value, otherwise loading a preset would shift the threshold.
TEST_F (PresetDocument, StoresTheGateValueWhileItsTextShowsTheOpeningLevel)
{
    const auto root = written (setValue (defaultState(), "gateThreshold", -40.0));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByAttribute ("id", "gateThreshold")->getStringAttribute ("value"), juce::String ("-40"));

    juce::ValueTree parsed;
    ASSERT_TRUE (parseText (host.state, root->toString(), parsed));
    const auto stored = (float) parsed.getChildWithProperty ("id", "gateThreshold")["value"];
    EXPECT_FLOAT_EQ (stored, -40.0f);

    // getText expects a normalised value, so the stored one is converted first. The 0 sets no
    // maximum length.
    auto* gate = host.state.getParameter ("gateThreshold");
    EXPECT_EQ (gate->getText (gate->convertTo0to1 (stored), 0), juce::String ("-60.0 dB"));
}

TEST_F (PresetDocument, LeavesOutSessionPropertiesAndStoredPresetState)
{
    // Two properties on the root and one extra child stand for state that belongs to a session,
    // not to a preset. An invalid tree gives an empty string instead of an empty document.
    auto tree = defaultState();
    tree.setProperty ("uiLastTab", 2, nullptr);
    tree.setProperty ("uiShortcutsEnabled", 1, nullptr);
    tree.appendChild (juce::ValueTree ("orvGRAVLOKPresetDocument"), nullptr);

    const auto root = written (tree);
    ASSERT_NE (root, nullptr);
    EXPECT_FALSE (root->hasAttribute ("uiLastTab"));
    EXPECT_FALSE (root->hasAttribute ("uiShortcutsEnabled"));
    EXPECT_EQ (root->getChildByName ("orvGRAVLOKPresetDocument"), nullptr);
    EXPECT_EQ (createPresetDocument (host.state, juce::ValueTree()), juce::String());
}

TEST_F (PresetDocument, KeepsTheUserImpulseResponseList)
{
    // A preset saved with a user response must bring its files back when it is loaded.
    auto userIR = makeDefaultUserIRState();
    userIR.setProperty ("cab1UseUser", true, nullptr);
    userIR.setProperty ("cab1UserIndex", 2, nullptr);
    userIR.setProperty ("cab1UserPath", "/irs/b.wav", nullptr);

    for (const auto* path : { "/irs/a.wav", "/irs/b.wav" })
    {
        juce::ValueTree entry ("ir");
        entry.setProperty ("path", path, nullptr);
        // Only the path of an entry may be written. The attribute count of 1 further down proves
        // that this property was dropped.
        entry.setProperty ("stray", 1, nullptr);
        userIR.appendChild (entry, nullptr);
    }

    auto tree = defaultState();
    tree.appendChild (userIR, nullptr);
    const auto text = createPresetDocument (host.state, tree);
    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);

    // This local variable hides the fixture's method of the same name for the rest of the test.
    const auto* written = root->getChildByName ("orvGRAVLOKUserIRState");
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getStringAttribute ("cab1UserPath"), juce::String ("/irs/b.wav"));
    ASSERT_EQ (written->getNumChildElements(), 2);
    EXPECT_EQ (written->getChildElement (0)->getStringAttribute ("path"), juce::String ("/irs/a.wav"));
    EXPECT_EQ (written->getChildElement (1)->getNumAttributes(), 1);

    juce::ValueTree parsed;
    ASSERT_TRUE (parseText (host.state, text, parsed));
    EXPECT_EQ (parsed.getChildWithName ("orvGRAVLOKUserIRState").getNumChildren(), 2);
    EXPECT_EQ (createPresetDocument (host.state, parsed), text);
}

//==============================================================================
TEST_F (PresetDocument, ParsesTextAndTheHostStateFormAlike)
{
    const auto text = createPresetDocument (host.state, setValue (defaultState(), "cabBlend", 0.75));
    const auto xml = juce::parseXML (text);
    juce::MemoryBlock blob;
    // copyXmlToBinary puts a short binary header in front of the XML, so the parser has to
    // recognise both forms. isEquivalentTo then compares the two trees with all their properties
    // and children.
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    juce::ValueTree fromText, fromBlob;
    ASSERT_TRUE (parseText (host.state, text, fromText));
    ASSERT_TRUE (parsePresetDocument (host.state, blob.getData(), blob.getSize(), fromBlob));
    EXPECT_TRUE (fromText.isEquivalentTo (fromBlob));
    EXPECT_DOUBLE_EQ ((double) fromText.getChildWithProperty ("id", "cabBlend")["value"], 0.75);
}

TEST_F (PresetDocument, RefusesWhatIsNotADocumentAndLeavesTheOutputInvalid)
{
    const juce::String notOurs = "<Foo><PARAM id=\"eq1k\" value=\"1\"/></Foo>";

    for (const auto& text : { juce::String(), juce::String ("not xml"), notOurs })
    {
        // The output starts as a valid tree, so a parser that returned false but left it untouched
        // would fail here. Callers can rely on an invalid tree after a refusal.
        juce::ValueTree out ("Previous");
        EXPECT_FALSE (parseText (host.state, text, out)) << text;
        EXPECT_FALSE (out.isValid());
    }

    juce::ValueTree out ("Previous");
    // A null pointer must be refused even when the size claims that there is data.
    EXPECT_FALSE (parsePresetDocument (host.state, nullptr, 10, out));
    EXPECT_FALSE (out.isValid());
    // The same bytes are tested against two root names, which shows that the decision depends on
    // the tag passed in and not on a fixed one.
    EXPECT_FALSE (isPresetDocumentData (notOurs.toRawUTF8(), notOurs.getNumBytesAsUTF8(), "GravlokParameters"));
    EXPECT_TRUE (isPresetDocumentData (notOurs.toRawUTF8(), notOurs.getNumBytesAsUTF8(), "Foo"));
}

TEST_F (PresetDocument, ParsingFillsWhatAnOlderDocumentLacks)
{
    juce::ValueTree parsed;
    // The document has one parameter, no version attributes and a user response child under
    // another tag name. Parsing must add the other parameters with their defaults, rename that
    // child, keep its two attributes and fill in schemaVersion.
    ASSERT_TRUE (parseText (host.state, "<GravlokParameters><PARAM id=\"eq1k\" value=\"2\"/>"
                                        "<orvVUMUserIRState cab2UseUser=\"1\" cab2UserIndex=\"3\"/></GravlokParameters>",
                            parsed));

    EXPECT_EQ (parsed.getNumChildren(), host.getParameters().size() + 1);
    EXPECT_DOUBLE_EQ ((double) parsed.getChildWithProperty ("id", "cabBlend")["value"], 0.0);
    EXPECT_DOUBLE_EQ ((double) parsed.getChildWithProperty ("id", "eq1k")["value"], 2.0);

    // The child is fetched by position because it has to come after all the parameters.
    const auto userIR = parsed.getChild (parsed.getNumChildren() - 1);
    ASSERT_TRUE (userIR.hasType ("orvGRAVLOKUserIRState"));
    EXPECT_EQ (userIR["cab2UseUser"].toString(), juce::String ("1"));
    EXPECT_EQ (userIR["cab2UserIndex"].toString(), juce::String ("3"));
    EXPECT_EQ ((int) userIR["schemaVersion"], 1);
    EXPECT_EQ (parsed.getChildWithName ("orvVUMUserIRState").isValid(), false);
}

TEST_F (PresetDocument, WritingParsingAndWritingAgainGivesTheSameText)
{
    // Rounding may happen in the first write only. Its text must parse to values that print the
    // same again, or presets would drift with each save.
    auto tree = setValue (defaultState(), "delayRackTime", 333.3);
    tree = setValue (tree, "chorusRackRate", 1.234567);
    const auto first = createPresetDocument (host.state, tree);

    juce::ValueTree parsed;
    ASSERT_TRUE (parseText (host.state, first, parsed));
    EXPECT_EQ (createPresetDocument (host.state, parsed), first);
}

//==============================================================================
std::vector<std::string> shippedPresetResources()
{
    std::vector<std::string> names;

    // Runs while the tests are being registered, before a fixture exists, so it may depend only on
    // the embedded data.
    for (const auto& resource : findEmbeddedResources (".orv"))
        names.push_back (resource.resourceName.toStdString());

    return names;
}

class ShippedPresetDocument : public ::testing::TestWithParam<std::string>
{
protected:
    testsupport::LayoutTestHost host;
};

TEST_P (ShippedPresetDocument, IsExactlyWhatTheWriterWrites)
{
    const auto* name = GetParam().c_str();
    const juce::String fileName (BinaryData::getNamedResourceOriginalFilename (name));
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    const auto bytes = juce::String::fromUTF8 (data, size);
    SCOPED_TRACE (fileName);

    ASSERT_TRUE (isPresetDocumentData (data, (size_t) size, "GravlokParameters"));

    juce::ValueTree parsed;
    ASSERT_TRUE (parsePresetDocument (host.state, data, (size_t) size, parsed));

    const auto rewritten = createPresetDocument (host.state, parsed);
    // Any change to number formatting, ordering or attributes in the writer fails here until the
    // shipped files match it again.
    EXPECT_EQ (withoutCarriageReturns (rewritten), bytes) << "the shipped file is the writer's output with LF line ends";

    juce::ValueTree again;
    // The second pass reads the text with CR LF line ends, whereas the first read the LF form, so
    // both must parse alike.
    ASSERT_TRUE (parseText (host.state, rewritten, again));
    EXPECT_EQ (createPresetDocument (host.state, again), rewritten);
}

TEST (ShippedPresetDocuments, AreThirtyFive)
{
    // Without this count, a resource search that finds too few files would just run fewer cases of
    // the suite above.
    EXPECT_EQ (shippedPresetResources().size(), 35u);
}

// Test names may contain only letters, digits and underscores and must be unique. The resource
// names are C++ identifiers, so they can serve directly.
INSTANTIATE_TEST_SUITE_P (Resources, ShippedPresetDocument, ::testing::ValuesIn (shippedPresetResources()),
                          [] (const auto& info) { return info.param; });
} // namespace
