#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The range and defaults of the two cabinet selectors for a factory catalogue of a given
    size. The range never collapses to a single value (the framework cannot normalise an
    empty range), so a catalogue of 0 or 1 entries still yields 1..2; readers clamp the
    selection to the real catalogue.
*/
struct CabIndexRange
{
    int minimum = 1;
    int maximum = 2;
    int cab1Default = 1;
    int cab2Default = 1;
};

CabIndexRange cabIndexRangeFor (int factoryCabCount) noexcept;

/** The processor's 102 host-visible parameters in their nine groups. The order, the ids
    and their version hints are what hosts store projects and automation by: never change
    them. Reads the size of the factory cabinet catalogue.
*/
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The same layout for a catalogue of the given size. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (int factoryCabCount);
