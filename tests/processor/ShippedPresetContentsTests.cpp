/*
 * Checks the preset documents compiled into the binary against the plug-in's parameters.
 * embeddedText fetches a document by its original file name, and the tests compare its raw text
 * and parsed XML with a LayoutTestHost. documentValueText gives the exact spelling a value must
 * have, for both the per-file test and the Default test. The parameterised test runs once for each
 * name in shippedPresetFiles; the others go through the files or parameters themselves.
 */
#include "processor/LayoutTestHost.h"
#include "processor/ShippedPresetFiles.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

namespace
{
constexpr int catalogueSize = 24;

const auto& shippedPresetFiles = testsupport::shippedPresetFiles;

// Walks the resource list because BinaryData is keyed by generated names, not file names. An
// unknown name gives an empty string: the per-file test asserts against that directly, the others
// through the null root the XML parser then returns.
juce::String embeddedText (const juce::String& fileName)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* resourceName = BinaryData::namedResourceList[i];

        if (fileName == BinaryData::getNamedResourceOriginalFilename (resourceName))
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (resourceName, size);
            return juce::String::fromUTF8 (data, size);
        }
    }

    return {};
}

/** A value as the document writer prints it: snapped into the range, then as many
    decimals as the range's step needs, without trailing zeros. */
juce::String documentValueText (const juce::RangedAudioParameter& parameter, float value)
{
    const auto& range = parameter.getNormalisableRange();
    // Going to the 0 to 1 proportion and back brings in the float rounding of that conversion; the
    // snap after it puts the result back on a step.
    const auto proportion = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue (value)));
    const auto snapped = range.snapToLegalValue (range.convertFrom0to1 (proportion));
    const auto step = range.interval;
    // A step of 0.5 gives one decimal, 0.01 gives two, and 0 (a continuous range) falls through to
    // four. The limits are float literals because the interval is a float: the double 0.01 is
    // slightly above 0.01f, so that step would get three decimals.
    const auto decimals = step >= 1.0f ? 0 : step >= 0.1f ? 1 : step >= 0.01f ? 2 : step >= 0.001f ? 3 : 4;

    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, (double) snapped);
    juce::String text (buffer);

    // Whole numbers are left alone, or 130 would become 13. Zeros and the point are trimmed in two
    // passes: 100.00 becomes "100." and then 100, where one pass over both characters would leave
    // 1.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    // A tiny negative value can print as -0.00 and trim down to -0. The result is never empty.
    return (text.isEmpty() || text == "-0") ? juce::String ("0") : text;
}

class ShippedPreset : public ::testing::TestWithParam<const char*>
{
protected:
    testsupport::LayoutTestHost host { catalogueSize };
};
} // namespace

//==============================================================================
TEST (ShippedPresets, AreTheThirtyFiveEmbeddedDocuments)
{
    std::set<juce::String> embedded;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String fileName (BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]));

        if (fileName.endsWithIgnoreCase (".orv"))
            embedded.insert (fileName);
    }

    // Comparing sets ignores the embedding order and fails both for an unlisted document and for a
    // listed name that is not embedded.
    EXPECT_EQ (embedded, std::set<juce::String> (std::begin (shippedPresetFiles), std::end (shippedPresetFiles)));
}

// Works from the outside in: raw text, root, 102 parameter entries, then the one closing element.
// ASSERT guards what later lines index or dereference; EXPECT lets the remaining checks run.
TEST_P (ShippedPreset, HoldsEveryParameterInRangeInTheDocumentFormat)
{
    const auto text = embeddedText (GetParam());
    ASSERT_TRUE (text.isNotEmpty());
    EXPECT_FALSE (text.containsChar ('\r')) << "shipped documents use LF line ends";
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<GravlokParameters "));

    const auto root = juce::XmlDocument::parse (text);
    ASSERT_NE (root, nullptr);
    ASSERT_TRUE (root->hasTagName ("GravlokParameters"));
    ASSERT_EQ (root->getNumAttributes(), 2);
    EXPECT_EQ (root->getAttributeName (0), juce::String ("presetSchemaVersion"));
    EXPECT_EQ (root->getAttributeValue (0), juce::String ("2"));
    EXPECT_EQ (root->getAttributeName (1), juce::String ("productVersion"));
    EXPECT_EQ (root->getAttributeValue (1), juce::String ("1.3.23"));

    std::set<juce::String> seen;
    juce::String previousId;
    ASSERT_EQ (root->getNumChildElements(), 103);

    for (int i = 0; i < 102; ++i)
    {
        const auto* entry = root->getChildElement (i);
        ASSERT_TRUE (entry->hasTagName ("PARAM"));
        ASSERT_EQ (entry->getNumAttributes(), 2);
        EXPECT_EQ (entry->getAttributeName (0), juce::String ("id"));

        const auto id = entry->getStringAttribute ("id");
        // A missing value attribute reads as an empty string, which the last comparison in this
        // loop rejects.
        const auto value = entry->getStringAttribute ("value");
        SCOPED_TRACE (id);
        auto* parameter = host.state.getParameter (id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_TRUE (seen.insert (id).second);
        // previousId starts empty and sorts before any id, so the first entry passes. Natural
        // order ignores case here and compares digits as numbers, putting 2 before 10.
        EXPECT_LT (previousId.compareNatural (id, false), 0) << "sorted after " << previousId;
        previousId = id;

        const auto& range = parameter->getNormalisableRange();
        EXPECT_GE (value.getDoubleValue(), range.start);
        EXPECT_LE (value.getDoubleValue(), range.end);
        EXPECT_EQ (value, documentValueText (*parameter, value.getFloatValue())) << "written as the document writer would";
    }

    const auto* userIR = root->getChildElement (102);
    ASSERT_TRUE (userIR->hasTagName ("orvGRAVLOKUserIRState"));
    const char* const expectedAttributes[][2] { { "schemaVersion", "1" },  { "cab1UseUser", "0" },   { "cab2UseUser", "0" },
                                                { "cab1UserIndex", "0" }, { "cab2UserIndex", "0" }, { "cab1UserPath", "" },
                                                { "cab2UserPath", "" } };
    ASSERT_EQ (userIR->getNumAttributes(), (int) std::size (expectedAttributes));
    EXPECT_EQ (userIR->getNumChildElements(), 0);

    for (int i = 0; i < userIR->getNumAttributes(); ++i)
    {
        EXPECT_EQ (userIR->getAttributeName (i), juce::String (expectedAttributes[i][0]));
        EXPECT_EQ (userIR->getAttributeValue (i), juce::String (expectedAttributes[i][1]));
    }

    auto format = juce::XmlElement::TextFormat();
    // JUCE ends lines with CR LF by default, so without this the LF documents would not match.
    format.newLineChars = "\n";
    EXPECT_EQ (root->toString (format), text) << "the framework writes the same bytes back";
}

INSTANTIATE_TEST_SUITE_P (Files, ShippedPreset, ::testing::ValuesIn (shippedPresetFiles),
                          [] (const auto& info)
                          {
                              // GoogleTest needs distinct names made of letters, digits and
                              // underscores. "HC RIFF 2.orv" becomes HCRIFF2, so files differing
                              // only in spaces or punctuation would clash.
                              return juce::String (info.param).upToLastOccurrenceOf (".", false, false)
                                  .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                  .toStdString();
                          });

TEST (ShippedPresets, CleanNamesUseTheCleanChannel)
{
    for (const juce::String fileName : shippedPresetFiles)
    {
        if (! fileName.containsIgnoreCase ("clean"))
            continue;

        const auto root = juce::XmlDocument::parse (embeddedText (fileName));
        ASSERT_NE (root, nullptr) << fileName;
        const auto* channel = root->getChildByAttribute ("id", "channelSwitch");
        ASSERT_NE (channel, nullptr) << fileName;
        EXPECT_EQ (channel->getStringAttribute ("value"), juce::String ("0")) << fileName;
    }
}

TEST (ShippedPresets, DefaultHoldsTheLayoutDefaultsWithItsListedExceptions)
{
    // Plain values, not proportions. They pass through documentValueText as the defaults do, so
    // both are rounded to the parameter's step.
    const std::map<juce::String, float> exceptions { { "cab2Index", 7.0f },         { "delayRackSync", 1.0f },
                                                     { "delayRackStereoMode", 0.0f }, { "preampHighPassFreq", 130.0f },
                                                     { "preampLowPassFreq", 5500.0f }, { "reverbRackHpf", 50.0f },
                                                     { "reverbRackPredelay", 20.0f },  { "cabEqLPF", 9000.001f } };

    testsupport::LayoutTestHost host { catalogueSize };
    const auto root = juce::XmlDocument::parse (embeddedText ("Default.orv"));
    ASSERT_NE (root, nullptr);

    // Walks the host's parameters, not the document's entries, so a parameter without an entry in
    // Default.orv fails.
    for (auto* parameter : host.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto id = ranged.getParameterID();
        const auto* entry = root->getChildByAttribute ("id", id);
        ASSERT_NE (entry, nullptr) << id;

        const auto found = exceptions.find (id);
        const auto expected = found != exceptions.end() ? found->second
                                                        : ranged.convertFrom0to1 (ranged.getDefaultValue());
        EXPECT_EQ (entry->getStringAttribute ("value"), documentValueText (ranged, expected)) << id;
    }
}

TEST (ShippedPresets, GatesAreOffOrOpenBetweenMinus75AndMinus55Db)
{
    testsupport::LayoutTestHost host { catalogueSize };
    auto& gate = host.parameter ("gateThreshold");

    for (const juce::String fileName : shippedPresetFiles)
    {
        const auto root = juce::XmlDocument::parse (embeddedText (fileName));
        ASSERT_NE (root, nullptr) << fileName;
        const auto value = (float) root->getChildByAttribute ("id", "gateThreshold")->getDoubleAttribute ("value");
        // The limits apply to the level the parameter displays, not to the stored number. A text
        // of "-60 dB", for example, is read back as -60 and passes.
        const auto text = gate.getText (gate.convertTo0to1 (value), 0);

        if (text == "OFF")
            continue;

        const auto opensAtDb = text.upToFirstOccurrenceOf (" dB", false, false).getFloatValue();
        EXPECT_TRUE (text.endsWith (" dB")) << fileName << ": " << text;
        EXPECT_GE (opensAtDb, -75.0f) << fileName << ": " << text;
        EXPECT_LE (opensAtDb, -55.0f) << fileName << ": " << text;
    }
}
