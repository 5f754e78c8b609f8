/*
 * Maps decay seconds to knob travel and back with a power curve, both ways using the skew of one
 * shared range.
 */
#include "ReverbDecayRange.h"

#include <cmath>

namespace
{
constexpr float decayStart = 0.1f, decayEnd = 10.0f, decayCentre = 5.0f;

const juce::NormalisableRange<float>& decayRange()
{
    // The skew is log 0.5 / log (4.9 / 9.9), about 0.986: 5 s lies 0.495 along the range and lands
    // on 0.5.
    static const juce::NormalisableRange<float> range (
        decayStart, decayEnd, 0.01f,
        (float) (std::log (0.5) / std::log ((decayCentre - decayStart) / (decayEnd - decayStart))));
    return range;
}
} // namespace

float reverbDecayToNormalised (float seconds)
{
    const auto s = juce::jlimit (decayStart, decayEnd, seconds);
    const auto p = juce::jlimit (0.0f, 1.0f, (s - decayStart) / (decayEnd - decayStart));
    return std::pow (p, decayRange().skew);
}

float reverbDecayFromNormalised (float proportion)
{
    auto p = juce::jlimit (0.0f, 1.0f, proportion);

    if (p > 0.0f)
        p = std::pow (p, 1.0f / decayRange().skew);

    // The result is not rounded to the 0.01 interval.
    return decayStart + (decayEnd - decayStart) * p;
}

juce::NormalisableRange<float> makeReverbDecayRange()
{
    return decayRange();
}
