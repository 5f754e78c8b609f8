/*
 * Reads XML from outside and brings parameter trees and preset texts into one regular form. Raw
 * bytes pass a UTF-8 check and a shape check before the framework's parser sees them. On trees,
 * repairParameterTree strips session data, corrects entries against their parameters, fills gaps
 * and sorts. canonicalPresetDocumentText does its own cleaning directly on the XML elements and
 * returns text.
 */
#include "processor/StateTree.h"

#include "processor/XmlShape.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

namespace
{
// Our documents nest three levels; anything far deeper is not one of ours.
constexpr int maxXmlDepth = 32;

constexpr juce::uint32 stateBlobMagic = 0x21324356;   // "VC2!"

juce::String textFromUTF8 (const char* bytes, size_t size)
{
    if (size >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    // The validity check takes an int length, so larger sizes are refused before the cast. Failure
    // gives an empty string, from which no document can be parsed.
    if (size == 0 || size > (size_t) INT_MAX || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return {};

    return juce::String::fromUTF8 (bytes, (int) size);
}

bool isInternalElement (const juce::XmlElement& element)
{
    for (const auto* tag : { &StateTags::presetDocument, &StateTags::userIRState, &StateTags::legacyUserIRState,
                             &StateTags::cleanSnapshot })
        if (element.hasTagName (tag->toString()))
            return true;

    return false;
}

/** Removes, at any depth, everything a stored document must not carry inside itself. */
void removeInternalElements (juce::XmlElement& element)
{
    // Runs backwards so that a removal does not shift the children still to be visited. A removed
    // child takes its whole subtree with it, so only kept children are searched further.
    for (int i = element.getNumChildElements(); --i >= 0;)
    {
        auto* child = element.getChildElement (i);

        if (child->isTextElement())
            continue;

        if (isInternalElement (*child))
            element.removeChildElement (child, true);
        else
            removeInternalElements (*child);
    }
}

/** A copy of the last direct child with the tag; every direct child of that tag is removed. */
std::unique_ptr<juce::XmlElement> takeOutLastChild (juce::XmlElement& root, const juce::Identifier& tag)
{
    // Copies are needed because the originals are deleted below. With several matching children
    // each copy replaces the one before, so the last wins; null means there was none.
    std::unique_ptr<juce::XmlElement> last;

    for (auto* child : root.getChildWithTagNameIterator (tag.toString()))
        last = std::make_unique<juce::XmlElement> (*child);

    root.deleteAllChildElementsWithTagName (tag.toString());
    return last;
}
} // namespace

//==============================================================================
bool readLenientBool (const juce::String& text) noexcept
{
    // Empty or blank text stops at the terminator and reads as false. " True" and "yes" are true,
    // "on" is false.
    const auto c = *text.getCharPointer().findEndOfWhitespace();
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

int readDecimalInt (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    juce::int64 value = 0;

    // Capping at INT_MAX + 1 after each digit keeps value * 10 within 64 bits however long the
    // number is, and still lets "-2147483648" reach INT_MIN exactly. A positive value at the cap
    // is cut to INT_MAX below. "-12abc" gives -12.
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
        value = std::min<juce::int64> ((juce::int64) INT_MAX + 1, value * 10 + (*p - '0'));

    return (int) juce::jlimit<juce::int64> (INT_MIN, INT_MAX, negative ? -value : value);
}

//==============================================================================
bool isSafeToParse (const juce::String& text, int maxDepth)
{
    return checkXmlDocument ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }, maxDepth).verdict == XmlShape::Verdict::fine;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! isSafeToParse (text, maxXmlDepth))
        return {};

    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> readXmlFromStateBlob (const void* data, size_t size)
{
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != stateBlobMagic)
        return {};

    // Read as signed, so a declared length above INT_MAX turns negative and is refused with zero.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    // The declared length is not allowed to run past the block: 500 declared in a block of 108
    // bytes reads the 100 after the header.
    const auto textSize = std::min ((size_t) length, size - 8);
    return parseXmlText (textFromUTF8 (static_cast<const char*> (data) + 8, textSize));
}

std::unique_ptr<juce::XmlElement> readXmlFromBytes (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    if (auto xml = readXmlFromStateBlob (data, size))
        return xml;

    return parseXmlText (textFromUTF8 (static_cast<const char*> (data), size));
}

juce::ValueTree valueTreeFromXml (const juce::XmlElement& xml)
{
    juce::ValueTree tree (xml.getTagName());

    // Attribute values arrive as strings, so numeric properties of the new tree hold text until
    // something converts them, as repairParameterTree does for parameter values.
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (valueTreeFromXml (*child), nullptr);

    return tree;
}

//==============================================================================
bool isInternalChildType (const juce::Identifier& type) noexcept
{
    return type == StateTags::presetDocument || type == StateTags::userIRState || type == StateTags::legacyUserIRState;
}

void removeInternalChildren (juce::ValueTree& tree)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        // This is a handle to the shared node, not a copy of it, so the recursive call below edits
        // the real tree.
        auto child = tree.getChild (i);

        if (isInternalChildType (child.getType()))
            tree.removeChild (i, nullptr);
        else
            removeInternalChildren (child);
    }
}

void stripTransientData (juce::ValueTree& tree)
{
    // Only the root's own properties are removed; properties of the same name on children stay.
    for (const auto& name : { StateTags::tunerFastModeSession, StateTags::uiLastTab, StateTags::uiShortcutsEnabled,
                              StateTags::oversampling })
        tree.removeProperty (name, nullptr);

    removeInternalChildren (tree);
}

void repairParameterTree (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    stripTransientData (tree);
    juce::StringArray seen;

    // Walking from the end lets the last entry of an id win, since its id is in the seen list when
    // earlier ones come up. Dropped entries are not recorded, so an earlier valid one can still
    // serve, or the default is added below.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);

        if (! child.hasProperty (StateTags::id))
            continue;

        const auto id = child.getProperty (StateTags::id).toString();
        auto* parameter = state.getParameter (id);

        if (! child.hasProperty (StateTags::value) || parameter == nullptr || seen.contains (id))
        {
            tree.removeChild (i, nullptr);
            continue;
        }

        const auto text = child.getProperty (StateTags::value).toString().trim();
        const auto defaultPlain = parameter->convertFrom0to1 (parameter->getDefaultValue());
        // Empty text takes the default, while text that does not start with a number reads as 0
        // and is then fitted into the range.
        auto x = text.isEmpty() ? (double) defaultPlain : text.getDoubleValue();

        if (! std::isfinite (x))
            x = defaultPlain;

        // Converting to the 0..1 scale and back clamps and snaps the value: with a range of 0 to
        // 10 in steps of 1, 12.4 ends as 10. The limit to the float range comes first because
        // casting a larger double to float is undefined.
        auto p = parameter->convertTo0to1 ((float) juce::jlimit<double> (-FLT_MAX, FLT_MAX, x));

        if (! std::isfinite (p))
            p = parameter->getDefaultValue();

        const auto v = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p));

        if (std::isfinite (v))
            child.setProperty (StateTags::value, (double) v, nullptr);

        seen.add (id);
    }

    // Whatever was not seen above is added here, so each ranged parameter of the processor ends up
    // with an entry.
    for (auto* base : state.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);

        if (parameter == nullptr || seen.contains (parameter->getParameterID()))
            continue;

        const auto defaultProportion = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
        const auto& range = parameter->getNormalisableRange();
        juce::ValueTree entry (StateTags::param);
        entry.setProperty (StateTags::id, parameter->getParameterID(), nullptr);
        entry.setProperty (StateTags::value, (double) range.snapToLegalValue (range.convertFrom0to1 (defaultProportion)), nullptr);
        tree.appendChild (entry, nullptr);
    }

    sortParameterChildren (tree);
}

void sortParameterChildren (juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> withId, others;

    for (const auto& child : tree)
        (child.hasProperty (StateTags::id) ? withId : others).push_back (child);

    std::stable_sort (withId.begin(), withId.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        return a.getProperty (StateTags::id).toString().compareNatural (b.getProperty (StateTags::id).toString(), false) < 0;
    });

    // A tree node can have only one parent, so the children are detached before being appended in
    // the new order. The handles in the two vectors keep them alive meanwhile.
    tree.removeAllChildren (nullptr);

    for (auto* group : { &withId, &others })
        for (auto& child : *group)
            tree.appendChild (child, nullptr);
}

juce::String canonicalPresetDocumentText (const juce::String& text, const juce::String& stateType)
{
    const auto root = parseXmlText (text.trim());

    if (root == nullptr || ! root->hasTagName (stateType))
        return {};

    for (const auto& name : { StateTags::tunerFastModeSession, StateTags::uiLastTab, StateTags::uiShortcutsEnabled,
                              StateTags::oversampling })
        root->removeAttribute (name);

    // The user-IR child is taken out before removeInternalElements runs, which would delete it.
    // The legacy tag is consulted only when the current one is absent; otherwise that sweep
    // removes any legacy child.
    auto userIR = takeOutLastChild (*root, StateTags::userIRState);

    if (userIR == nullptr)
        userIR = takeOutLastChild (*root, StateTags::legacyUserIRState);

    removeInternalElements (*root);

    if (userIR != nullptr)
    {
        // The rescued child is cleaned as well, then renamed, so a legacy element comes out under
        // the current tag. The root takes ownership of it.
        removeInternalElements (*userIR);
        userIR->setTagName (StateTags::userIRState);
        root->addChildElement (userIR.release());
    }

    return root->toString();
}

void resetCabIndexToFirstFactory (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree,
                                  const juce::String& parameterId)
{
    auto* parameter = state.getParameter (parameterId);
    auto child = tree.getChildWithProperty (StateTags::id, parameterId);

    // The 1 is a plain value on the parameter's own scale, not a 0..1 proportion. Without a
    // matching entry nothing changes, so a tree that may lack one needs repairParameterTree first.
    if (parameter != nullptr && child.isValid())
        child.setProperty (StateTags::value, (double) parameter->getNormalisableRange().snapToLegalValue (1.0f), nullptr);
}
