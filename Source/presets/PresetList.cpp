/*
 * Scans the preset root one folder level deep and builds the listing that stepping and the menu
 * share. Each file with the right extension becomes a key, has to survive a round trip through the
 * provider, gets its factory flag and lands under a category or among the uncategorised entries.
 * The groups are sorted and joined into the flat navigation list only after the scan, so that
 * order comes from the sorting and not from the file system. A separate function derives the shown
 * name of a key from such a list.
 */
#include "presets/PresetList.h"

#include "presets/PresetKeys.h"
#include "processor/PresetFiles.h"

#include <algorithm>

namespace orvane::presets
{

namespace
{
constexpr const char* defaultKey = "Factory/Default";

bool precedes (const juce::String& a, const juce::String& b)
{
    return compareNaturalIgnoringCase (a, b) < 0;
}

void sortByKey (std::vector<PresetEntry>& entries)
{
    std::sort (entries.begin(), entries.end(), [] (const PresetEntry& a, const PresetEntry& b) { return precedes (a.key, b.key); });
}

void sortCategory (const juce::String& category, std::vector<PresetEntry>& entries)
{
    const auto isDefault = [&] (const PresetEntry& e) { return category == "Factory" && e.key == defaultKey; };

    std::sort (entries.begin(), entries.end(), [&] (const PresetEntry& a, const PresetEntry& b)
    {
        // Two different answers settle the order before names are compared. An entry compared with
        // itself falls through and gives false, as std::sort requires.
        if (isDefault (a) != isDefault (b))
            return isDefault (a);

        return precedes (a.name, b.name);
    });
}

void append (std::vector<PresetEntry>& to, const std::vector<PresetEntry>& from)
{
    to.insert (to.end(), from.begin(), from.end());
}

/** Files of one category folder that the provider maps their own key back to. */
juce::StringArray loadableKeys (Provider& provider, const juce::File& folder, const juce::String& category,
                                const juce::String& extension)
{
    juce::StringArray keys;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        if (! file.hasFileExtension (extension))
            continue;

        const auto key = category + "/" + file.getFileNameWithoutExtension();

        // The key must map back to this very file, otherwise the list would offer an entry that a
        // load resolves elsewhere. This also tests folders whose name was trimmed: "Bass " yields
        // keys under "Bass".
        if (provider.getFileForKey (key) == file && isRegularFile (file))
            keys.add (key);
    }

    return keys;
}
} // namespace

PresetEntry makePlaceholderEntry()
{
    return { defaultKey, "Default", true };
}

PresetListing scanPresetFolder (Provider& provider, const PresetListOptions& options)
{
    PresetListing listing;
    const auto root = provider.getPresetRoot();

    if (root.getFullPathName().isNotEmpty() && root.isDirectory())
    {
        for (const auto& folder : root.findChildFiles (juce::File::findDirectories, false, "*"))
        {
            const auto category = folder.getFileName().trim();

            if (category.isEmpty())
                continue;

            for (const auto& key : loadableKeys (provider, folder, category, options.extension))
            {
                const auto isFactory = options.isFactoryOverride ? options.isFactoryOverride (key)
                                                                 : provider.isFactoryPreset (key);
                juce::String keyCategory, name;

                // loadableKeys joins with "/", so a key that options.separator does not split is
                // kept with its whole text as the name.
                if (splitPresetKey (key, options.separator, keyCategory, name))
                    listing.byCategory[keyCategory].push_back ({ key, name, isFactory });
                else
                    listing.uncategorised.push_back ({ key, key, isFactory });
            }
        }
    }

    for (auto& [category, entries] : listing.byCategory)
    {
        sortCategory (category, entries);

        if (category != "User")
            listing.categories.push_back (category);
    }

    std::sort (listing.categories.begin(), listing.categories.end(), precedes);

    // The rotation moves "Factory" to the front and keeps the others in order: Bass, Factory, Lead
    // becomes Factory, Bass, Lead.
    if (const auto factory = std::find (listing.categories.begin(), listing.categories.end(), "Factory");
        factory != listing.categories.end())
        std::rotate (listing.categories.begin(), factory, factory + 1);

    sortByKey (listing.uncategorised);
    std::vector<PresetEntry> looseFactory, looseOther;

    for (const auto& entry : listing.uncategorised)
        (entry.isFactory ? looseFactory : looseOther).push_back (entry);

    const auto hasFactory = listing.byCategory.count ("Factory") > 0;

    // Loose factory entries lead the list either way: added here without a "Factory" category, or
    // by the loop below right before that category's own entries.
    if (! hasFactory)
        append (listing.list, looseFactory);

    for (const auto& category : listing.categories)
    {
        if (category == "Factory")
            append (listing.list, looseFactory);

        // The names were taken from the keys of byCategory, so operator[] finds an entry here and
        // inserts none.
        append (listing.list, listing.byCategory[category]);
    }

    if (const auto user = listing.byCategory.find ("User"); user != listing.byCategory.end())
    {
        append (listing.list, user->second);
        // Held back until now so that the loop above does not add the user's entries and "User"
        // closes the category order.
        listing.categories.push_back ("User");
    }

    append (listing.list, looseOther);

    if (listing.list.empty())
    {
        listing.list = { makePlaceholderEntry() };
        // The menu builds its preset rows from the groups, not from list, so the placeholder has
        // to be in a group as well.
        listing.uncategorised = listing.list;
        listing.byCategory.clear();
        listing.categories.clear();
    }

    return listing;
}

juce::String makePresetDisplayName (const juce::String& key, const std::vector<PresetEntry>& entries,
                                    const juce::String& separator)
{
    const auto name = nameOfKey (key, separator);
    int sharing = 0;

    // The key's own entry counts as one, so a prefix needs a second match: with "Bass/Init" and
    // "Lead/INIT" listed, "Bass/Init" shows as "Bass • Init".
    for (const auto& entry : entries)
        if (nameOfKey (entry.key, separator).toLowerCase() == name.toLowerCase() && ++sharing == 2)
            return categoryOfKey (key, separator) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\xa2 ")) + name;

    return name;
}

} // namespace orvane::presets
