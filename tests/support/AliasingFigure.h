#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testsupport
{
/** How far the energy between the harmonics of a tone lies below the harmonics' own, in dB.

    One second of the output from 0.5 s on, channels averaged, under a Blackman window, zero-padded
    to the next power of two for the transform. Bins within 8 Hz of a multiple of toneHz (from the
    tone itself up to half the rate) are harmonic; every other bin from 20 Hz to 20 kHz is between
    the harmonics. The figure is 10 * log10 (between / harmonic). A steady input tone that the
    chain bends only into harmonics gives a very low figure; partials folded back from above half
    the rate land between the harmonics and raise it; the window's own leakage past 8 Hz keeps even
    a pure tone near -72 dB. The output must hold at least 1.5 s. */
double aliasingFigureDb (const juce::AudioBuffer<float>& output, double sampleRate, double toneHz);
} // namespace testsupport
