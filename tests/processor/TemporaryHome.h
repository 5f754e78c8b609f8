#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>

namespace testsupport
{
/** Points HOME at a new empty folder for a scope (the framework reads HOME each time it is
    asked for the application-data folder), with no XDG_CONFIG_HOME, then puts the previous
    ones back and deletes the folder. Tests that touch preset or settings files never see the
    real home. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : previous (std::getenv ("HOME") != nullptr ? juce::String (std::getenv ("HOME")) : juce::String()),
          previousConfigHome (std::getenv ("XDG_CONFIG_HOME") != nullptr ? std::optional<juce::String> (std::getenv ("XDG_CONFIG_HOME")) : std::nullopt),
          folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("gravlok-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~ScopedTemporaryHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);

        if (previousConfigHome.has_value())
            setenv ("XDG_CONFIG_HOME", previousConfigHome->toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");

        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

    /** Where the preset root of this home lies. */
    juce::File presetRoot() const { return folder.getChildFile (".config/orvane/GRAVLOK/Presets"); }

private:
    juce::String previous;
    std::optional<juce::String> previousConfigHome;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};
} // namespace testsupport
