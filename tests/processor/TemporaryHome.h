#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace testsupport
{
/** Points HOME at a new empty folder for a scope (the framework reads HOME each time it is
    asked for the application-data folder), then puts the previous HOME back and deletes the
    folder. Tests that touch preset files never see the real home. */
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : previous (std::getenv ("HOME") != nullptr ? juce::String (std::getenv ("HOME")) : juce::String()),
          folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("gravlok-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTemporaryHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

    /** Where the preset root of this home lies. */
    juce::File presetRoot() const { return folder.getChildFile (".config/orvane/GRAVLOK/Presets"); }

private:
    juce::String previous;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};
} // namespace testsupport
