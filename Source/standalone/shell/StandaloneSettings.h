#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace juce::gravlok_standalone
{
/** The standalone settings file: "GRAVLOK.settings", XML, in the user's application-data
    folder under "GRAVLOK" (~/.config/GRAVLOK), written 3000 ms after the last change. The
    framework would put it in ~/.GRAVLOK on Linux, so the folder is named in full. */
PropertiesFile::Options makeStandaloneSettingsOptions();

/** A boolean of the settings file: "true" or "1", "false" or "0" (any case, blanks around), as
    the framework writes them. Anything else, or no value, gives defaultValue: the framework's
    own reading takes any other text for false, which would start the program live on a
    damaged file. */
bool readBoolSetting (const PropertySet& settings, StringRef key, bool defaultValue);
} // namespace juce::gravlok_standalone
