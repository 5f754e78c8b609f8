#pragma once

#include "presets/PresetFiles.h"
#include "presets/PresetKeys.h"
#include "presets/PresetProvider.h"

#include <set>

namespace testsupport
{
/** A provider over a folder of empty preset files that records every load and fails the
    keys it is told to. */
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

    bool savePreset (const juce::String&, bool) override { return false; }
    bool deletePreset (const juce::String&) override { return false; }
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
    juce::StringArray loads;
    std::set<juce::String> failingKeys;
};
} // namespace testsupport
