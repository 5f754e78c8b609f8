#include "standalone/shell/StandaloneSettings.h"

namespace juce::gravlok_standalone
{
PropertiesFile::Options makeStandaloneSettingsOptions()
{
    PropertiesFile::Options options;
    options.applicationName = "GRAVLOK";
    options.filenameSuffix = ".settings";
    options.folderName = File::getSpecialLocation (File::userApplicationDataDirectory)
                             .getChildFile ("GRAVLOK").getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = PropertiesFile::storeAsXML;
    return options;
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
