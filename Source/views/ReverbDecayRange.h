#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/*  The reverb decay knob's scale, in seconds: the curve the parameter's text and the reverb use
    (0.1 s at 0, 3 s at mid-travel, 10 s at 1), so knob, read-out, host and sound agree. */
float reverbDecayToNormalised (float seconds);
float reverbDecayFromNormalised (float proportion);

/** 0.1 to 10 s on that curve; values snap to the seconds of the parameter's own 0.01 steps. */
juce::NormalisableRange<float> makeReverbDecayRange();
