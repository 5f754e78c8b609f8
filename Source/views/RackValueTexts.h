#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The text a rack knob's value read-out shows for the parameter it drives ("delayRackTime" for
    the delay time knob, which shows the division name while "delayRackSync" is on). Empty when the
    parameter is missing or of another kind, or is not a rack knob's. Needs no window. */
juce::String rackReadoutText (const juce::AudioProcessorValueTreeState&, const juce::String& parameterId);
