#pragma once

#include <juce_core/juce_core.h>

namespace AmpCore
{
/** True when the file is a RIFF or RF64 WAVE, or an AIFF or AIFC, and every chunk it declares
    lies inside the file. The framework's readers size some buffers from chunk headers before
    reading them, so a user's file must pass this before a reader is opened on it. */
bool chunksFitInFile (const juce::File& file);
} // namespace AmpCore
