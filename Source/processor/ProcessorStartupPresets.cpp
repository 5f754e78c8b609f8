#include "processor/GravlokAudioProcessor.h"

#include "processor/PresetFolder.h"
#include "processor/ScopedAtomicFlag.h"
#include "processor/ShippedPresets.h"
#include "processor/StateTree.h"

// The shipped preset files the start-up timer's tick writes (message thread), and the default
// preset, applied in the constructor and by a restore of unusable data (the host's thread).

void GravlokAudioProcessor::prepareShippedPresetsOnStartup()
{
    try
    {
        const auto stateType = StateTags::stateType.toString();
        prepareShippedPresets (getPresetRootFolder(), stateType, orvane::presets::listShippedPresets (stateType));
    }
    catch (...)
    {
        // Out of memory: the presets on disk stay as they were until the next start.
    }
}

bool GravlokAudioProcessor::loadDefaultPreset()
{
    // The built-in document, not its copy on disk: it is there before the first tick writes the
    // copy, and however the user's folder ended up.
    try
    {
        for (const auto& resource : findEmbeddedResources (".orv"))
        {
            if (resource.fileName != "Default.orv")
                continue;

            juce::ValueTree tree;

            if (! parsePresetDocument (resource.data, (size_t) resource.size, tree))
                return false;

            // Drops the user-IR child too: the default leaves the user's impulse responses alone.
            repairParameterTree (parameters, tree);

            {
                const ScopedAtomicFlag suppress (suppressModifiedTracking);
                parameters.replaceState (tree);
            }

            writeOversamplingProperty();
            markPresetClean ("Factory/Default");
            return true;
        }
    }
    catch (...)
    {
    }

    return false;
}
