#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <random>

/** The cabinet view's and selectors' choices as plain functions: arrow steps with wrap-around,
    the row the list menu opens on, the blend read-out and memory, the random pick, value texts. */
namespace CabChoices
{
/** The arrows: 1-based numbers in a list of count entries (at least 1), wrapping at both ends. */
int nextNumber (int current, int count);
int previousNumber (int current, int count);

/** The row the list menu scrolls into view when it opens: the ticked entry's own row (entries
    are 1-based; rows 0 to 2 are the commands and the separator), or the top without one. */
int menuInitialRow (int tickedEntry);

/** The blend read-out for the slider's value: "100% CAB 1", "100% CAB 2" or "70% / 30%". */
juce::String blendReadout (float value);

/** Where the blend slider sits for the cabinets' power: the parameter's value while both sound,
    else the end of the one that sounds, or the middle when neither does. */
float blendSliderPosition (bool on1, bool on2, float blend);

/** The blend remembered while one cabinet is off. */
struct BlendMemory
{
    float savedBlend = 0.5f;
    bool bothOn = true;

    /** A power change: the value the blend parameter must take now, if any. */
    std::optional<float> powerChanged (bool on1, bool on2, float currentBlend);

    /** A whole new state (preset load, host restore): remember what it holds, write nothing. */
    void reseed (bool on1, bool on2, float currentBlend);
};

/** A random 1-based entry of count that is not current and, when exclude is above 0, not
    exclude either (unless that leaves nothing); nothing for lists shorter than 2. */
std::optional<int> pickRandomIndex (int count, int current, int exclude, std::mt19937& generator);

/** The same with this thread's own generator, seeded once from the system's random source. */
std::optional<int> pickRandomIndex (int count, int current, int exclude);

/** "-3.5dB", "1.250ms", "26%". */
juce::String levelText (float decibels);
juce::String delayText (float milliseconds);
juce::String roomText (double sliderValue);
} // namespace CabChoices
