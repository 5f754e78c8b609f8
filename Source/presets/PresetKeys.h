#pragma once

#include <juce_core/juce_core.h>

/*  Preset keys (Category/Name, a bare name meaning "User") and the names users type. Pure
    functions; the key-to-file mapping lives with the file primitives (PresetFiles.h).
*/

namespace orvane::presets
{

/** True when the key names a category other than "User" (a bare name never does). */
bool isFactoryPreset (const juce::String& key);

/** A typed name made safe to be a file name: at most 64 characters, no control characters,
    none of " * / : < > ? \ |, single inner spaces only, no trailing dot, not a reserved device
    name. Empty when nothing usable is left. */
juce::String sanitisePresetName (const juce::String& text);

/** Category = the text before the first separator, name = the text after the last one. False
    when the separator is empty, missing, first or ends the key (outputs untouched), or when
    either part comes out empty (outputs written). */
bool splitPresetKey (const juce::String& key, const juce::String& separator,
                     juce::String& category, juce::String& name);

/** The category part, "User" for a key without one. */
juce::String categoryOfKey (const juce::String& key, const juce::String& separator);

/** The name part, the whole key for a key without a category. */
juce::String nameOfKey (const juce::String& key, const juce::String& separator);

/** Case-insensitive natural order: negative when a comes first (Bank 2 < bank 3 < Bank 10). */
int compareNaturalIgnoringCase (const juce::String& a, const juce::String& b);

} // namespace orvane::presets
