#include "standalone/shell/StandaloneSettings.h"

namespace juce::gravlok_standalone
{
File getStandaloneSettingsFile()
{
    // An XDG_CONFIG_HOME that is no absolute path is to be ignored.
    const auto configHome = SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto folder = File::isAbsolutePath (configHome) ? File (configHome)
                                                          : File::getSpecialLocation (File::userHomeDirectory).getChildFile (".config");
    return folder.getChildFile ("GRAVLOK").getChildFile ("GRAVLOK.settings");
}

bool readBoolSetting (const PropertySet& settings, StringRef key, bool defaultValue)
{
    const auto text = settings.getValue (key).trim();

    if (text == "1" || text.equalsIgnoreCase ("true"))
        return true;

    if (text == "0" || text.equalsIgnoreCase ("false"))
        return false;

    return defaultValue;
}
} // namespace juce::gravlok_standalone
