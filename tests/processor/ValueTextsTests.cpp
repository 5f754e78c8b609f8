/*
 * Table-driven checks of the functions that turn parameter values into display text and typed text
 * back into values. Rows either hold just a text for one fixed parser, or carry a function pointer
 * with its name, so that one suite can run many formatters or parsers over the same test body. The
 * tests after the tables call the curve functions directly: decay time, chorus rate and the
 * log-centred mapping, with their ends, their inverses and arguments outside the range. The tests
 * share no state, so rows can be added or reordered freely.
 */
#include "engine/ProportionMapping.h"
#include "processor/ValueTexts.h"

#include <gtest/gtest.h>

namespace
{
// Holds no function pointer, because each suite that uses it calls one fixed parser.
struct ParseCase
{
    const char* text;
    float expected;
};

struct FormatCase
{
    // The signature takes a value and a maximum length, so a formatter with other arguments does
    // not compile as a row.
    juce::String (*format) (float, int);
    // Used only in the printed name of a case; the call goes through the pointer.
    const char* function;
    float value;
    const char* expected;
};

struct TypedCase
{
    float (*parse) (const juce::String&);
    const char* function;
    const char* text;
    float expected;
};

// GoogleTest finds these operators by argument-dependent lookup, so they must stay in the same
// namespace as the structs. Without them a failing case would be printed as raw bytes.
std::ostream& operator<< (std::ostream& stream, const ParseCase& c)   { return stream << '"' << c.text << '"'; }
std::ostream& operator<< (std::ostream& stream, const FormatCase& c)  { return stream << c.function << " (" << c.value << ")"; }
std::ostream& operator<< (std::ostream& stream, const TypedCase& c)   { return stream << c.function << " (\"" << c.text << "\")"; }

// Expands to two initialisers, the address and the spelling of the function, so FORMAT
// (formatHertz) becomes &formatHertz, "formatHertz". The pointer and the name must therefore stay
// the first two members of the row structs, in that order.
#define FORMAT(function) &function, #function
#define PARSE(function) &function, #function
} // namespace

//==============================================================================
class ParameterNumberParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P (ParameterNumberParsing, ReadsPlainNumbersWithOneUnitSuffix)
{
    EXPECT_FLOAT_EQ (parseParameterNumber (GetParam().text), GetParam().expected);
}

// The unit is optional, may follow a space and is matched in either case, as in "3 S" and "12DB".
// Only one unit is taken off, so "5 % dB" still holds a non-number and reads 0, and "%" alone
// leaves no digits. A result of 0 therefore means either a typed zero or unreadable text, and a
// caller can't tell them apart.
INSTANTIATE_TEST_SUITE_P (Texts, ParameterNumberParsing, ::testing::Values (
    ParseCase { " -6.5 dB ", -6.5f }, ParseCase { "250ms", 250.0f },  ParseCase { "2 sec", 2.0f },
    ParseCase { "50 %", 50.0f },      ParseCase { "1.5x", 1.5f },     ParseCase { "3 S", 3.0f },
    ParseCase { "12DB", 12.0f },      ParseCase { "+3", 3.0f },       ParseCase { "-.25", -0.25f },
    ParseCase { "7.", 7.0f },         ParseCase { "  7  ", 7.0f },
    // anything but plain decimal syntax reads 0
    ParseCase { "1e3", 0.0f },        ParseCase { "1,5", 0.0f },      ParseCase { "6 k", 0.0f },
    ParseCase { "--2", 0.0f },        ParseCase { ".", 0.0f },        ParseCase { "", 0.0f },
    ParseCase { "5-", 0.0f },         ParseCase { "1.2.3", 0.0f },    ParseCase { "%", 0.0f },
    ParseCase { "5 % dB", 0.0f },     ParseCase { "inf", 0.0f },      ParseCase { "nan", 0.0f }));

class FrequencyParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P (FrequencyParsing, ReadsHertzAndKilohertz)
{
    EXPECT_FLOAT_EQ (parseFrequency (GetParam().text), GetParam().expected);
}

// A bare number counts as hertz, and kHz in any case multiplies by 1000, so " 2.5 KHZ " gives
// 2500. A lone "k" is not a unit, so "6k" is unreadable and gives 0 rather than 6 or 6000.
INSTANTIATE_TEST_SUITE_P (Texts, FrequencyParsing, ::testing::Values (
    ParseCase { "6 kHz", 6000.0f },    ParseCase { "6kHz", 6000.0f },  ParseCase { " 2.5 KHZ ", 2500.0f },
    ParseCase { "440 Hz", 440.0f },    ParseCase { "440hz", 440.0f },  ParseCase { "440", 440.0f },
    ParseCase { "6k", 0.0f },          ParseCase { "Hz", 0.0f },       ParseCase { "abc", 0.0f }));

//==============================================================================
class ValueToText : public ::testing::TestWithParam<FormatCase> {};

TEST_P (ValueToText, ShowsUnitRoundingAndDecimals)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.format (c.value, 0), juce::String (c.expected));
    // Each expected text is longer than two characters ("OFF" is the shortest kind, with three),
    // so a formatter that obeyed the length would fail on every row.
    EXPECT_EQ (c.format (c.value, 2), juce::String (c.expected)) << "the maximum length is ignored";
}

// Knob values run from 0 to 10 and are clamped, then shown times ten: 7.26 gives 72.6 and so "73
// %", while 12 stops at "100 %". The gate shows -100 minus its value, so -25 reads "-75.0 dB", but
// values that round to zero, such as -0.04, read "OFF". Hertz below 1000 are cut, not rounded:
// 999.9 stays "999 Hz" and never becomes "1000 Hz". Milliseconds send halves to the even integer
// as the percentages do, so 1.5 and 2.5 both show "2 ms".
INSTANTIATE_TEST_SUITE_P (Texts, ValueToText, ::testing::Values (
    FormatCase { FORMAT (formatKnobPercent), 5.0f, "50 %" },
    FormatCase { FORMAT (formatKnobPercent), 10.0f, "100 %" },
    FormatCase { FORMAT (formatKnobPercent), 7.26f, "73 %" },
    FormatCase { FORMAT (formatKnobPercent), 12.0f, "100 %" },
    FormatCase { FORMAT (formatKnobPercent), -1.0f, "0 %" },
    FormatCase { FORMAT (formatKnobPercent), 1.25f, "12 %" },          // halves go to the even integer
    FormatCase { FORMAT (formatKnobPercent), 1.75f, "18 %" },
    FormatCase { FORMAT (formatDecibels), 6.0f, "6.0 dB" },
    FormatCase { FORMAT (formatDecibels), -6.0f, "-6.0 dB" },
    FormatCase { FORMAT (formatDecibels), 2.5f, "2.5 dB" },
    FormatCase { FORMAT (formatDecibelsNoNegativeZero), -0.04f, "0.0 dB" },
    FormatCase { FORMAT (formatDecibelsNoNegativeZero), -0.05f, "-0.1 dB" },
    FormatCase { FORMAT (formatDecibelsNoNegativeZero), 0.04f, "0.0 dB" },
    FormatCase { FORMAT (formatDecibelsNoNegativeZero), -12.34f, "-12.3 dB" },
    FormatCase { FORMAT (formatGateThreshold), 0.0f, "OFF" },
    FormatCase { FORMAT (formatGateThreshold), -0.04f, "OFF" },
    FormatCase { FORMAT (formatGateThreshold), -40.0f, "-60.0 dB" },       // shows the level the gate opens at
    FormatCase { FORMAT (formatGateThreshold), -100.0f, "0.0 dB" },
    FormatCase { FORMAT (formatGateThreshold), -0.1f, "-99.9 dB" },
    FormatCase { FORMAT (formatGateThreshold), -25.0f, "-75.0 dB" },
    FormatCase { FORMAT (formatMilliseconds), 249.6f, "250 ms" },
    FormatCase { FORMAT (formatMilliseconds), 1.5f, "2 ms" },
    FormatCase { FORMAT (formatMilliseconds), 2.5f, "2 ms" },
    FormatCase { FORMAT (formatMilliseconds), 0.4f, "0 ms" },
    FormatCase { FORMAT (formatPercentOfUnit), 0.5f, "50 %" },
    FormatCase { FORMAT (formatPercentOfUnit), 1.5f, "150 %" },
    FormatCase { FORMAT (formatPercentOfUnit), 0.125f, "12 %" },
    FormatCase { FORMAT (formatPercentOfUnit), 0.375f, "38 %" },
    FormatCase { FORMAT (formatDecaySeconds), 0.5f, "3.00 s" },
    FormatCase { FORMAT (formatDecaySeconds), 0.0f, "0.10 s" },
    FormatCase { FORMAT (formatDecaySeconds), 1.0f, "10.00 s" },
    FormatCase { FORMAT (formatDecaySeconds), 1.5f, "10.00 s" },
    FormatCase { FORMAT (formatDecaySeconds), -0.5f, "0.10 s" },
    FormatCase { FORMAT (formatFrequency), 999.0f, "999 Hz" },
    FormatCase { FORMAT (formatFrequency), 999.9f, "999 Hz" },
    FormatCase { FORMAT (formatFrequency), 20.0f, "20 Hz" },
    FormatCase { FORMAT (formatFrequency), 1000.0f, "1.00 kHz" },
    FormatCase { FORMAT (formatFrequency), 6000.0f, "6.00 kHz" },
    FormatCase { FORMAT (formatFrequency), 20000.0f, "20.00 kHz" },
    FormatCase { FORMAT (formatHertz), 0.15f, "0.15 Hz" },
    FormatCase { FORMAT (formatHertz), 5.0f, "5.00 Hz" }));

class TextToValue : public ::testing::TestWithParam<TypedCase> {};

TEST_P (TextToValue, ReadsTypedText)
{
    const auto& c = GetParam();
    // The tolerance is absolute because several expected values are 0, and because the decay
    // parser has to invert a curve rather than scale a number.
    EXPECT_NEAR (c.parse (c.text), c.expected, 1.0e-5f);
}

// For the knob a bare "7" is a position but a bare "50" is a percentage, giving 5; with the sign,
// "7 %" is always a percentage and gives 0.7. The gate undoes its display, -100 - (-60) = -40, yet
// "junk" gives 0, the OFF value, and not the -100 that a typed "0 dB" gives. Feedback is held
// between 0.01 and 1.5, so "0" does not reach zero. Decay seconds outside 0.1 to 10 land on the
// ends, 0 and 1.
INSTANTIATE_TEST_SUITE_P (Texts, TextToValue, ::testing::Values (
    TypedCase { PARSE (parseKnobPercent), "50 %", 5.0f },
    TypedCase { PARSE (parseKnobPercent), "50", 5.0f },
    TypedCase { PARSE (parseKnobPercent), "7", 7.0f },
    TypedCase { PARSE (parseKnobPercent), "7 %", 0.7f },
    TypedCase { PARSE (parseKnobPercent), "150", 10.0f },
    TypedCase { PARSE (parseKnobPercent), "-3", 0.0f },
    TypedCase { PARSE (parseKnobPercent), "abc", 0.0f },
    TypedCase { PARSE (parseGateThreshold), "OFF", 0.0f },
    TypedCase { PARSE (parseGateThreshold), " OFF ", 0.0f },
    TypedCase { PARSE (parseGateThreshold), "-60 dB", -40.0f },
    TypedCase { PARSE (parseGateThreshold), "-60", -40.0f },
    TypedCase { PARSE (parseGateThreshold), "0 dB", -100.0f },
    TypedCase { PARSE (parseGateThreshold), "-75.5 dB", -24.5f },
    TypedCase { PARSE (parseGateThreshold), "off", 0.0f },
    TypedCase { PARSE (parseGateThreshold), "junk", 0.0f },
    TypedCase { PARSE (parsePercentOfUnit), "25", 0.25f },
    TypedCase { PARSE (parsePercentOfUnit), "25 %", 0.25f },
    TypedCase { PARSE (parsePercentOfUnit), "0.5", 0.005f },
    TypedCase { PARSE (parseFeedbackPercent), "150 %", 1.5f },
    TypedCase { PARSE (parseFeedbackPercent), "50", 0.5f },
    TypedCase { PARSE (parseFeedbackPercent), "0", 0.01f },
    TypedCase { PARSE (parseFeedbackPercent), "300", 1.5f },
    TypedCase { PARSE (parseDecaySeconds), "3 s", 0.5f },
    TypedCase { PARSE (parseDecaySeconds), "3 sec", 0.5f },
    TypedCase { PARSE (parseDecaySeconds), "3", 0.5f },
    TypedCase { PARSE (parseDecaySeconds), "10 s", 1.0f },
    TypedCase { PARSE (parseDecaySeconds), "20", 1.0f },
    TypedCase { PARSE (parseDecaySeconds), "0.1", 0.0f },
    TypedCase { PARSE (parseDecaySeconds), "0.05", 0.0f },
    TypedCase { PARSE (parseDecaySeconds), "junk", 0.0f }));

TEST (DecayMapping, SecondsAndProportionAreInverse)
{
    // The points lie on both sides of the centre and on both ends. Proportions outside 0 to 1
    // can't be used, since they are clamped on the way to seconds and would not come back.
    for (const auto p : { 0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f })
        EXPECT_NEAR (decayProportionFromSeconds (decaySecondsFromProportion (p)), p, 1.0e-5f) << p;
}

TEST (SwitchText, ShowsTheTextOfEachState)
{
    // The first text belongs to true and the second to false. The length of 3 passed below is
    // shorter than "Chorus", which must still come back whole.
    const auto text = makeSwitchText ("Vibrato", "Chorus");
    EXPECT_EQ (text (true, 0), juce::String ("Vibrato"));
    EXPECT_EQ (text (false, 3), juce::String ("Chorus"));
}

//==============================================================================
TEST (ChorusRateRange, TwoLinearHalvesMeetAtHalfAHertz)
{
    struct RateCase { float proportion; float rate; };
    // The lower half runs from 0.1 to 0.5 and the upper from 0.5 to 5. A proportion of 0.25 gives
    // 0.1 + 0.4 * 0.5 = 0.3, and 0.75 gives 0.5 + 4.5 * 0.5 = 2.75. The last two rows are clamped
    // to the ends.
    const RateCase cases[] { { 0.0f, 0.1f }, { 0.25f, 0.3f }, { 0.5f, 0.5f }, { 0.75f, 2.75f }, { 1.0f, 5.0f },
                             { -1.0f, 0.1f }, { 2.0f, 5.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (chorusRateFromProportion (0.1f, 5.0f, c.proportion), c.rate, 1.0e-6f) << c.proportion;

    for (const auto& c : cases)
    {
        // The clamped rows have no way back: the rate for -1 is 0.1, which maps to 0.
        if (c.proportion >= 0.0f && c.proportion <= 1.0f)
        {
            EXPECT_NEAR (chorusRateToProportion (0.1f, 5.0f, c.rate), c.proportion, 1.0e-6f) << c.rate;
        }
    }

    // In the lower half, (0.15 - 0.1) / 0.4 * 0.5 = 0.0625. The two rates after it lie outside the
    // range and land on its ends.
    EXPECT_NEAR (chorusRateToProportion (0.1f, 5.0f, 0.15f), 0.0625f, 1.0e-6f);
    EXPECT_NEAR (chorusRateToProportion (0.1f, 5.0f, 9.0f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (chorusRateToProportion (0.1f, 5.0f, 0.0f), 0.0f, 1.0e-6f);
}

TEST (ChorusRateRange, SnapsToHundredthsWithHalvesAwayFromZero)
{
    // 0.155 is 15.5 hundredths, which goes up to 16; the negative value mirrors it, where rounding
    // halves upwards would give -0.15.
    EXPECT_NEAR (snapToHundredth (0.1f, 5.0f, 0.155f), 0.16f, 1.0e-6f);
    EXPECT_NEAR (snapToHundredth (0.1f, 5.0f, -0.155f), -0.16f, 1.0e-6f);

    // The ends must snap onto the range itself, never a float step outside it.
    EXPECT_GE (snapToHundredth (0.1f, 5.0f, 0.1f), 0.1f);
    EXPECT_LE (snapToHundredth (0.1f, 5.0f, 5.0f), 5.0f);
    EXPECT_NEAR (snapToHundredth (0.1f, 5.0f, 2.754f), 2.75f, 1.0e-6f);
    EXPECT_NEAR (snapToHundredth (0.1f, 5.0f, 7.0f), 7.0f, 1.0e-6f) << "no clamping";
}

//==============================================================================
TEST (ProportionMapping, LogCentredCurvePassesThroughItsCentre)
{
    struct MapCase { float proportion; float seconds; };
    // The curve is bent even between its fixed points: a quarter gives 1.233, not the 1.55 halfway
    // between 0.1 and 3. The quarter values are written to three decimals, which sets the
    // tolerance of the loop.
    const MapCase cases[] { { 0.0f, 0.1f }, { 0.25f, 1.233f }, { 0.5f, 3.0f }, { 0.75f, 5.803f }, { 1.0f, 10.0f },
                            { -0.5f, 0.1f }, { 1.5f, 10.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (AmpCore::mapProportionLogCentred (c.proportion, 0.1f, 3.0f, 10.0f), c.seconds, 1.0e-3f) << c.proportion;

    // The centre has to be hit far more closely than the table's tolerance would show.
    EXPECT_NEAR (AmpCore::mapProportionLogCentred (0.5f, 0.1f, 3.0f, 10.0f), 3.0f, 3.0e-6f);
}

TEST (ProportionMapping, RepairsDegenerateArguments)
{
    // minimum raised to 0.05, maximum at least 0.05 above it, centre kept inside
    EXPECT_NEAR (AmpCore::mapProportionLogCentred (0.0f, 0.0f, 1.0f, 2.0f), 0.05f, 1.0e-6f);
    // The maximum of 0.5 lies below the minimum of 1, so it becomes 1 + 0.05, and the full
    // proportion returns that.
    EXPECT_NEAR (AmpCore::mapProportionLogCentred (1.0f, 1.0f, 1.0f, 0.5f), 1.05f, 1.0e-5f);
    // With all three equal, the range becomes 2 to 2.05, so any proportion falls within 0.06 of 2.
    EXPECT_NEAR (AmpCore::mapProportionLogCentred (0.7f, 2.0f, 2.0f, 2.0f), 2.0f, 0.06f);

    // Centres below, on and above the limits. At half the result is the centre in use, so the
    // strict comparisons show that it was moved inside the range and not merely onto an end.
    for (const auto centre : { -5.0f, 0.1f, 10.0f, 50.0f })
    {
        const auto value = AmpCore::mapProportionLogCentred (0.5f, 0.1f, centre, 10.0f);
        EXPECT_TRUE (std::isfinite (value)) << centre;
        EXPECT_GT (value, 0.1f) << centre;
        EXPECT_LT (value, 10.0f) << centre;
    }
}
