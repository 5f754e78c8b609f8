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
            const OwnParameterWrites own (*this);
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

bool GravlokAudioProcessor::takePendingDefaultLoad()
{
    return defaultLoadWanted.exchange (false) && loadDefaultPreset();
}

void GravlokAudioProcessor::noteEarlyHostValue (const juce::String& parameterID, float plainValue) noexcept
{
    if (earlyHostValuesSettled.load() || ownParameterWriter.load() == std::this_thread::get_id())
        return;

    const auto i = indexOfSnapshotId (parameterID);

    if (i < 0)
        return;

    earlyHostValues[(size_t) i] = plainValue;
    earlyHostMask[(size_t) (i / 64)].fetch_or ((juce::uint64) 1 << (i % 64));
    earlyHostWrites.fetch_add (1);
}

void GravlokAudioProcessor::keepEarlyHostValues()
{
    const OwnParameterWrites own (*this);

    // Again while the host set more meanwhile, so its latest value is the one that stays (a few
    // passes at most: a host automating them meanwhile sets its own latest value anyway).
    for (auto [writes, passes] = std::pair { -1, 0 }; writes != earlyHostWrites.load() && passes < 8; ++passes)
    {
        writes = earlyHostWrites.load();

        for (int i = 0; i < snapshotCount; ++i)
        {
            if ((earlyHostMask[(size_t) (i / 64)].load() & ((juce::uint64) 1 << (i % 64))) == 0)
                continue;

            auto* parameter = snapshotParameters[(size_t) i];
            const auto value = parameter->convertTo0to1 (earlyHostValues[(size_t) i].load());

            if (parameter->getValue() != value)
                parameter->setValueNotifyingHost (value);
        }
    }
}
