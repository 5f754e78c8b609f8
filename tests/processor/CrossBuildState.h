#pragma once

#include <array>

// Settings both builds apply by parameter index before comparing their saved states.
struct CrossBuildParameterChange
{
    int index;
    float normalisedValue;
};

inline constexpr std::array<CrossBuildParameterChange, 5> crossBuildParameterChanges { {
    { 0, 0.75f },  // "inputGain"
    { 2, 0.5f },   // "gateThreshold"
    { 7, 0.0f },   // "channelSwitch": the 777
    { 21, 0.8f },  // "amp7170Gain"
    { 30, 1.0f },  // "amp7170Bright"
} };
