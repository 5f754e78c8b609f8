#pragma once

#include "presets/PresetList.h"

namespace orvane::presets
{

/** The controller's logic without a window: the listing, the current key and its modified
    mark, loading with fallbacks and stepping with wrap-around. Reaches files and the plug-in
    state only through the provider. Message thread. */
class PresetNavigator
{
public:
    PresetNavigator (Provider& provider, PresetListOptions options);

    /** Called by tryLoad after the file check, before the provider loads. */
    std::function<void (const juce::String& key)> onBeforeLoad;

    /** Called by tryLoad after a successful load, once the key is current. */
    std::function<void (const juce::String& key)> onLoaded;

    //==============================================================================
    /** Rebuilds the listing. The current key and mark stay: they are the processor's, even
        when the key is not listed (any more). */
    void rescan();

    /** The processor's key (trimmed) and modified mark; loads nothing. */
    void setCurrentPreset (const juce::String& key, bool isModified);

    /** Loads a key whose file exists; on success it becomes current and unmodified. */
    bool tryLoad (const juce::String& key);

    /** The key, else "Factory/Default", else the user's "Default", else every listed entry in
        order; stops at the first that loads. A blank key does nothing. */
    void loadWithFallback (const juce::String& key);

    /** Loads the listed entry before or after the current one, wrapping around; one that does
        not load is stepped over in the same direction. When none loads nothing changes. */
    void selectPrevious();
    void selectNext();

    //==============================================================================
    /** The bar's text: the display name, " *" appended when modified. */
    juce::String getDisplayText() const;

    const juce::String& getCurrentKey() const noexcept { return currentKey; }
    bool isModified() const noexcept { return modified; }
    const PresetListing& getListing() const noexcept { return listing; }
    const PresetListOptions& getOptions() const noexcept { return options; }

private:
    void step (int offset);

    Provider& provider;
    PresetListOptions options;
    PresetListing listing;
    juce::String currentKey { "Factory/Default" };
    bool modified = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNavigator)
};

} // namespace orvane::presets
