#pragma once

#include <juce_graphics/juce_graphics.h>

/*  Stack blur in place, one row pass then one column pass, every channel of a pixel on its own
    (ARGB channels as stored, premultiplied). Edge pixels repeat outward. The radius is clamped
    to 2..254. Allocates nothing.
*/
void stackBlurArgb (juce::Image& image, int radius);
void stackBlurRgb (juce::Image& image, int radius);
void stackBlurSingleChannel (juce::Image& image, int radius);
