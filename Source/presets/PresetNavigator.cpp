#include "presets/PresetNavigator.h"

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
    const auto n = (int) listing.list.size();

    if (n == 0)
        return;

    int i = 0;

    for (int j = 0; j < n; ++j)
    {
        if (listing.list[(size_t) j].key == currentKey)
        {
            i = j;
            break;
        }
    }

    loadWithFallback (listing.list[(size_t) ((n + offset + i) % n)].key);
}

juce::String PresetNavigator::getDisplayText() const
{
    return makePresetDisplayName (currentKey, listing.list, options.separator) + (modified ? " *" : "");
}

} // namespace orvane::presets
