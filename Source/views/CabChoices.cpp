/*
 * Works out list positions, blend values and display texts from plain arguments. Only the blend
 * memory and the per-thread random generator carry anything from one call to the next.
 */
#include "views/CabChoices.h"

#include <cmath>
#include <vector>

namespace CabChoices
{
int nextNumber (int current, int count)
{
    count = juce::jmax (1, count);
    // A number outside 1 to count - 1 goes to 1, so 0 (nothing selected) also steps to the first
    // entry.
    return current >= 1 && current < count ? current + 1 : 1;
}

int previousNumber (int current, int count)
{
    count = juce::jmax (1, count);
    // A number past the end lands on the last entry: 9 in a list of 5 gives 5.
    return current < 2 ? count : juce::jmin (current - 1, count);
}

int menuInitialRow (int tickedEntry)
{
    return tickedEntry >= 1 ? tickedEntry + 2 : 0;
}

juce::String blendReadout (float value)
{
    // The ends are compared exactly, so 0.001 is not an end and reads 99% / 1%.
    if (value == 0.0f)
        return "100% CAB 1";
    if (value == 1.0f)
        return "100% CAB 2";

    // Float arithmetic on purpose: 0.3 gives 70 / 30, where a double would give 69 / 31.
    const auto first = (int) ((1.0f - value) * 100.0f);
    return juce::String (first) + "% / " + juce::String (100 - first) + "%";
}

float blendSliderPosition (bool on1, bool on2, float blend)
{
    if (! on1)
        return on2 ? 1.0f : 0.5f;

    return on2 ? blend : 0.0f;
}

std::optional<float> BlendMemory::powerChanged (bool on1, bool on2, float currentBlend)
{
    const auto both = on1 && on2;
    std::optional<float> write;

    // Saved only on leaving the both-on state; later calls would see the end value written here
    // and lose the mix.
    if (bothOn && ! both)
    {
        savedBlend = currentBlend;

        if (on1)
            write = 0.0f;
        else if (on2)
            write = 1.0f;
    }
    else if (! bothOn && both)
    {
        write = savedBlend;
    }

    bothOn = both;
    return write;
}

void BlendMemory::reseed (bool on1, bool on2, float currentBlend)
{
    savedBlend = currentBlend;
    bothOn = on1 && on2;
}

std::optional<int> pickRandomIndex (int count, int current, int exclude, std::mt19937& generator)
{
    if (count < 2)
        return {};

    std::vector<int> candidates;

    for (int i = 1; i <= count; ++i)
        if (i != current && (exclude <= 0 || i != exclude))
            candidates.push_back (i);

    // With 2 entries, current 1 and exclude 2, nothing is left, so the exclusion is dropped and 2
    // is picked.
    if (candidates.empty())
        for (int i = 1; i <= count; ++i)
            if (i != current)
                candidates.push_back (i);

    if (candidates.empty())
        return {};

    std::uniform_int_distribution<size_t> pick (0, candidates.size() - 1);
    return candidates[pick (generator)];
}

std::optional<int> pickRandomIndex (int count, int current, int exclude)
{
    thread_local std::mt19937 generator { std::random_device{}() };
    return pickRandomIndex (count, current, exclude, generator);
}

juce::String levelText (float decibels)   { return juce::String (decibels, 1) + "dB"; }
juce::String delayText (float milliseconds) { return juce::String (milliseconds, 3) + "ms"; }

juce::String roomText (double sliderValue)
{
    return juce::String ((int) std::nearbyint (juce::jlimit (0.0, 1.0, sliderValue) * 100.0)) + "%";
}
} // namespace CabChoices
