#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace juce::gravlok_standalone
{
/** Where the standalone settings file is saved: "GRAVLOK/GRAVLOK.settings" in $XDG_CONFIG_HOME,
    or in ~/.config where that is not set. */
File getStandaloneSettingsFile();

/** Where the settings are read from at the start: that file, or the one in ~/.config where
    only that one is there (earlier builds kept it there whatever XDG_CONFIG_HOME said). */
File getStandaloneSettingsFileToRead();

/** A boolean of the settings file: "true" or "1", "false" or "0" (any case, blanks around), as
    the framework writes them. Anything else, or no value, gives defaultValue: the framework's
    own reading takes any other text for false, which would start the program live on a
    damaged file. */
bool readBoolSetting (const PropertySet& settings, StringRef key, bool defaultValue);
} // namespace juce::gravlok_standalone
