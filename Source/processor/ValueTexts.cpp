/*
 * Turns parameter values into the texts shown for them and reads typed texts back. Typed text
 * passes through parseParameterNumber, which strips one unit, insists on plain decimal syntax and
 * answers 0 for what it can't read; the other readers then scale, clamp or bend that number. The
 * decay and chorus functions convert between a knob position and a real unit, each in a forward
 * and a backward form that must be changed together. Nothing here keeps state between calls.
 */
#include "processor/ValueTexts.h"

#include "engine/ProportionMapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The decay knob's two ends and the time at its middle; both directions of the mapping use these,
// so text and sound stay in step.
constexpr float decayMinimumSeconds = 0.1f;
constexpr float decayCentreSeconds = 3.0f;
constexpr float decayMaximumSeconds = 10.0f;
constexpr float chorusRateCentre = 0.5f;

/** Nearest integer with halves going to the even one (the default rounding mode). */
juce::String roundedText (float value)
{
    // The integer cast also drops the sign of a negative zero: -0.3 rounds to -0.0 and prints "0".
    return juce::String ((juce::int64) std::nearbyint (value));
}

juce::String withoutUnitSuffix (juce::String text)
{
    text = text.trim();

    if (text.endsWithChar ('%'))
        return text.dropLastCharacters (1).trim();

    // Order matters: "ms" must be tried before the bare "s", or "5 ms" would become "5 m" and then
    // read as 0. The first match returns, so a second suffix stays in the text and fails the
    // syntax check.
    for (auto* suffix : { "db", "ms", "sec", "s", "x" })
        if (text.endsWithIgnoreCase (suffix))
            return text.dropLastCharacters ((int) std::strlen (suffix)).trim();

    return text;
}

/** Plain decimal syntax only: an optional leading sign, digits and at most one point. */
bool isPlainDecimal (const juce::String& text)
{
    auto seenDigit = false;
    auto seenPoint = false;
    auto position = 0;

    for (auto c : text)
    {
        if (c == '+' || c == '-')
        {
            // A sign counts only as the very first character, so "-5" passes while "5-" and "+-5"
            // fail.
            if (position != 0)
                return false;
        }
        else if (c == '.')
        {
            if (seenPoint)
                return false;

            seenPoint = true;
        }
        else if (juce::CharacterFunctions::isDigit (c))
        {
            seenDigit = true;
        }
        else
        {
            return false;
        }

        ++position;
    }

    // Refuses "", "-" and ".", which hold no digit; "5." and ".5" both pass.
    return seenDigit;
}

/** The exponent of the log-centred decay curve: ln (ln 30 / ln 100) / ln 0.5. */
double decayCurveExponent()
{
    // With 0.1, 3 and 10 s this is 3.401 / 4.605 = 0.739, and the exponent comes to about 0.437.
    // The clamp and the fallback to 1 keep the logarithms and the later division by the exponent
    // usable if the constants change.
    const auto centrePosition = std::clamp (std::log ((double) decayCentreSeconds / decayMinimumSeconds)
                                                / std::log ((double) decayMaximumSeconds / decayMinimumSeconds),
                                            0.01, 0.99);
    const auto exponent = std::log (centrePosition) / std::log (0.5);
    return (std::isfinite (exponent) && exponent >= 0.05) ? exponent : 1.0;
}
} // namespace

//==============================================================================
float parseParameterNumber (const juce::String& text)
{
    const auto number = withoutUnitSuffix (text);

    if (number.isEmpty() || ! isPlainDecimal (number))
        return 0.0f;

    const auto value = number.getDoubleValue();
    // A digit string too long for a double reads as infinity and becomes 0.
    return std::isfinite (value) ? (float) value : 0.0f;
}

float parseFrequency (const juce::String& text)
{
    const auto lower = text.trim().toLowerCase();

    // "khz" must come first because it also ends in "hz". "6.5 kHz" leaves "6.5 ", which
    // parseParameterNumber trims, and gives 6500.
    if (lower.endsWith ("khz"))
        return parseParameterNumber (lower.dropLastCharacters (3)) * 1000.0f;

    if (lower.endsWith ("hz"))
        return parseParameterNumber (lower.dropLastCharacters (2));

    return parseParameterNumber (lower);
}

//==============================================================================
juce::String formatKnobPercent (float value, int)
{
    // A half goes to the even number: 0.25 becomes 2.5 and shows "2 %".
    return roundedText (std::clamp (value, 0.0f, 10.0f) * 10.0f) + " %";
}

float parseKnobPercent (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto number = parseParameterNumber (trimmed);
    // The sign settles small numbers: "7 %" gives 0.7 but "7" gives 7, and "10" stays 10 while
    // "11" becomes 1.1. formatKnobPercent writes the sign, so its own texts read back on the right
    // scale.
    const auto isPercent = trimmed.containsChar ('%') || number > 10.0f;
    return std::clamp (isPercent ? number * 0.1f : number, 0.0f, 10.0f);
}

juce::String formatDecibels (float value, int)
{
    return juce::String (value, 1) + " dB";
}

juce::String formatDecibelsNoNegativeZero (float value, int)
{
    return formatDecibels (std::abs (value) < 0.05f ? 0.0f : value);
}

// The stored value v opens the gate at -100 - v dB (hosts' projects and presets keep v), so the
// text shows that opening level and typed levels are turned back into v.
juce::String formatGateThreshold (float value, int)
{
    // Values from -0.05 up would otherwise print as an opening level of about -100.0 dB.
    return value >= -0.05f ? juce::String ("OFF") : formatDecibels (-100.0f - value);
}

float parseGateThreshold (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Unreadable text leaves the gate off rather than closing it at 0 dB.
    if (trimmed == "OFF" || ! isPlainDecimal (withoutUnitSuffix (trimmed)))
        return 0.0f;

    // "-60 dB" reads as -60 and gives -100 + 60 = -40, the value formatGateThreshold shows as
    // "-60.0 dB".
    return -100.0f - parseParameterNumber (trimmed);
}

juce::String formatMilliseconds (float value, int)
{
    return roundedText (value) + " ms";
}

juce::String formatPercentOfUnit (float value, int)
{
    return roundedText (value * 100.0f) + " %";
}

float parsePercentOfUnit (const juce::String& text)
{
    return parseParameterNumber (text) * 0.01f;
}

float parseFeedbackPercent (const juce::String& text)
{
    // "200 %" is held at 1.5; unreadable text reads as 0 and so ends at 0.01.
    return std::clamp (parseParameterNumber (text) * 0.01f, 0.01f, 1.5f);
}

juce::String formatDecaySeconds (float value, int)
{
    return juce::String (decaySecondsFromProportion (value), 2) + " s";
}

float parseDecaySeconds (const juce::String& text)
{
    // Unreadable text reads as 0 s, which the conversion lifts to the 0.1 s minimum, position 0.
    return decayProportionFromSeconds (parseParameterNumber (text));
}

juce::String formatFrequency (float value, int)
{
    if (value >= 1000.0f)
        return juce::String (value / 1000.0f, 2) + " kHz";

    // The cast cuts the fraction off, so 999.9 shows "999 Hz" and never "1000 Hz" just below the
    // switch to kilohertz.
    return juce::String ((juce::int64) value) + " Hz";
}

juce::String formatHertz (float value, int)
{
    return juce::String (value, 2) + " Hz";
}

//==============================================================================
float decaySecondsFromProportion (float proportion)
{
    return AmpCore::mapProportionLogCentred (std::clamp (proportion, 0.0f, 1.0f),
                                             decayMinimumSeconds, decayCentreSeconds, decayMaximumSeconds);
}

float decayProportionFromSeconds (float seconds)
{
    // Clamping first keeps zero and negative times away from the logarithm.
    const auto clampedSeconds = std::clamp ((double) seconds, (double) decayMinimumSeconds, (double) decayMaximumSeconds);
    const auto curvePosition = std::clamp (std::log (clampedSeconds / decayMinimumSeconds)
                                               / std::log ((double) decayMaximumSeconds / decayMinimumSeconds),
                                           0.0, 1.0);
    // Undoes the curve's exponent: 1 s lies at log position 0.5, and 0.5 to the power 1 / 0.437 is
    // about 0.205 of the travel.
    return (float) std::clamp (std::pow (curvePosition, 1.0 / decayCurveExponent()), 0.0, 1.0);
}

//==============================================================================
float chorusRateFromProportion (float rangeStart, float rangeEnd, float proportion)
{
    // For a range of 0.1 to 5 Hz, 0.25 gives 0.1 + 0.4 * 0.5 = 0.3 Hz and 0.75 gives 0.5 + 4.5 *
    // 0.5 = 2.75 Hz. Both halves give 0.5 Hz at the middle, so the join has no jump.
    const auto p = std::clamp (proportion, 0.0f, 1.0f);

    if (p <= 0.5f)
        return rangeStart + (chorusRateCentre - rangeStart) * 2.0f * p;

    return chorusRateCentre + (rangeEnd - chorusRateCentre) * 2.0f * (p - 0.5f);
}

float chorusRateToProportion (float rangeStart, float rangeEnd, float rate)
{
    // Needs rangeStart below 0.5 Hz, since the lower half divides by the distance between them,
    // and rangeEnd no smaller than rangeStart for the clamp.
    const auto r = std::clamp (rate, rangeStart, rangeEnd);

    if (r <= chorusRateCentre)
        return (r - rangeStart) * 0.5f / (chorusRateCentre - rangeStart);

    return 0.5f + (r - chorusRateCentre) * 0.5f / (rangeEnd - chorusRateCentre);
}

float snapToHundredth (float, float, float rate)
{
    // Snaps to whole hundredths counted from zero, not from the range start: 0.347 becomes 0.35.
    // The result is not clamped to the range.
    return std::round (rate * 100.0f) / 100.0f;
}

//==============================================================================
std::function<juce::String (bool, int)> makeSwitchText (const juce::String& textForTrue,
                                                        const juce::String& textForFalse)
{
    // Both texts are captured by value, so the returned function may outlive the arguments.
    return [textForTrue, textForFalse] (bool value, int) { return value ? textForTrue : textForFalse; };
}
