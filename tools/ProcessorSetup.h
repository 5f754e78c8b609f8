#pragma once

#include "processor/GravlokAudioProcessor.h"
#include "processor/PresetFolder.h"

#include <functional>
#include <map>
#include <vector>

// Shared by the benchmark and the render tool: drive the real processor offline.
namespace gravlok::tools
{

/** Sets a parameter by id to a plain value, as a host automation would. False for an unknown id. */
inline bool setPlainValue (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    for (auto* p : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
        {
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValue));
            return true;
        }
    }

    return false;
}

inline void applySettings (juce::AudioProcessor& processor, const std::map<juce::String, float>& settings)
{
    for (const auto& [id, value] : settings)
        setPlainValue (processor, id, value);
}

/** Mono or stereo input, always stereo output. */
inline bool setLayout (juce::AudioProcessor& processor, int inputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return processor.setBusesLayout (layout);
}

/** Loads a preset file the way the plug-in does: its own document parser, then the state
    restore (repair, user impulse responses, engine refresh). */
inline bool applyPresetFile (GravlokAudioProcessor& processor, const juce::File& file)
{
    constexpr juce::int64 maxPresetBytes = 16 * 1024 * 1024;
    juce::MemoryBlock bytes;
    juce::ValueTree preset;

    if (! readRegularFile (file, bytes, maxPresetBytes)
        || ! processor.parsePresetDocument (bytes.getData(), bytes.getSize(), preset))
        return false;

    const auto xml = preset.createXml();

    if (xml == nullptr)
        return false;

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

/** The options the offline tools share: a preset file, then parameter values on top. */
struct StateOptions
{
    juce::File preset;
    std::vector<std::pair<juce::String, float>> sets;

    /** Takes "--preset FILE" or "--set id=value" at args[i] (moving i past its value). False when
        args[i] is neither, or is malformed, in which case problem says why. */
    bool take (const juce::StringArray& args, int& i, juce::String& problem)
    {
        const auto next = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (args[i] == "--preset")
        {
            preset = juce::File::getCurrentWorkingDirectory().getChildFile (next());
            return true;
        }

        if (args[i] != "--set")
            return false;

        const auto kv = next();

        if (! kv.containsChar ('='))
            return (problem = "--set needs id=value"), false;

        sets.emplace_back (kv.upToFirstOccurrenceOf ("=", false, false), kv.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        return true;
    }

    /** Loads the preset, then sets the values; what failed, or an empty text. */
    juce::String applyTo (GravlokAudioProcessor& processor) const
    {
        if (preset != juce::File() && ! applyPresetFile (processor, preset))
            return "cannot read preset " + preset.getFullPathName();

        for (const auto& [id, value] : sets)
            if (! setPlainValue (processor, id, value))
                return "unknown parameter " + id;

        return {};
    }
};

/** Walks a tool's command line: the state options, then the tool's own options through
    takeOption (the option and a reader of its value; false when unknown or malformed, with the
    problem set or left for "unknown option"), and everything else as positional arguments. */
inline bool walkArguments (const juce::StringArray& args, StateOptions& state, juce::StringArray& positional,
                           juce::String& problem,
                           const std::function<bool (const juce::String&, const std::function<juce::String()>&)>& takeOption)
{
    for (int i = 0; i < args.size(); ++i)
    {
        if (state.take (args, i, problem))
            continue;
        if (problem.isNotEmpty())
            return false;

        const auto& a = args[i];

        if (! a.startsWith ("--"))
        {
            positional.add (a);
            continue;
        }

        const std::function<juce::String()> value = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (! takeOption (a, value))
        {
            if (problem.isEmpty())
                problem = "unknown option " + a;
            return false;
        }
    }

    return true;
}

} // namespace gravlok::tools
