/*
 * Pins down the checker that scans XML text before JUCE's parser gets it. The rule under test is
 * one-way: text the checker accepts must parse, with the nesting depth the checker reported, while
 * text it refuses may still be readable by the parser. A table of hand-written texts and a seeded
 * run of random damage both send accepted text through expectParsedAsChecked, which compares the
 * two readings. The remaining tests look at the result itself: the verdict, the offset where the
 * scan stopped and the first nested element of a given name.
 */
#include "processor/GravlokAudioProcessor.h"
#include "processor/StateTree.h"
#include "processor/XmlShape.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Inclusive limit: 8 nested elements pass and 9 are refused. The samples of 12 and 40 opening tags
// go past it wherever they are read as markup.
constexpr int bound = 8;

juce::String repeated (const char* text, int times) { return juce::String::repeatedString (text, times); }

// The view borrows the string's own UTF-8 bytes, so the string must outlive it. The size is in
// bytes, since length() counts characters and would cut text holding é, which takes two bytes.
std::string_view viewOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

/** Levels of elements, text elements not counted. */
int depthOf (const juce::XmlElement& element)
{
    auto deepest = 0;

    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, depthOf (*child));

    // An element without element children counts 1, so <a>text<b/></a> gives 2: b returns 1 and a
    // adds itself.
    return deepest + 1;
}

/** What the framework's parser makes of text the check accepted: a document nested exactly as
    the check found it. */
void expectParsedAsChecked (const juce::String& text, const XmlShape& shape, const std::string& what)
{
    const auto xml = juce::XmlDocument::parse (text);
    // A failed ASSERT returns from this helper only. That keeps the null pointer from being
    // dereferenced below, while the calling test carries on.
    ASSERT_NE (xml, nullptr) << what;
    EXPECT_EQ (depthOf (*xml), shape.depth) << what;
    EXPECT_LE (shape.depth, bound) << what;
}

struct TrickyText
{
    // Doubles as the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    juce::String text;
    bool accepted;
};

// GoogleTest finds this overload through the argument's namespace. Without it a failing parameter
// would be printed as raw bytes.
void PrintTo (const TrickyText& c, std::ostream* os) { *os << c.name; }

// Harmless inside a comment or a quoted value, but 40 levels deep if a reader takes it as markup,
// so a disagreement about where a quote or comment ends shows up as depth.
const juce::String deepTags = repeated ("<B>", 40);

std::vector<TrickyText> trickyTexts()
{
    // The rows down to AsDeepAsTheBound are accepted and the rest refused. In
    // UnquotedValueHidingNesting, a reader that pairs the quote after z with the later one sees a
    // flat X, while one that ends the value at z sees 40 nested tags.
    return {
        { "Plain", "<a x=\"1\" y='2'><b/>text<c>more</c></a>", true },
        { "DeclarationAndComments", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<a/>\n<!-- after -->\n", true },
        { "CommentHoldingTags", "<a><!-- " + deepTags + " --><b/></a>", true },
        { "CDataHoldingTags", "<a><![CDATA[" + deepTags + "]]></a>", true },
        { "InstructionBeforeAnElement", "<a><?pi x?> <!-- c --><b/></a>", true },
        { "References", "<a x=\"&lt;&amp;&#233;&#x1F600;&#1;\">&lt;B&gt;&quot;&apos;</a>", true },
        { "QuotesInsideQuotes", "<a x=\"it's\" y='say \"hi\"' z=\"&lt;B&gt;<B>\"/>", true },
        { "SpacesInTags", "<a \n x = \"1\"\t></a >", true },
        { "AsDeepAsTheBound", repeated ("<B>", bound) + repeated ("</B>", bound), true },

        { "UnquotedValueHidingNesting", "<P><X y=z\"" + deepTags + "\"/></P>", false },
        { "UnquotedValue", "<a x=1/>", false },
        { "StrayQuoteAfterAValue", "<P><X y=\"1\"\" " + deepTags + "\"/></P>", false },
        { "QuoteInsideAnUnquotedValue", "<P><X y=a\"b " + deepTags + "\"/></P>", false },
        { "StraySingleQuote", "<P><X y='1'' " + deepTags + "'/></P>", false },
        { "CommentInsideATag", "<a <!-- x --> b=\"1\"/>", false },
        { "CommentNotClosed", "<a><!-- " + deepTags, false },
        { "CDataNotClosed", "<a><![CDATA[" + deepTags, false },
        { "InstructionInsideATag", "<a <?p?> b=\"1\"/>", false },
        { "DocumentTypeWithAnEntityOfTags", "<!DOCTYPE a [<!ENTITY e \"" + deepTags + "\">]><a>&e;</a>", false },
        { "UnknownEntityHoldingTags", "<a>&" + deepTags + ";</a>", false },
        { "EntityInCapitals", "<a>&LT;</a>", false },
        { "ReferenceToNothing", "<a>&#0;</a>", false },
        { "ReferencePastUnicode", "<a>&#x110000;</a>", false },
        { "ReferenceWithLetters", "<a>&#1a;</a>", false },
        { "SpaceBeforeATagName", "<P>" + repeated ("< B>", 40), false },
        { "ClosingTagOfAnother", "<a><b></a></b>", false },
        { "ClosingTagWithoutName", "<a><b></></a>", false },
        { "RootTagAlone", "<PROPERTIES", false },
        { "RootTagCutInAnAttribute", "<PROPERTIES a=\"1\"", false },
        { "CutAfterAClosingTagsName", "<a><b></b></a", false },
        { "TextAfterTheRoot", "<a/>junk", false },
        { "TwoRoots", "<a/><b/>", false },
        { "TagNameFromADigit", "<a><9/></a>", false },
        { "AttributeNameFromADigit", "<a 9x=\"1\"/>", false },
        { "NameBeyondAscii", juce::String::fromUTF8 ("<a\xc3\xa9/>"), false },
        { "DeeperThanTheBound", repeated ("<B>", bound + 1) + repeated ("</B>", bound + 1), false },
        { "Empty", "", false },
    };
}

class TrickyXml : public ::testing::TestWithParam<TrickyText> {};

/** Every text the check lets through, the framework's parser reads nested as the check says. */
TEST_P (TrickyXml, IsReadAsTheParserReadsItOrRefused)
{
    const auto& c = GetParam();
    const auto shape = checkXmlDocument (viewOf (c.text), bound);

    // The yes-or-no call and the verdict must agree, so callers of either get the same answer.
    EXPECT_EQ (isSafeToParse (c.text, bound), c.accepted);
    EXPECT_EQ (shape.verdict == XmlShape::Verdict::fine, c.accepted);

    if (c.accepted)
        expectParsedAsChecked (c.text, shape, c.name);
}

INSTANTIATE_TEST_SUITE_P (Cases, TrickyXml, ::testing::ValuesIn (trickyTexts()),
                          [] (const auto& info) { return std::string (info.param.name); });

/** Two texts the framework's parser does read deep, so the table's refusals matter: it takes an
    unquoted value as ending the attribute, and expands an unknown entity into elements. */
TEST (TrickyXmlParser, ReadsPastWhatTheCheckRefuses)
{
    // Unlike the matching table rows, these texts close their 40 tags, so the parser has a whole
    // tree to return and its depth can be measured.
    for (const auto& text : { "<P><X y=z\"" + deepTags + repeated ("</B>", 40) + "</P>",
                              "<P>&" + deepTags + repeated ("</B>", 40) + ";</P>" })
    {
        const auto xml = juce::XmlDocument::parse (text);
        ASSERT_NE (xml, nullptr) << text;
        EXPECT_GT (depthOf (*xml), bound) << text;
    }
}

/** Each part of a document cut anywhere is refused as having ended too soon. */
TEST (XmlShape, ACutDocumentEndsWhereItWasCut)
{
    // Nothing may follow the final </a>: with a trailing newline, the longest cut would still be a
    // complete document and would pass.
    const std::string whole = "<?xml version=\"1.0\"?>\n<!-- c --><a x=\"&amp;&#233;\" y='2'>\n  <b/>t&lt;<![CDATA[z]]>"
                              "<?p q?>\n <c></c>\n</a>";
    ASSERT_EQ (checkXmlDocument (whole, bound).verdict, XmlShape::Verdict::fine);

    for (size_t size = 0; size < whole.size(); ++size)
    {
        const auto shape = checkXmlDocument (std::string_view (whole).substr (0, size), bound);
        EXPECT_EQ (shape.verdict, XmlShape::Verdict::malformed) << size;
        // An end equal to the size means the scan used up every byte it had; a smaller one would
        // mean it objected to something earlier. Cut to 3 bytes, "<?x" must give 3.
        EXPECT_EQ (shape.end, size) << whole.substr (0, size);
    }
}

TEST (XmlShape, TellsNestingTooDeepFromDamage)
{
    // The tags are never closed either, but the bound is passed long before the text runs out, so
    // tooDeep has to win over malformed.
    const auto deep = repeated ("<B>", 100000);
    EXPECT_EQ (checkXmlDocument (viewOf (deep), bound).verdict, XmlShape::Verdict::tooDeep);
    // Each <B> takes 3 bytes, so the scan stops at byte 24, where the ninth tag starts.
    EXPECT_EQ (checkXmlDocument (viewOf (deep), bound).end, (size_t) 3 * bound);
    EXPECT_EQ (checkXmlDocument ("<a><b x=y/></a>", bound).verdict, XmlShape::Verdict::malformed);
}

TEST (XmlShape, ReadsOneElementAndFindsTheFirstOfANameInside)
{
    const std::string_view text = "junk<V n=\"1\"><X><V/></X><V/></V><V>";
    // The scan starts at 4, past "junk", and stops at 32, leaving the last <V> unread. The first
    // nested V is the one inside X at 16, not the outer V at 4 or its direct child at 24.
    const auto shape = checkXmlElement (text, 4, bound, "V");
    EXPECT_EQ (shape.verdict, XmlShape::Verdict::fine);
    EXPECT_EQ (shape.end, text.size() - 3);
    EXPECT_EQ (shape.firstNested, (size_t) 16);
    EXPECT_EQ (shape.depth, 3);
    // This V is never closed, so the scan runs out of text at 35.
    EXPECT_EQ (checkXmlElement (text, text.size() - 3, bound, "V").end, text.size());
}

/** Random damage to real documents (a plug-in state, a settings file): whatever the check
    lets through, the framework's parser reads nested as the check found it, within the bound. */
TEST (XmlShapeFuzz, WhatPassesIsParsedAsChecked)
{
    juce::MemoryBlock state;
    GravlokAudioProcessor().getStateInformation (state);
    const auto stateXml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (stateXml, nullptr);

    const juce::String seeds[] {
        stateXml->toString(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"312\"/>\n"
        "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioDeviceRate=\"48000.0\"/>\n  </VALUE>\n"
        "  <!-- a comment --><VALUE name=\"x\"><A><![CDATA[<B>]]>&lt;&#233;<?p?><B/></A></VALUE>\n</PROPERTIES>\n",
    };
    // Mostly halves of delimiters, which unbalance what follows them. The run of 12 tags breaks
    // the bound in a single insertion.
    const juce::String pieces[] { "\"", "'", "<", ">", "/", "=", "&", ";", "<!--", "-->", "<?", "?>", "<![CDATA[", "]]>",
                                  "<B>", "</B>", "<B/>", " ", "x", "&lt;", "&#65;", "&bogus;", "<!DOCTYPE a>", "y=z",
                                  repeated ("<B>", 12), "<B x=\"", "\n" };
    // The fixed seed repeats the same run with a given standard library. The distribution's
    // mapping is left to the implementation, so another library may make other edits.
    std::mt19937 random (20261217);
    // Both ends are included, hence the size minus 1 wherever an index is drawn.
    const auto anyInt = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };
    auto accepted = 0;

    for (int i = 0; i < 4000; ++i)
    {
        auto text = seeds[(size_t) anyInt (0, (int) std::size (seeds) - 1)];

        for (int edits = anyInt (1, 4); --edits >= 0;)
        {
            const auto at = anyInt (0, text.length());
            // Limited to what is left after the position, so at the very end it is 0 and deleting
            // or duplicating changes nothing.
            const auto length = anyInt (0, std::min (200, text.length() - at));

            switch (anyInt (0, 3))
            {
                case 0:  text = text.replaceSection (at, 0, pieces[(size_t) anyInt (0, (int) std::size (pieces) - 1)]); break;
                case 1:  text = text.replaceSection (at, length, {}); break;
                // Doubles a stretch in place: "abcd" with position 1 and length 2 becomes
                // "abcbcd".
                case 2:  text = text.replaceSection (at, 0, text.substring (at, at + length)); break;
                default: text = text.substring (0, at); break;
            }
        }

        const auto shape = checkXmlDocument (viewOf (text), bound);

        if (shape.verdict == XmlShape::Verdict::fine)
        {
            ++accepted;
            expectParsedAsChecked (text, shape, text.toStdString());
        }
    }

    // Without this a checker that refused everything would pass, as refused texts are not compared
    // at all.
    EXPECT_GT (accepted, 100) << "the damage leaves too few documents whole to say anything";
}
} // namespace
