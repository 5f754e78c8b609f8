#pragma once

#include <juce_core/juce_core.h>

namespace orvane::presets
{

/** Everything the preset controller needs of storage and of the plug-in state. The editor
    implements it; the controller never touches files or the processor itself. Message thread. */
struct Provider
{
    virtual ~Provider() = default;

    /** The preset root; the folder need not exist. */
    virtual juce::File getPresetRoot() = 0;

    /** The key's preset file, or an empty file when the key is refused. */
    virtual juce::File getFileForKey (const juce::String& key) = 0;

    /** True when the preset was read and applied. */
    virtual bool loadPreset (const juce::String& key) = 0;

    /** True when the file was written and verified. */
    virtual bool savePreset (const juce::String& key, bool overwrite) = 0;

    /** True when the file was deleted. */
    virtual bool deletePreset (const juce::String& key) = 0;

    /** True when the key belongs to a category other than "User". */
    virtual bool isFactoryPreset (const juce::String& key) = 0;
};

} // namespace orvane::presets
