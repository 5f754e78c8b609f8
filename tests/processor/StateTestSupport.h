/*
 * Gives the state tests a way to the processor's internal fields and short helpers for the usual
 * steps: set a parameter, save a state, edit it as XML and restore it. Blobs and XML convert both
 * ways through the framework's own host-state functions, so a test can take a saved state apart,
 * change it and feed it back as a host would.
 */
#pragma once

#include "processor/GravlokAudioProcessor.h"

#include <gtest/gtest.h>

/** Lets the state tests look at the clean snapshot and drive the start-up timer. */
struct GravlokStateTestAccess
{
    using Processor = GravlokAudioProcessor;

    // The two words are loaded one after the other, so they are one consistent picture only while
    // no other thread changes them.
    static std::array<juce::uint64, 2> mask (const Processor& p)  { return { p.modifiedMask[0].load(), p.modifiedMask[1].load() }; }
    static bool changePending (const Processor& p)                { return p.changePending.load(); }
    static void clearChangePending (Processor& p)                 { p.changePending = false; }
    static bool userIRModified (const Processor& p)               { return p.userIRModified.load(); }
    static int snapshotCount (const Processor& p)                 { return p.snapshotCount; }
    static int indexOfSnapshotId (const Processor& p, const juce::String& id) { return p.indexOfSnapshotId (id); }
    static void setSuppressTracking (Processor& p, bool on)       { p.suppressModifiedTracking = on; }
    static bool adoptCleanSnapshot (Processor& p, const juce::String& text) { return p.adoptCleanSnapshot (text); }
    // Runs the callback directly on the calling thread, so no message loop or waiting is needed.
    static void timerTick (Processor& p)                          { p.timerCallback(); }

    static juce::String presetDocument (const Processor& p)
    {
        // Held until the returned copy has been made, so the text can't change while it is copied.
        const juce::ScopedLock lock (p.presetLock);
        return p.presetDocument;
    }
};

namespace statetest
{
using Access = GravlokStateTestAccess;

inline juce::RangedAudioParameter& parameter (GravlokAudioProcessor& p, const juce::String& id)
{
    auto* found = p.parameters.getParameter (id);

    // Throwing makes a mistyped id fail the one test with its name, where using the null pointer
    // would end the whole run.
    if (found == nullptr)
        throw std::runtime_error (("no parameter " + id).toStdString());

    return *found;
}

/** Sets a parameter by its plain value, as a host would. */
inline void setPlain (GravlokAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto& target = parameter (p, id);
    target.setValueNotifyingHost (target.convertTo0to1 (plainValue));
}

inline float plain (GravlokAudioProcessor& p, const juce::String& id)
{
    // The id must exist: the pointer is used at once, without the check that parameter() makes.
    return p.parameters.getRawParameterValue (id)->load();
}

inline juce::MemoryBlock saveState (GravlokAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restoreState (GravlokAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** The host-state form of an XML element. */
inline juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    // Gives null for bytes that hold no readable XML, so check the result before using it.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}
} // namespace statetest
