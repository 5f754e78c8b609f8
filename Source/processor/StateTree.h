#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/*  The tree operations every road into the live state shares (host restore, preset load,
    default preset), and the readers of outside XML. Pure functions: they touch no live
    state, take no lock and run on whichever thread calls them (never the audio thread).
*/
namespace StateTags
{
    inline const juce::Identifier stateType { "GravlokParameters" };
    inline const juce::Identifier param { "PARAM" };
    inline const juce::Identifier id { "id" };
    inline const juce::Identifier value { "value" };
    inline const juce::Identifier presetDocument { "orvGRAVLOKPresetDocument" };
    inline const juce::Identifier cleanSnapshot { "cleanSnapshot" };
    inline const juce::Identifier userIRState { "orvGRAVLOKUserIRState" };
    inline const juce::Identifier legacyUserIRState { "orvVUMUserIRState" };
    inline const juce::Identifier uiLastTab { "uiLastTab" };
    inline const juce::Identifier uiShortcutsEnabled { "uiShortcutsEnabled" };
    inline const juce::Identifier tunerFastModeSession { "tunerFastModeSession" };
    inline const juce::Identifier oversampling { "oversampling" };
}

//==============================================================================
/** True when the first non-blank character is '1', 't', 'T', 'y' or 'Y'. */
bool readLenientBool (const juce::String& text) noexcept;

/** Leading blanks and a sign, then digits up to the first non-digit; 0 for no number.
    Saturates at the int range. */
int readDecimalInt (const juce::String& text) noexcept;

//==============================================================================
/** Whether the framework's parser may see outside text: one document in the strict form it reads
    as written (see XmlShape), nested at most maxDepth deep. */
bool isSafeToParse (const juce::String& text, int maxDepth);

/** Parses outside XML text; null for text that is not one safe document (isSafeToParse), nested
    deeper than any document of ours. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

/** The XML of the framework's host-state form ("VC2!", length, UTF-8 text); null when the
    bytes are not in that form or the text is not valid UTF-8 XML. */
std::unique_ptr<juce::XmlElement> readXmlFromStateBlob (const void* data, size_t size);

/** The host-state form first, else the bytes as UTF-8 XML text (an optional byte-order mark
    is skipped). */
std::unique_ptr<juce::XmlElement> readXmlFromBytes (const void* data, size_t size);

/** The framework's XML-to-tree conversion without text elements, which a tree cannot hold
    (the stored clean snapshot is one). */
juce::ValueTree valueTreeFromXml (const juce::XmlElement& xml);

//==============================================================================
/** Preset document, clean snapshot and user-IR children, old and new. */
bool isInternalChildType (const juce::Identifier& type) noexcept;

/** Removes internal children at any depth. */
void removeInternalChildren (juce::ValueTree& tree);

/** Removes the editor's and the tuner's session properties from the root, then the internal
    children. */
void stripTransientData (juce::ValueTree& tree);

/** Makes a tree safe to become the live state: transient data goes, every entry with an id
    is checked against its parameter (unknown ids, entries without a value and earlier
    duplicates are dropped; values are read leniently, non-finite ones take the default, the
    rest is clamped and snapped into the range), missing parameters are added at their
    defaults, and the entries are sorted. */
void repairParameterTree (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree);

/** Children with an id first, stably in natural order ignoring case (eq1k, eq2k, ... eq60,
    eq125), then the others in their present order. */
void sortParameterChildren (juce::ValueTree& tree);

/** The one text form of a stored preset document of this state type, or "" when the text is
    not one: no session properties, no internal elements except one user-IR child, last. */
juce::String canonicalPresetDocumentText (const juce::String& text, const juce::String& stateType);

/** Points the entry of "cab1Index" or "cab2Index" at the first factory cabinet. */
void resetCabIndexToFirstFactory (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree,
                                  const juce::String& parameterId);
