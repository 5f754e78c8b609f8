#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace juce::gravlok_standalone
{
/** The standalone settings file: "GRAVLOK.settings", XML, in the user's application-data
    folder under "GRAVLOK" (~/.config/GRAVLOK), written 3000 ms after the last change. The
    framework would put it in ~/.GRAVLOK on Linux, so the folder is named in full. */
PropertiesFile::Options makeStandaloneSettingsOptions();
} // namespace juce::gravlok_standalone
