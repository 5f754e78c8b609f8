/*
 * Builds the read-out text by matching the parameter's id and formatting its current value with a
 * unit. Values are read from the state on each call and nothing is kept, so the text follows the
 * parameter rather than the slider. Ids without a branch give an empty string.
 */
#include "views/RackValueTexts.h"

#include "views/ReverbDecayRange.h"

namespace
{
juce::String whole (float v) { return juce::String (juce::roundToInt (v)); }
juce::String fixed (float v, int decimals) { return juce::String (v, decimals); }

bool isOn (const juce::AudioProcessorValueTreeState& state, const char* id)
{
    const auto* raw = state.getRawParameterValue (id);
    return raw != nullptr && raw->load() > 0.5f;
}
} // namespace

juce::String rackReadoutText (const juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    if (id == "delayRackTime" && isOn (state, "delayRackSync"))
    {
        const auto* division = state.getParameter ("delayRackDivision");
        return division != nullptr ? division->getCurrentValueAsText() : juce::String();
    }

    const auto* parameter = state.getParameter (id);
    const auto* raw = state.getRawParameterValue (id);

    if (parameter == nullptr || raw == nullptr)
        return {};

    const auto v = raw->load();
    const auto isFloat = dynamic_cast<const juce::AudioParameterFloat*> (parameter) != nullptr;
    const auto normalised = parameter->convertTo0to1 (v);

    if (id == "delayRackTime" || id == "reverbRackPredelay")
        return whole (v) + "ms";

    if (id == "delayRackFeedback")
    {
        // A range ending above 1 already holds the feedback as a ratio, so 1.1 reads 110%.
        // Otherwise the normalised position is spread over 0 to 200%, so 0.5 reads 100%.
        if (parameter->getNormalisableRange().end > 1.001f)
            return whole (v * 100.0f) + "%";

        return isFloat ? whole (juce::jlimit (0.0f, 200.0f, normalised * 200.0f)) + "%" : juce::String();
    }

    if (id == "delayRackModDepth" || id == "delayRackMix" || id == "reverbRackMix" || id == "reverbRackShimmer"
        || id == "chorusRackDepth" || id == "chorusRackMix")
        return isFloat ? whole (normalised * 100.0f) + "%" : juce::String();

    if (id == "delayRackLevel")
        return fixed (v, 1) + "dB";

    // This parameter holds the knob's position rather than seconds, so it goes through the decay
    // curve first: 0.5 reads 3.00s.
    if (id == "reverbRackDecay")
        return fixed (reverbDecayFromNormalised (v), 2) + "s";

    if (id == "reverbRackHpf" || id == "reverbRackLpf")
        return whole (v) + "hz";

    if (id == "chorusRackRate")
        return fixed (v, 2) + "hz";

    return {};
}
