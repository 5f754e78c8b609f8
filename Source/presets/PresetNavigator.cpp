#include "presets/PresetNavigator.h"

#include <algorithm>

namespace orvane::presets
{

PresetNavigator::PresetNavigator (Provider& p, PresetListOptions o)
    : provider (p), options (std::move (o))
{
    rescan();
}

void PresetNavigator::rescan()
{
    listing = scanPresetFolder (provider, options);
}

void PresetNavigator::setCurrentPreset (const juce::String& key, bool isModified)
{
    currentKey = key.trim();
    modified = isModified;
}

bool PresetNavigator::tryLoad (const juce::String& key)
{
    if (key.isEmpty())
        return false;

    if (const auto file = provider.getFileForKey (key); file == juce::File() || ! file.existsAsFile())
        return false;

    if (onBeforeLoad)
        onBeforeLoad (key);

    if (! provider.loadPreset (key))
        return false;

    currentKey = key;
    modified = false;

    if (onLoaded)
        onLoaded (key);

    return true;
}

void PresetNavigator::loadWithFallback (const juce::String& key)
{
    const auto k = key.trim();

    if (k.isEmpty() || tryLoad (k))
        return;

    if (k != "Factory/Default" && tryLoad ("Factory/Default"))
        return;

    if (k != "Default" && tryLoad ("Default"))
        return;

    // A copy: a load may lead the owner to rescan.
    const auto entries = listing.list;

    for (const auto& entry : entries)
        if (tryLoad (entry.key))
            return;
}

void PresetNavigator::selectPrevious()
{
    step (-1);
}

void PresetNavigator::selectNext()
{
    step (1);
}

void PresetNavigator::step (int offset)
{
    // A copy: a load may lead the owner to rescan.
    const auto entries = listing.list;
    const auto n = (int) entries.size();

    if (n == 0)
        return;

    const auto found = std::find_if (entries.begin(), entries.end(), [this] (const PresetEntry& e) { return e.key == currentKey; });
    const auto listed = found != entries.end();
    const auto i = listed ? (int) std::distance (entries.begin(), found) : 0;

    // A preset that cannot be loaded is stepped over, so every good one stays in reach from
    // both sides; the current one is not tried again, which would throw its edits away.
    const auto candidates = listed && n > 1 ? n - 1 : n;

    for (int k = 1; k <= candidates; ++k)
        if (tryLoad (entries[(size_t) (((i + k * offset) % n + n) % n)].key))
            return;
}

juce::String PresetNavigator::getDisplayText() const
{
    return makePresetDisplayName (currentKey, listing.list, options.separator) + (modified ? " *" : "");
}

} // namespace orvane::presets
