/*
 * Turns a preset listing into the flat sequence of rows that the popup shows. A RowMaker first
 * counts how many listed presets share each name, then appends headers and sorted groups to its
 * rows; the counting has to come first because both the row texts and the sorting depend on it.
 * buildPresetMenuRows fixes the order of the groups and closes with the action rows, whose labels
 * are looked up by kind in a separate function.
 */
#include "presets/PresetMenuRows.h"

#include "presets/PresetKeys.h"

#include <algorithm>

namespace orvane::presets
{
namespace
{
using Kind = PresetMenuRowKind;

/** The text after the last separator; the whole key without one. */
juce::String presetNameOfKey (const juce::String& key, const juce::String& separator)
{
    // Unlike nameOfKey, this needs no category in front: "/Sub" gives "Sub", where nameOfKey
    // returns the whole key.
    const auto last = separator.isEmpty() ? -1 : key.lastIndexOf (separator);
    return last < 0 ? key : key.substring (last + separator.length());
}

// Collects the rows for one listing. It keeps a reference to that listing, which must therefore
// outlive it, while the current key and the separator are copied.
class RowMaker
{
public:
    RowMaker (const PresetListing& l, const juce::String& current, const juce::String& sep)
        : listing (l), currentKey (current), separator (sep)
    {
        for (const auto& entry : listing.list)
            ++nameCounts[presetNameOfKey (entry.key, separator).toLowerCase()];
    }

    void addCategory (const juce::String& category)
    {
        rows.push_back ({ Kind::category, category, category.toUpperCase(), false });
    }

    /** Adds the entries sorted by their row text; "Factory/Default" first when asked. */
    void addGroup (std::vector<PresetEntry> entries, bool defaultFirst)
    {
        const auto isDefault = [defaultFirst] (const PresetEntry& e) { return defaultFirst && e.key == "Factory/Default"; };
        // Sorting by row text lets a prefix move a preset away from its place in the navigation
        // list: in the category Lead, a shared "Init" reads "Lead • Init" and lands after "Kick".
        std::sort (entries.begin(), entries.end(), [&] (const PresetEntry& a, const PresetEntry& b)
        {
            if (isDefault (a) != isDefault (b))
                return isDefault (a);

            return compareNaturalIgnoringCase (textFor (a), textFor (b)) < 0;
        });

        for (const auto& entry : entries)
            rows.push_back ({ Kind::preset, entry.key, textFor (entry), entry.key == currentKey });
    }

    std::vector<PresetEntry> category (const juce::String& name) const
    {
        const auto found = listing.byCategory.find (name);
        return found != listing.byCategory.end() ? found->second : std::vector<PresetEntry>();
    }

    std::vector<PresetEntry> uncategorised (bool factory) const
    {
        std::vector<PresetEntry> entries;

        for (const auto& entry : listing.uncategorised)
            if (entry.isFactory == factory)
                entries.push_back (entry);

        return entries;
    }

    juce::String textFor (const PresetEntry& entry) const
    {
        const auto name = presetNameOfKey (entry.key, separator);
        const auto count = nameCounts.find (name.toLowerCase());

        if (count == nameCounts.end() || count->second < 2)
            return name;

        // A key with no text before a separator has no category to show, so the factory flag picks
        // the prefix.
        const auto first = separator.isEmpty() ? -1 : entry.key.indexOf (separator);
        const auto prefix = first > 0 ? entry.key.substring (0, first) : juce::String (entry.isFactory ? "Factory" : "User");
        return prefix + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\xa2 ")) + name;
    }

    std::vector<PresetMenuRow> rows;

private:
    const PresetListing& listing;
    juce::String currentKey, separator;
    std::map<juce::String, int> nameCounts;
};
} // namespace

std::vector<PresetMenuRow> buildPresetMenuRows (const PresetListing& listing, const juce::String& currentKey,
                                                const juce::String& separator, PresetMenuActions actions)
{
    RowMaker maker (listing, currentKey, separator);
    maker.rows.reserve (256);

    // Fetched before the header is decided, since loose factory presets alone are enough to show
    // it. The placeholder of an empty folder gets its row this way.
    const auto looseFactory = maker.uncategorised (true);

    if (listing.byCategory.count ("Factory") > 0 || ! looseFactory.empty())
    {
        maker.addCategory ("Factory");
        maker.addGroup (looseFactory, true);
        maker.addGroup (maker.category ("Factory"), true);
    }

    for (const auto& category : listing.categories)
    {
        // Both have fixed places outside this loop; without the skip their presets would appear
        // twice.
        if (category == "Factory" || category == "User")
            continue;

        maker.addCategory (category);
        maker.addGroup (maker.category (category), false);
    }

    maker.addCategory ("User");
    // Two calls, each sorting its own group, so loose presets follow those of the "User" category
    // instead of mixing with them, as in the navigation list.
    maker.addGroup (maker.category ("User"), false);
    maker.addGroup (maker.uncategorised (false), false);

    maker.rows.push_back ({ Kind::separator, {}, {}, false });
    maker.rows.push_back ({ Kind::saveAction, {}, {}, false });
    maker.rows.push_back ({ Kind::deleteAction, {}, {}, false });

    if (actions.selectUserIRs)
        maker.rows.push_back ({ Kind::selectUserIRsAction, {}, {}, false });

    if (actions.reloadDefaultIRs)
        maker.rows.push_back ({ Kind::reloadDefaultIRsAction, {}, {}, false });

    // rows is a member, which a plain return would copy; the maker is not used again.
    return std::move (maker.rows);
}

juce::String presetMenuActionLabel (PresetMenuRowKind kind)
{
    switch (kind)
    {
        case Kind::saveAction:             return "Save Preset";
        case Kind::deleteAction:           return "Delete Current Preset";
        case Kind::selectUserIRsAction:    return "Select User IRs";
        case Kind::reloadDefaultIRsAction: return "Reload Default IRs";
        // Named instead of covered by a default case, so a compiler that checks enum switches can
        // point out a kind added later.
        case Kind::category:
        case Kind::preset:
        case Kind::separator:              break;
    }

    return {};
}
} // namespace orvane::presets
