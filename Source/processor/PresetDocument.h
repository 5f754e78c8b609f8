#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*  The preset document: the XML text a preset file holds (root "GravlokParameters", one
    "PARAM" per parameter, the user impulse-response child last). Pure functions of the
    parameter state's layout: they build their own trees and never touch the live state.
*/

/** The document text of a state tree (which is copied, never changed): repaired and sorted
    entries with their values written as value texts, "presetSchemaVersion" 2 and
    "productVersion" "1.3.23", CR LF line ends. "" for an invalid tree. */
juce::String createPresetDocument (const juce::AudioProcessorValueTreeState& state, juce::ValueTree tree);

/** Reads a document (text, or the host-state byte form) of the state's type into out, in the
    form createPresetDocument writes. out is reset first and is valid exactly when this
    returns true. */
bool parsePresetDocument (const juce::AudioProcessorValueTreeState& state, const void* data, size_t size,
                          juce::ValueTree& out);

/** True when the bytes are a document (text or host-state form) whose root tag is rootTag. */
bool isPresetDocumentData (const void* data, size_t size, const juce::String& rootTag);

/** Repairs the tree and leaves exactly one user-IR child, last: the last one the tree had
    (the legacy name included), with its properties and its "ir" list, or the default one. */
void normalisePresetTree (const juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree);

/** Both cabinets on the factory list, no user files. */
juce::ValueTree makeDefaultUserIRState();

/** A value as documents store it: snapped into the range, with as many decimals as the
    range's interval needs (4 for a continuous range), without trailing zeros. */
juce::String formatParameterValueText (const juce::RangedAudioParameter& parameter, double value);
