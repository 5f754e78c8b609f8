#pragma once

#include <juce_core/juce_core.h>
#include <functional>

class GravlokAudioProcessor;

namespace orvane::presets
{

/** What preset files need of the editor's cabinet view: its two selectors. */
struct PresetCabinets
{
    virtual ~PresetCabinets() = default;

    /** Selector cab (1 or 2) shows a user response. */
    virtual bool isUserSource (int cab) = 0;

    /** The selector's 1-based number in its list. */
    virtual int getSelectedNumber (int cab) = 0;

    /** Points selector cab at a factory or user response; forceFactoryDefault picks factory 1. */
    virtual void applyPresetCabSelection (int cab, bool useUser, int index, bool forceFactoryDefault) = 0;
};

//==============================================================================
/** Preset files in the preset folder and the processor's state: reads and applies them, writes
    the current sound into "User", deletes user presets. Needs no window: the editor's provider
    forwards to it, handing over its cabinet view when it has one. Failures only return false.
    Message thread. */
class PresetStore
{
public:
    explicit PresetStore (GravlokAudioProcessor& processor);

    /** The preset root (getPresetRootFolder). */
    juce::File getPresetRoot() const;

    /** The key's file below the root; empty when the key is refused. */
    juce::File getFileForKey (const juce::String& key) const;

    /** True when file lies below root/User. */
    bool isInUserFolder (const juce::File& file) const;

    /** Reads, parses and applies the key's file. The open tab and the shortcut switch stay;
        an equaliser moved off its defaults switches the equaliser on unless the file names
        its switch; the saved user impulse responses are loaded as a host state loads them and
        the cabinets follow them. A file that is missing, not regular, too large, unreadable
        or not a preset changes nothing and gives false. */
    bool loadPreset (const juce::String& key, PresetCabinets* cabinets, const std::function<void()>& onPresetApplied);

    /** Writes the current sound, with the user impulse-response list and each cabinet's
        choice, to a file below "User" through a temporary file; true when the file holds the
        document. The current preset then is key, unmodified. */
    bool savePreset (const juce::String& key, bool overwrite, PresetCabinets* cabinets);

    /** Deletes a user preset's file; factory keys and missing files give false. */
    bool deletePreset (const juce::String& key);

private:
    GravlokAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStore)
};

} // namespace orvane::presets
