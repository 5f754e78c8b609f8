/*
 * Reads and changes the shared impulse-response list and the index each cabinet holds into it. The
 * three changing methods take hostCallLock, alter the list or the channel engines, then trigger
 * the async update and recompute the modified flag. That flag comes from comparing a text form of
 * the present choice with the stored clean text.
 */
#include "processor/GravlokAudioProcessor.h"

#include "processor/UserIRState.h"

// The user impulse-response list and each cabinet's choice in it. Message thread (or the
// host's state call); the audio thread only reads the published list.

juce::StringArray GravlokAudioProcessor::getUserIRPaths() const
{
    return AmpCore::UserIRBank::collectPaths (userIRs);
}

juce::StringArray GravlokAudioProcessor::getUserIRNames() const
{
    return AmpCore::UserIRBank::collectNames (userIRs);
}

void GravlokAudioProcessor::setUserIRs (AmpCore::UserIRBank::LoadedSet set)
{
    const HostCallGuard lock (hostCallLock);

    AmpCore::UserIRBank::makeSharedList (userIRs, set);
    triggerAsyncUpdate();
    refreshUserIRModifiedFlag();
}

int GravlokAudioProcessor::getUserIRIndexForCab (int cab) const noexcept
{
    // The two setters below write the same index to every engine, so the first one answers for
    // all.
    return channelEngines[0].getUserIRIndex (cab);
}

void GravlokAudioProcessor::clearUserIRForCab (int cab)
{
    const HostCallGuard lock (hostCallLock);

    for (auto& engine : channelEngines)
        engine.clearUserIR (cab);

    triggerAsyncUpdate();
    refreshUserIRModifiedFlag();
}

void GravlokAudioProcessor::selectUserIRForCab (int cab, int index)
{
    const HostCallGuard lock (hostCallLock);

    for (auto& engine : channelEngines)
        engine.setUserIR (cab, index);

    triggerAsyncUpdate();
    refreshUserIRModifiedFlag();
}

juce::String GravlokAudioProcessor::currentUserIRText() const
{
    return userIRStateText (getUserIRIndexForCab (1), getUserIRIndexForCab (2), getUserIRPaths());
}

void GravlokAudioProcessor::refreshUserIRModifiedFlag()
{
    if (suppressModifiedTracking.load())
        return;

    juce::String clean;

    {
        // Only the copy is made under presetLock; building and comparing the texts happens after
        // it is released.
        const juce::ScopedLock lock (presetLock);
        clean = cleanUserIRText;
    }

    userIRModified = currentUserIRText() != clean;
    refreshModifiedState();
}
