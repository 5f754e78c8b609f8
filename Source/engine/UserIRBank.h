#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace AmpCore
{

/** The user's own impulse responses: one list shared by the whole system. A published list
    is immutable; a change publishes a whole new list, so a reader keeps valid samples for as
    long as it holds the list it loaded. */
class UserIRBank
{
public:
    /** One user impulse response. */
    struct IR
    {
        juce::AudioBuffer<float> samples;   // one channel, the response as loaded
        double sampleRate = 0.0;            // the file's rate
        juce::String name;                  // display name
        juce::String path;                  // absolute file path
    };

    using List = std::vector<IR>;
    using ListPtr = std::shared_ptr<const List>;

    /** The processor's list slot. The pointer is only touched through loadSharedList and
        makeSharedList (atomic shared-pointer load and store); every publish advances the
        version, so a convolver can tell a new list from the old one at the same address. */
    struct ListSlot
    {
        ListPtr list;
        std::atomic<uint32_t> listVersion { 0 };
    };

    /** A loader's result: the responses and their paths, in the same order. */
    struct LoadedSet
    {
        std::vector<IR> irs;
        juce::StringArray paths;
    };

    /** Why a file was or was not added to a set. */
    enum class LoadResult
    {
        loaded,
        missing,        // no such regular file, or a path that is not absolute here
        wrongType,      // not .wav, .aif or .aiff
        unreadable,     // no reader, no channels, no samples, zero rate or a failed read
        tooLong,        // longer than maxSeconds at the file's own rate
        silent,         // every sample is 0
        notFinite,      // a sample is NaN or infinite
        overLimit,      // the set already holds maxResponses or would pass maxSampleBytes
        outOfMemory
    };

    static constexpr double maxSeconds = 3.0;
    static constexpr int maxResponses = 512;
    static constexpr int64_t maxSampleBytes = 256 * 1024 * 1024;

    //==============================================================================
    /** Moves the set's responses into a new shared list, publishes it with an atomic store
        and advances the version. The set's vector is left empty. Message thread. */
    static void makeSharedList (ListSlot& slot, LoadedSet& set);

    /** A counted copy of the current list (may be null). Any thread but the audio thread. */
    static ListPtr loadSharedList (const ListSlot& slot);

    static juce::StringArray collectNames (const ListSlot& slot);
    static juce::StringArray collectPaths (const ListSlot& slot);

    /** Frees a loaded set's responses and paths. */
    static void destroyList (LoadedSet& set);

    //==============================================================================
    /** Reads one file, mixes it to mono ((L + R) / 2 for two or more channels) and appends
        it to the set within the limits above. Reads the whole file: never the audio thread. */
    static LoadResult loadIRFile (const juce::File& file, LoadedSet& set, juce::AudioFormatManager& formats);

    /** Loads every path in order, skipping what cannot be loaded; a path that is not
        absolute on this system counts as missing. */
    static LoadedSet loadIRFiles (const juce::StringArray& paths);

    /** True for ".wav", ".aif" and ".aiff" in any case. */
    static bool hasImpulseResponseExtension (const juce::File& file);
};

} // namespace AmpCore
