#pragma once

#include "presets/PresetProvider.h"

#include <functional>
#include <map>
#include <vector>

/*  The presets found in the preset folder, in the order the bar steps through them and the
    menu shows them. No window: the controller keeps one listing and rebuilds it on a rescan.
*/

namespace orvane::presets
{

/** One listed preset. */
struct PresetEntry
{
    juce::String key;          // category, separator, name
    juce::String name;         // the part shown to the user
    bool isFactory = false;    // the factory test of the key at scan time
};

/** How the folder is read. */
struct PresetListOptions
{
    juce::String extension { ".orv" };
    juce::String separator { "/" };
    std::function<bool (const juce::String& key)> isFactoryOverride;   // empty: the provider decides
};

/** A scan's result. list is never empty: a folder that yields nothing lists the placeholder. */
struct PresetListing
{
    std::map<juce::String, std::vector<PresetEntry>> byCategory;   // each sorted
    std::vector<PresetEntry> uncategorised;
    std::vector<juce::String> categories;                          // menu order, "User" last
    std::vector<PresetEntry> list;                                 // navigation order
};

/** "Factory/Default", shown as "Default": stands in when the folder yields nothing. */
PresetEntry makePlaceholderEntry();

/** Lists root/<Category>/<Name><extension> (one level, no files in the root itself), skipping
    entries the provider would not load from exactly that file: keys its rules refuse, names
    that only match in another letter case, files that are not regular. Categories are
    trimmed folder names; "Factory" leads and "User" closes, the rest and every category's
    names in case-insensitive natural order, "Factory/Default" first of its category. */
PresetListing scanPresetFolder (Provider& provider, const PresetListOptions& options);

/** The key's name, prefixed by its category and " • " when two or more listed presets share
    that name in any letter case. */
juce::String makePresetDisplayName (const juce::String& key, const std::vector<PresetEntry>& entries,
                                    const juce::String& separator);

} // namespace orvane::presets
