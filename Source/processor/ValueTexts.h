#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/*  The texts that hosts and controls show for parameter values, and the readers of typed
    text. All of them are pure (they allocate their strings, so never call them on the
    audio thread). The value-to-text functions take the framework's maximum-length
    argument and ignore it, so they fit the parameter attributes directly.
*/

//==============================================================================
/** Reads a plain number with at most one unit suffix ("%", "dB", "ms", "sec", "s", "x");
    anything else that is not a plain decimal number (exponents, commas, stray signs)
    reads as 0.
*/
float parseParameterNumber (const juce::String& text);

/** Reads a frequency in Hz; a "kHz" suffix multiplies by 1000, "Hz" is optional. */
float parseFrequency (const juce::String& text);

//==============================================================================
/** A 0..10 knob as percent of its travel: 5 shows "50 %". */
juce::String formatKnobPercent (float value, int maximumLength = 0);

/** Typed knob text: "50 %" and "50" both give 5, "7" gives 7; numbers above 10 are percent. */
float parseKnobPercent (const juce::String& text);

juce::String formatDecibels (float value, int maximumLength = 0);

/** As formatDecibels, but values that would print as "-0.0 dB" show "0.0 dB". */
juce::String formatDecibelsNoNegativeZero (float value, int maximumLength = 0);

/** The gate's stored value v opens it at -100 - v dB, which is what the text shows ("-60.0 dB"
    for -40) and what typed text means; values at the top of the range show "OFF".
*/
juce::String formatGateThreshold (float value, int maximumLength = 0);
float parseGateThreshold (const juce::String& text);

juce::String formatMilliseconds (float value, int maximumLength = 0);

/** A 0..1 fraction as percent: 0.25 shows "25 %". */
juce::String formatPercentOfUnit (float value, int maximumLength = 0);
float parsePercentOfUnit (const juce::String& text);

/** Percent typed for the delay feedback, kept inside 0.01..1.5. */
float parseFeedbackPercent (const juce::String& text);

/** The reverb decay knob position shown as its decay time: 0.5 shows "3.00 s". */
juce::String formatDecaySeconds (float value, int maximumLength = 0);
float parseDecaySeconds (const juce::String& text);

/** Below 1 kHz whole hertz ("999 Hz"), from 1 kHz on kilohertz ("6.00 kHz"). */
juce::String formatFrequency (float value, int maximumLength = 0);

/** Two decimals: 0.15 shows "0.15 Hz". */
juce::String formatHertz (float value, int maximumLength = 0);

//==============================================================================
/** The decay knob position to seconds (0.1 s at 0, 3 s at 0.5, 10 s at 1), and back. */
float decaySecondsFromProportion (float proportion);
float decayProportionFromSeconds (float seconds);

//==============================================================================
/** The chorus rate's range shape: two linear halves meeting at 0.5 Hz in the middle of
    the travel, snapped to hundredths. Shaped as the framework's range functions
    (range start, range end, value).
*/
float chorusRateFromProportion (float rangeStart, float rangeEnd, float proportion);
float chorusRateToProportion (float rangeStart, float rangeEnd, float rate);
float snapToHundredth (float rangeStart, float rangeEnd, float rate);

//==============================================================================
/** A bool parameter's text: textForTrue when on, else textForFalse. */
std::function<juce::String (bool, int)> makeSwitchText (const juce::String& textForTrue,
                                                        const juce::String& textForFalse);
