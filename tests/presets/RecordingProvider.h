#pragma once

#include "presets/PresetKeys.h"
#include "presets/PresetProvider.h"
#include "processor/PresetFiles.h"

#include <set>

namespace testsupport
{
/** A provider over a folder of preset files that records every load, save and delete and
    fails the keys it is told to. */
struct RecordingProvider : orvane::presets::Provider
{
    explicit RecordingProvider (juce::File presetRoot) : root (std::move (presetRoot)) {}

    juce::File getPresetRoot() override { return root; }
    juce::File getFileForKey (const juce::String& key) override { return orvane::presets::getFileForKey (root, key); }

    bool loadPreset (const juce::String& key) override
    {
        loads.add (key);
        return failingKeys.count (key) == 0;
    }

    /** Writes "saved <key>" into a user preset's file, as far as overwrite allows. */
    bool savePreset (const juce::String& key, bool overwrite) override
    {
        saves.add (key + (overwrite ? " (overwrite)" : ""));
        const auto file = getFileForKey (key);

        if (failingKeys.count (key) > 0 || isFactoryPreset (key) || file == juce::File() || (file.exists() && ! overwrite))
            return false;

        file.getParentDirectory().createDirectory();
        return file.replaceWithText ("saved " + key);
    }

    bool deletePreset (const juce::String& key) override
    {
        deletes.add (key);
        return ! isFactoryPreset (key) && failingKeys.count (key) == 0 && getFileForKey (key).existsAsFile()
            && getFileForKey (key).deleteFile();
    }

    bool isFactoryPreset (const juce::String& key) override { return orvane::presets::isFactoryPreset (key); }

    /** Makes root/relativePath (an empty file). */
    juce::File add (const juce::String& relativePath) const
    {
        const auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ({});
        return file;
    }

    juce::File root;
    juce::StringArray loads, saves, deletes;
    std::set<juce::String> failingKeys;
};
} // namespace testsupport
