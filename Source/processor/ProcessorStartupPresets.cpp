#include "processor/GravlokAudioProcessor.h"

#include "processor/PresetFolder.h"
#include "processor/ScopedAtomicFlag.h"
#include "processor/ShippedPresets.h"
#include "processor/StateTree.h"

// The preset work of the start-up timer's first tick, and the default preset. Message thread,
// except that a restore of unusable data may load the default on the host's thread.

namespace
{
constexpr juce::int64 maxPresetFileBytes = 16 * 1024 * 1024;
} // namespace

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

    shippedPresetsReady = true;
}

bool GravlokAudioProcessor::loadDefaultPreset()
{
    try
    {
        const auto file = getPresetRootFolder().getChildFile ("Factory").getChildFile ("Default.orv");
        juce::MemoryBlock bytes;
        juce::ValueTree tree;

        if (! readRegularFile (file, bytes, maxPresetFileBytes) || bytes.isEmpty()
            || ! parsePresetDocument (bytes.getData(), bytes.getSize(), tree))
            return false;

        // Drops the user-IR child too: the default leaves the user's impulse responses alone.
        repairParameterTree (parameters, tree);

        {
            const ScopedAtomicFlag suppress (suppressModifiedTracking);
            parameters.replaceState (tree);
        }

        writeOversamplingProperty();

        requestFullRefresh();
        markPresetClean ("Factory/Default");
        triggerAsyncUpdate();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void GravlokAudioProcessor::loadDefaultAfterUnusableState()
{
    // Loaded now when the shipped presets are in place, else by the first tick; the key is
    // right at once either way.
    defaultLoadWanted = true;

    if (shippedPresetsReady.load() && defaultLoadWanted.exchange (false) && loadDefaultPreset())
        return;

    markPresetClean ("Factory/Default");
}

void GravlokAudioProcessor::takePendingDefaultLoad()
{
    if (defaultLoadWanted.exchange (false))
        loadDefaultPreset();
}
