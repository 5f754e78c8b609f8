/*
 * Converts an oversampling choice to and from its display text, and works out the factor really
 * used at a host rate and the delay it adds. The latency goes through the same factor calculation,
 * so it matches the reduced factor at high rates.
 */
#include "Oversampling.h"
#include "HalfBandStages.h"

namespace AmpCore
{

juce::String oversamplingName (OversamplingChoice choice)
{
    switch (choice)
    {
        case OversamplingChoice::off: return "Off";
        case OversamplingChoice::x2:  return "2x";
        case OversamplingChoice::x4:  return "4x";
        case OversamplingChoice::x8:  return "8x";
    }

    return "Off";
}

std::optional<OversamplingChoice> findOversampling (const juce::String& text)
{
    const auto wanted = text.trim();

    for (auto choice : oversamplingChoices)
        if (wanted.equalsIgnoreCase (oversamplingName (choice)))
            return choice;

    return std::nullopt;
}

OversamplingChoice readOversampling (const juce::String& text)
{
    return findOversampling (text).value_or (defaultOversampling);
}

int oversamplingFactor (OversamplingChoice choice, double hostRate) noexcept
{
    constexpr double highestInnerRate = 192000.0;
    constexpr double lowestHalvingRate = 88200.0;
    // The shift needs the enumerators to count 0 to 3 for 1x to 8x. At 96 kHz, 8x is halved twice
    // to 2x, which runs at 192 kHz.
    auto factor = 1 << (int) choice;

    // Below 88.2 kHz every factor is kept: 8x at 48 kHz runs at 384 kHz.
    while (factor > 1 && hostRate >= lowestHalvingRate - 1.0 && hostRate * factor > highestInnerRate + 1.0)
        factor /= 2;

    return factor;
}

int oversamplingLatency (OversamplingChoice choice, double hostRate)
{
    // Designs the filter stages anew on each call, so keep it off the audio thread.
    return (int) std::lround (HalfBandStages::roundTripDelay (oversamplingFactor (choice, hostRate)));
}

} // namespace AmpCore
