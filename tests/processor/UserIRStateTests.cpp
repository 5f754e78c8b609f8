/*
 * Checks how the choice of user IR files is written into a document, read back and matched with
 * the files now loaded. The indices count from 1 and 0 stands for no user file, both in the stored
 * element and in the results of the lookups. A round trip runs from writeUserIRStateElement to
 * readUserIRState; resolveStoredUserIR then turns a stored path and index into a place in the
 * loaded list. The last tests cover the plain text form of the same choice.
 */
#include "processor/UserIRState.h"

#include <gtest/gtest.h>

namespace
{
const juce::StringArray twoFiles { "/irs/a.wav", "/irs/b.wav" };

// Lists the names in the order they are stored, so a comparison checks the order as well as the
// set.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    return names;
}

TEST (UserIRStateElement, WritesTheChoiceAndTheListInOrder)
{
    juce::XmlElement root ("GravlokParameters");
    root.createNewChildElement ("orvGRAVLOKUserIRState");
    root.createNewChildElement ("PARAM");
    // Both cabinets get index 2, but cabinet 1 is off. It is therefore written as index 0 with an
    // empty path, while cabinet 2 gets the second file.
    writeUserIRStateElement (root, "orvGRAVLOKUserIRState", twoFiles, false, 2, true, 2);

    ASSERT_EQ (root.getNumChildElements(), 2) << "the old element is replaced";
    // The old element stood before PARAM; the new one is added at the end, so it is now child 1.
    const auto* element = root.getChildElement (1);
    ASSERT_TRUE (element->hasTagName ("orvGRAVLOKUserIRState"));
    EXPECT_EQ (attributeNames (*element), juce::StringArray ({ "schemaVersion", "cab1UseUser", "cab2UseUser", "cab1UserIndex",
                                                               "cab2UserIndex", "cab1UserPath", "cab2UserPath" }));
    EXPECT_EQ (element->getStringAttribute ("schemaVersion"), juce::String ("1"));
    EXPECT_EQ (element->getStringAttribute ("cab1UseUser"), juce::String ("0"));
    EXPECT_EQ (element->getStringAttribute ("cab2UseUser"), juce::String ("1"));
    EXPECT_EQ (element->getStringAttribute ("cab1UserIndex"), juce::String ("0"));
    EXPECT_EQ (element->getStringAttribute ("cab2UserIndex"), juce::String ("2"));
    EXPECT_EQ (element->getStringAttribute ("cab1UserPath"), juce::String());
    EXPECT_EQ (element->getStringAttribute ("cab2UserPath"), juce::String ("/irs/b.wav"));

    ASSERT_EQ (element->getNumChildElements(), 2);
    EXPECT_EQ (element->getChildElement (0)->getStringAttribute ("path"), juce::String ("/irs/a.wav"));
    EXPECT_EQ (attributeNames (*element->getChildElement (1)), juce::StringArray ("path"));
}

TEST (UserIRStateElement, AUserCabinetWithoutAUsableIndex)
{
    juce::XmlElement root ("GravlokParameters");
    // A cabinet that is on with index 0 falls back to the first file. Index 9 is kept as it is
    // although there are only two files, and just its path stays empty.
    writeUserIRStateElement (root, "orvGRAVLOKUserIRState", twoFiles, true, 0, true, 9);
    const auto* element = root.getChildElement (0);

    EXPECT_EQ (element->getStringAttribute ("cab1UserIndex"), juce::String ("1"));
    EXPECT_EQ (element->getStringAttribute ("cab1UserPath"), juce::String ("/irs/a.wav"));
    EXPECT_EQ (element->getStringAttribute ("cab2UserIndex"), juce::String ("9"));
    EXPECT_EQ (element->getStringAttribute ("cab2UserPath"), juce::String()) << "past the end of the list";
}

TEST (UserIRStateElement, ReadsBackWhatWasWritten)
{
    juce::XmlElement root ("GravlokParameters");
    // Cabinet 2 is off, so it must come back with index 0 and no path.
    writeUserIRStateElement (root, "orvGRAVLOKUserIRState", twoFiles, true, 2, false, 0);
    const auto state = readUserIRState (root);

    EXPECT_TRUE (state.found);
    EXPECT_EQ (state.paths, twoFiles);
    EXPECT_TRUE (state.cab1UseUser);
    EXPECT_FALSE (state.cab2UseUser);
    EXPECT_EQ (state.cab1UserIndex, 2);
    EXPECT_EQ (state.cab2UserIndex, 0);
    EXPECT_EQ (state.cab1UserPath, juce::String ("/irs/b.wav"));
    EXPECT_EQ (state.cab2UserPath, juce::String());
}

TEST (UserIRStateElement, ReadsTheFirstAcceptedChildLeniently)
{
    // Both elements are accepted, and the first in the document counts, even under the legacy
    // name; canonicalPresetDocumentText keeps the last instead. Of the four children only the
    // first gives a path, trimmed: the others have a blank path, another tag or no path. The index
    // " 3rd" reads as 3, though the list holds one file.
    const auto root = juce::parseXML ("<GravlokParameters>"
                                      "<orvVUMUserIRState cab1UseUser=\" yes\" cab1UserIndex=\" 3rd\" cab2UseUser=\"no\">"
                                      "<ir path=\"  /x.wav \"/><ir path=\"  \"/><other path=\"/y.wav\"/><ir/></orvVUMUserIRState>"
                                      "<orvGRAVLOKUserIRState cab1UseUser=\"0\"/></GravlokParameters>");
    ASSERT_NE (root, nullptr);
    const auto state = readUserIRState (*root);

    EXPECT_TRUE (state.found);
    EXPECT_TRUE (state.cab1UseUser);
    EXPECT_EQ (state.cab1UserIndex, 3);
    EXPECT_FALSE (state.cab2UseUser);
    EXPECT_EQ (state.paths, juce::StringArray ("/x.wav"));

    // With a list of accepted names that matches neither element, nothing is found.
    EXPECT_FALSE (readUserIRState (*root, { "orvSomethingElse" }).found);
}

//==============================================================================
TEST (UserIRStateResolution, FindsTheAbsolutePathOnly)
{
    const juce::StringArray loaded { "/irs/a.wav", "/irs/c.wav" };

    // The result is the place counted from 1, so the second file gives 2, and 0 means that no
    // loaded file matches.
    EXPECT_EQ (indexOfLoadedPath (loaded, "/irs/c.wav"), 2);
    EXPECT_EQ (indexOfLoadedPath (loaded, "  /irs/a.wav "), 1);
    // The path is brought into its simplest form before comparing, so "/./" makes no difference.
    EXPECT_EQ (indexOfLoadedPath (loaded, "/irs/./c.wav"), 2);
    EXPECT_EQ (indexOfLoadedPath (loaded, "/IRS/a.wav"), 0) << "case-sensitive";
    EXPECT_EQ (indexOfLoadedPath (loaded, ""), 0);
    EXPECT_EQ (indexOfLoadedPath (loaded, "irs/a.wav"), 0) << "relative";
    EXPECT_EQ (indexOfLoadedPath (loaded, "C:\\irs\\a.wav"), 0) << "written on another system";
    EXPECT_EQ (indexOfLoadedPath (loaded, "~/a.wav"), 0);
}

TEST (UserIRStateResolution, FallsBackToTheIndexOnlyWithoutAPath)
{
    const juce::StringArray loaded { "/irs/a.wav", "/irs/c.wav" };

    // The path decides over the index: c.wav is found at 2 although index 1 was stored with it.
    EXPECT_EQ (resolveStoredUserIR (loaded, "/irs/c.wav", 1), 2);
    EXPECT_EQ (resolveStoredUserIR (loaded, "", 2), 2);
    // A path of blanks counts as none, so the index is used.
    EXPECT_EQ (resolveStoredUserIR (loaded, "  ", 1), 1);
    // Without a path the index must lie between 1 and the number of loaded files; 3 of 2 gives 0.
    EXPECT_EQ (resolveStoredUserIR (loaded, "", 3), 0);
    EXPECT_EQ (resolveStoredUserIR (loaded, "", 0), 0);
    EXPECT_EQ (resolveStoredUserIR (loaded, "/irs/b.wav", 1), 0) << "a named file that is gone never takes another";
}

//==============================================================================
TEST (UserIRStateText, ListsBothCabinetsAndEveryFile)
{
    EXPECT_EQ (userIRStateText (0, 1, { "C:\\a.wav", "C:\\b.wav" }), juce::String ("cab1=0\ncab2=1\nir=C:\\a.wav\nir=C:\\b.wav\n"));
    EXPECT_EQ (userIRStateText (0, 0, {}), juce::String ("cab1=0\ncab2=0\n"));
}

TEST (UserIRStateText, OfADocument)
{
    // A document without the element gives the same text as one with both cabinets off and no
    // files.
    const auto none = juce::parseXML ("<GravlokParameters/>");
    EXPECT_EQ (documentUserIRText (*none), juce::String ("cab1=0\ncab2=0\n"));

    // The text holds the choice in effect, not the stored numbers: cabinet 1 is on with index 0
    // and gives 1, cabinet 2 is off and gives 0 despite its index 4. The file is listed either
    // way.
    const auto some = juce::parseXML ("<GravlokParameters><orvGRAVLOKUserIRState cab1UseUser=\"1\" cab1UserIndex=\"0\""
                                      " cab2UseUser=\"0\" cab2UserIndex=\"4\"><ir path=\"/a.wav\"/></orvGRAVLOKUserIRState>"
                                      "</GravlokParameters>");
    EXPECT_EQ (documentUserIRText (*some), juce::String ("cab1=1\ncab2=0\nir=/a.wav\n"));
}
} // namespace
