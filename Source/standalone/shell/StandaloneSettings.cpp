/*
 * Finds the settings file's path for saving and for reading, and reads booleans strictly, so that
 * unclear text leaves the default in force.
 */
#include "standalone/shell/StandaloneSettings.h"

namespace juce::gravlok_standalone
{
namespace
{
File getSettingsFileIn (const File& configFolder)
{
    return configFolder.getChildFile ("GRAVLOK").getChildFile ("GRAVLOK.settings");
}

File getHomeConfigFolder()
{
    return File::getSpecialLocation (File::userHomeDirectory).getChildFile (".config");
}
} // namespace

File getStandaloneSettingsFile()
{
    // An XDG_CONFIG_HOME that is no absolute path is to be ignored.
    const auto configHome = SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    return getSettingsFileIn (File::isAbsolutePath (configHome) ? File (configHome) : getHomeConfigFolder());
}

File getStandaloneSettingsFileToRead()
{
    const auto file = getStandaloneSettingsFile();
    // Where both folders are the same, both paths are equal and either choice is right.
    const auto former = getSettingsFileIn (getHomeConfigFolder());
    // A dangling symbolic link does not count as existing, but it still marks the chosen place, so
    // the former file is not read instead.
    return ! file.exists() && ! file.isSymbolicLink() && former.existsAsFile() ? former : file;
}

bool readBoolSetting (const PropertySet& settings, StringRef key, bool defaultValue)
{
    // " TRUE " gives true, "yes" gives defaultValue.
    const auto text = settings.getValue (key).trim();

    if (text == "1" || text.equalsIgnoreCase ("true"))
        return true;

    if (text == "0" || text.equalsIgnoreCase ("false"))
        return false;

    return defaultValue;
}
} // namespace juce::gravlok_standalone
