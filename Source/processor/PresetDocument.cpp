/*
 * Converts between parameter state trees and preset XML. Writing and reading both pass through
 * normalisePresetTree, which sets the user-IR child aside, repairs the parameters and puts the
 * child back, so both directions yield the same structure. Writing then rewrites the values of
 * known parameters as short decimal text. Invalid input ends in an empty string, false or an
 * untouched tree.
 */
#include "processor/PresetDocument.h"

#include "processor/StateTree.h"

#include <cfloat>
#include <cmath>

namespace
{
const juce::Identifier schemaVersion { "schemaVersion" };
const juce::Identifier presetSchemaVersion { "presetSchemaVersion" };
const juce::Identifier productVersion { "productVersion" };
const juce::Identifier irEntry { "ir" };
const juce::Identifier irPath { "path" };

// An interval of 0.01 gives 2 decimals and 0.5 gives 1. An interval of 0, as continuous ranges
// have, falls through to 4.
int decimalsForInterval (float interval) noexcept
{
    if (interval >= 1.0f)    return 0;
    if (interval >= 0.1f)    return 1;
    if (interval >= 0.01f)   return 2;
    if (interval >= 0.001f)  return 3;
    return 4;
}

/** The properties of a user-IR child and its "ir" paths, under the current tag. */
juce::ValueTree copyUserIRState (const juce::ValueTree& source)
{
    juce::ValueTree copy (StateTags::userIRState);
    copy.copyPropertiesFrom (source, nullptr);

    for (const auto& child : source)
    {
        // Children of other types are dropped, and only the path of each entry is kept, as text.
        if (child.hasType (irEntry))
        {
            juce::ValueTree entry (irEntry);
            entry.setProperty (irPath, child.getProperty (irPath).toString(), nullptr);
            copy.appendChild (entry, nullptr);
        }
    }

    return copy;
}
} // namespace

//==============================================================================
juce::String createPresetDocument (const juce::AudioProcessorValueTreeState& state, juce::ValueTree tree)
{
    if (! tree.isValid())
        return {};

    // A ValueTree is a handle to shared data, so passing it by value isn't enough: without this
    // copy the repairs would change the caller's tree.
    tree = tree.createCopy();
    normalisePresetTree (state, tree);

    // Always last and in this order, so a document read and written again keeps its bytes.
    tree.removeProperty (presetSchemaVersion, nullptr);
    tree.removeProperty (productVersion, nullptr);
    tree.setProperty (presetSchemaVersion, 2, nullptr);
    tree.setProperty (productVersion, "1.3.23", nullptr);
    sortParameterChildren (tree);

    const auto xml = tree.createXml();

    if (xml == nullptr)
        return {};

    // Entries whose id has no parameter stay as they are. For the others, clearing the attributes
    // leaves just id and value, in that order.
    for (auto* entry : xml->getChildWithTagNameIterator (StateTags::param.toString()))
    {
        const auto id = entry->getStringAttribute (StateTags::id);

        if (auto* parameter = state.getParameter (id))
        {
            const auto text = entry->getStringAttribute (StateTags::value).trim();
            const auto x = text.isEmpty() ? 0.0 : text.getDoubleValue();
            entry->removeAllAttributes();
            entry->setAttribute (StateTags::id, id);
            entry->setAttribute (StateTags::value, formatParameterValueText (*parameter, x));
        }
    }

    return xml->toString();
}

bool parsePresetDocument (const juce::AudioProcessorValueTreeState& state, const void* data, size_t size,
                          juce::ValueTree& out)
{
    out = juce::ValueTree();

    const auto xml = readXmlFromBytes (data, size);

    if (xml == nullptr || ! xml->hasTagName (StateTags::stateType.toString()))
        return false;

    out = valueTreeFromXml (*xml);
    normalisePresetTree (state, out);
    return out.isValid();
}

bool isPresetDocumentData (const void* data, size_t size, const juce::String& rootTag)
{
    const auto xml = readXmlFromBytes (data, size);
    return xml != nullptr && xml->hasTagName (rootTag);
}

void normalisePresetTree (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    juce::ValueTree userIR;

    // Runs before the repair so the child doesn't depend on what the repair keeps. There is no
    // early exit, so a later match replaces an earlier one.
    for (const auto& child : tree)
        if (child.hasType (StateTags::userIRState) || child.hasType (StateTags::legacyUserIRState))
            userIR = copyUserIRState (child);

    repairParameterTree (state, tree);

    if (! userIR.isValid())
        userIR = makeDefaultUserIRState();

    userIR.setProperty (schemaVersion, 1, nullptr);
    tree.appendChild (userIR, nullptr);
    sortParameterChildren (tree);
}

juce::ValueTree makeDefaultUserIRState()
{
    juce::ValueTree userIR (StateTags::userIRState);
    userIR.setProperty (schemaVersion, 1, nullptr);
    userIR.setProperty ("cab1UseUser", false, nullptr);
    userIR.setProperty ("cab2UseUser", false, nullptr);
    userIR.setProperty ("cab1UserIndex", 0, nullptr);
    userIR.setProperty ("cab2UserIndex", 0, nullptr);
    userIR.setProperty ("cab1UserPath", juce::String(), nullptr);
    userIR.setProperty ("cab2UserPath", juce::String(), nullptr);
    return userIR;
}

juce::String formatParameterValueText (const juce::RangedAudioParameter& parameter, double value)
{
    const auto& range = parameter.getNormalisableRange();
    // Limited first because converting a double beyond float's range is undefined. Infinities and
    // NaN take the parameter's default in the next step.
    const auto x = (float) juce::jlimit<double> (-FLT_MAX, FLT_MAX, value);
    auto proportion = std::isfinite (value) ? range.convertTo0to1 (range.snapToLegalValue (x)) : parameter.getDefaultValue();

    if (! std::isfinite (proportion))
        proportion = parameter.getDefaultValue();

    // Snapped again because the trip through the 0 to 1 form can move the value slightly off its
    // step.
    const auto v = (double) range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, proportion)));
    const auto decimals = decimalsForInterval (range.interval);
    auto text = decimals == 0 ? juce::String ((juce::int64) std::llround (v)) : juce::String (v, decimals);

    // Only text with a decimal point is trimmed: "3.10" becomes "3.1" and "3.0" becomes "3", but
    // "100" must keep its zeros.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    // A tiny negative such as "-0.0000" has been trimmed to "-0" by now.
    return text.isEmpty() || text == "-0" ? juce::String ("0") : text;
}
