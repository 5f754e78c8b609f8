#pragma once

#include <juce_core/juce_core.h>

/** The text with every run of white space (including the no-break spaces U+00A0, U+2007 and
    U+202F) turned into one space, trimmed at both ends. */
juce::String collapseWhitespace (const juce::String& text);
