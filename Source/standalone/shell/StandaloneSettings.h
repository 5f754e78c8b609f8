#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace juce::gravlok_standalone
{
/** Where the standalone settings file lies: "GRAVLOK/GRAVLOK.settings" in $XDG_CONFIG_HOME,
    or in ~/.config where that is not set. */
File getStandaloneSettingsFile();

/** A boolean of the settings file: "true" or "1", "false" or "0" (any case, blanks around), as
    the framework writes them. Anything else, or no value, gives defaultValue: the framework's
    own reading takes any other text for false, which would start the program live on a
    damaged file. */
bool readBoolSetting (const PropertySet& settings, StringRef key, bool defaultValue);
} // namespace juce::gravlok_standalone
