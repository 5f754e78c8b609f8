#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace AmpCore
{

/** How much faster than the host the drive section (RADID, ZIZ, the amplifier channels, power
    stage and sag) runs. Off is the plain host-rate chain. */
enum class OversamplingChoice
{
    off,
    x2,
    x4,
    x8
};

constexpr std::array<OversamplingChoice, 4> oversamplingChoices { OversamplingChoice::off, OversamplingChoice::x2,
                                                                   OversamplingChoice::x4, OversamplingChoice::x8 };

/** What a new processor plays, and what a missing or unknown stored value reads as. */
constexpr OversamplingChoice defaultOversampling = OversamplingChoice::x4;

/** "Off", "2x", "4x", "8x": the menu's words and the value kept in the state. */
juce::String oversamplingName (OversamplingChoice choice);

/** The choice a text names, ignoring case and blanks ("off", "4X"); nothing for anything else. */
std::optional<OversamplingChoice> findOversampling (const juce::String& text);

/** A stored value: the choice it names, or the default. */
OversamplingChoice readOversampling (const juce::String& text);

/** The factor at a host rate: the choice's own; from 88.2 kHz on, halved as often as needed to
    keep the inner rate at or below 192 kHz (and never below 1). */
int oversamplingFactor (OversamplingChoice choice, double hostRate) noexcept;

/** The delay the resampling filters add at a host rate, in whole host samples: what the
    processor reports to the host. 0 wherever the factor is 1. */
int oversamplingLatency (OversamplingChoice choice, double hostRate);

} // namespace AmpCore
