#include "UserIRBank.h"

#include "AudioFileChunks.h"
#include <cmath>
#include <limits>
#include <new>
#include <sys/stat.h>

namespace AmpCore
{

namespace
{
    // The framework's readers step through whole frames in a fixed block of a few kilobytes and
    // hang on a frame that does not fit it; no impulse response has anywhere near this many.
    constexpr unsigned int maxFileChannels = 64;

    // What the reader's header claims the samples take, against what the file holds: a header
    // may claim far more than it has, and n is sized from it.
    bool declaredSamplesFit (const juce::AudioFormatReader& reader, int64_t fileSize) noexcept
    {
        const auto bytesPerSample = (int64_t) juce::jmax (1u, reader.bitsPerSample / 8);
        return reader.lengthInSamples <= fileSize
            && reader.lengthInSamples * (int64_t) reader.numChannels * bytesPerSample <= fileSize;
    }

    // Opening a FIFO or a device as if it were an audio file could block or never end.
    bool isRegularFile (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    // "~/x.wav" depends on whose home it is, and a path from another system (C:\x.wav) names
    // nothing here: both count as missing.
    bool isAbsoluteHere (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~');
    }

    int64_t sampleBytesOf (const UserIRBank::LoadedSet& set) noexcept
    {
        int64_t bytes = 0;

        for (const auto& ir : set.irs)
            bytes += (int64_t) sizeof (float) * ir.samples.getNumSamples();

        return bytes;
    }

    // Mixes the first two channels to mono in place in channel 0 and reports what it holds.
    UserIRBank::LoadResult mixToMono (juce::AudioBuffer<float>& buffer) noexcept
    {
        auto* mono = buffer.getWritePointer (0);
        const auto n = buffer.getNumSamples();

        if (buffer.getNumChannels() > 1)
        {
            const auto* right = buffer.getReadPointer (1);

            for (int i = 0; i < n; ++i)
                mono[i] = (mono[i] + right[i]) * 0.5f;
        }

        bool anyNonZero = false;

        for (int i = 0; i < n; ++i)
        {
            if (! std::isfinite (mono[i]))
                return UserIRBank::LoadResult::notFinite;

            anyNonZero = anyNonZero || mono[i] != 0.0f;
        }

        return anyNonZero ? UserIRBank::LoadResult::loaded : UserIRBank::LoadResult::silent;
    }
}

//==============================================================================
void UserIRBank::makeSharedList (ListSlot& slot, LoadedSet& set)
{
    // One allocation for the vector and its control block.
    ListPtr fresh = std::make_shared<const List> (std::move (set.irs));
    set.irs = {};

    auto old = std::atomic_exchange (&slot.list, std::move (fresh));
    slot.listVersion.fetch_add (1);
    old.reset();   // freed here, or by whichever reader lets go of it last
}

UserIRBank::ListPtr UserIRBank::loadSharedList (const ListSlot& slot)
{
    return std::atomic_load (&slot.list);
}

juce::StringArray UserIRBank::collectNames (const ListSlot& slot)
{
    juce::StringArray names;

    if (const auto list = loadSharedList (slot))
        for (const auto& ir : *list)
            names.add (ir.name);

    return names;
}

juce::StringArray UserIRBank::collectPaths (const ListSlot& slot)
{
    juce::StringArray paths;

    if (const auto list = loadSharedList (slot))
        for (const auto& ir : *list)
            paths.add (ir.path);

    return paths;
}

void UserIRBank::destroyList (LoadedSet& set)
{
    set.paths.clearQuick();
    set.paths.minimiseStorageOverheads();
    std::vector<IR>().swap (set.irs);
}

//==============================================================================
bool UserIRBank::hasImpulseResponseExtension (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    return extension.equalsIgnoreCase (".wav") || extension.equalsIgnoreCase (".aif") || extension.equalsIgnoreCase (".aiff");
}

UserIRBank::LoadResult UserIRBank::loadIRFile (const juce::File& file, LoadedSet& set, juce::AudioFormatManager& formats)
{
    if (! isAbsoluteHere (file.getFullPathName()) || ! isRegularFile (file))
        return LoadResult::missing;

    if (! hasImpulseResponseExtension (file))
        return LoadResult::wrongType;

    if (! chunksFitInFile (file))
        return LoadResult::unreadable;

    try
    {
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || ! (reader->sampleRate > 0.0) || ! std::isfinite (reader->sampleRate)
            || reader->numChannels < 1 || reader->numChannels > maxFileChannels || reader->lengthInSamples < 1
            || ! declaredSamplesFit (*reader, file.getSize()))
            return LoadResult::unreadable;

        if ((double) reader->lengthInSamples / reader->sampleRate > maxSeconds)
            return LoadResult::tooLong;

        const auto n = (int) juce::jmin (reader->lengthInSamples, (juce::int64) std::numeric_limits<int>::max());

        if ((int) set.irs.size() >= maxResponses
            || sampleBytesOf (set) + (int64_t) sizeof (float) * n > maxSampleBytes)
            return LoadResult::overLimit;

        juce::AudioBuffer<float> buffer (juce::jmin (2, (int) reader->numChannels), n);

        if (! reader->read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, n))
            return LoadResult::unreadable;

        if (const auto content = mixToMono (buffer); content != LoadResult::loaded)
            return content;

        IR ir;
        ir.samples.setSize (1, n);
        ir.samples.copyFrom (0, 0, buffer, 0, 0, n);
        ir.sampleRate = reader->sampleRate;
        ir.name = file.getFileNameWithoutExtension();
        ir.path = file.getFullPathName();

        // Grow both first, so the two lists cannot come apart below.
        set.irs.reserve (set.irs.size() + 1);
        set.paths.ensureStorageAllocated (set.paths.size() + 1);
        set.paths.add (ir.path);
        set.irs.push_back (std::move (ir));
        return LoadResult::loaded;
    }
    catch (const std::bad_alloc&)
    {
        return LoadResult::outOfMemory;
    }
}

UserIRBank::LoadedSet UserIRBank::loadIRFiles (const juce::StringArray& paths)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    LoadedSet set;

    for (const auto& path : paths)
    {
        const auto trimmed = path.trim();

        if (isAbsoluteHere (trimmed))
            loadIRFile (juce::File (trimmed), set, formats);
    }

    return set;
}

} // namespace AmpCore
