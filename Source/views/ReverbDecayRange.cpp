#include "ReverbDecayRange.h"

#include "processor/ValueTexts.h"

#include <cmath>

namespace
{
constexpr float decayStart = 0.1f, decayEnd = 10.0f;
/** The parameter stores the knob position in hundredths. */
constexpr float parameterSteps = 100.0f;
} // namespace

float reverbDecayToNormalised (float seconds)
{
    return decayProportionFromSeconds (juce::jlimit (decayStart, decayEnd, seconds));
}

float reverbDecayFromNormalised (float proportion)
{
    return decaySecondsFromProportion (juce::jlimit (0.0f, 1.0f, proportion));
}

juce::NormalisableRange<float> makeReverbDecayRange()
{
    juce::NormalisableRange<float> range (
        decayStart, decayEnd,
        [] (float, float, float proportion) { return reverbDecayFromNormalised (proportion); },
        [] (float, float, float seconds) { return reverbDecayToNormalised (seconds); },
        [] (float, float, float seconds)
        {
            // A knob value between two of the parameter's steps would show a time the parameter
            // cannot hold.
            return reverbDecayFromNormalised (std::round (reverbDecayToNormalised (seconds) * parameterSteps) / parameterSteps);
        });
    range.interval = 0.01f;
    return range;
}
