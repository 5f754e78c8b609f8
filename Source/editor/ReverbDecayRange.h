#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/*  The reverb decay knob's range: 0.1 to 10 s, interval 0.01, skewed so 5 s sits at mid-travel. */
float reverbDecayToNormalised (float seconds);
float reverbDecayFromNormalised (float proportion);
juce::NormalisableRange<float> makeReverbDecayRange();
