#pragma once

#include "engine/UserIRBank.h"

#include <vector>

namespace cabtest
{

/** A user response made of the given taps, at the given rate. */
inline AmpCore::UserIRBank::IR makeIR (const std::vector<float>& taps, double sampleRate, const juce::String& name = "ir")
{
    AmpCore::UserIRBank::IR ir;
    ir.samples.setSize (1, (int) taps.size());

    for (size_t i = 0; i < taps.size(); ++i)
        ir.samples.setSample (0, (int) i, taps[i]);

    ir.sampleRate = sampleRate;
    ir.name = name;
    ir.path = "/irs/" + name + ".wav";
    return ir;
}

/** Publishes a new list of responses into the slot. */
inline void publish (AmpCore::UserIRBank::ListSlot& slot, const std::vector<std::vector<float>>& responses, double sampleRate)
{
    AmpCore::UserIRBank::LoadedSet set;

    for (size_t i = 0; i < responses.size(); ++i)
    {
        set.irs.push_back (makeIR (responses[i], sampleRate, "ir" + juce::String ((int) i + 1)));
        set.paths.add (set.irs.back().path);
    }

    AmpCore::UserIRBank::makeSharedList (slot, set);
}

/** A single tap: after the framework's normalisation it plays at +-0.125, whatever its size. */
inline std::vector<float> impulse (float value = 1.0f)
{
    return { value };
}

constexpr float normalisedGain = 0.125f;

} // namespace cabtest
