/*
 * Turns the WAV files compiled into the binary into a sorted catalogue of cabinet responses. The
 * resource table is copied into plain records, which are filtered by file name, checked by a walk
 * over their RIFF chunks, given a sort number and ordered. Catalogue entries keep pointers to the
 * embedded bytes, so no audio is copied. The functions hold no state except the last, which keeps
 * the finished list for the whole process.
 */
#include "FactoryCabs.h"

#include <BinaryData.h>
#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
bool hasId (const juce::uint8* chunk, const char* id)
{
    return std::memcmp (chunk, id, 4) == 0;
}

bool isUsableFormat (const juce::uint8* body, juce::uint64 size)
{
    // The fixed part of the chunk is 16 bytes, and the last field read below ends exactly there.
    if (size < 16)
        return false;

    const auto tag = juce::ByteOrder::littleEndianShort (body);
    const auto channels = juce::ByteOrder::littleEndianShort (body + 2);
    const auto sampleRate = juce::ByteOrder::littleEndianInt (body + 4);
    const auto bits = juce::ByteOrder::littleEndianShort (body + 14);

    // Tag 1 is integer PCM and 3 is IEEE float. The extensible tag is refused, even when it wraps
    // one of these.
    return (tag == 1 || tag == 3)
        && (channels == 1 || channels == 2)
        && sampleRate >= 8000 && sampleRate <= 384000
        && (bits == 16 || bits == 24 || bits == 32);
}

/** Every resource of the table, in table order. */
std::vector<EmbeddedResource> allEmbeddedResources()
{
    std::vector<EmbeddedResource> resources;
    resources.reserve ((size_t) BinaryData::namedResourceListSize);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* name = BinaryData::namedResourceList[i];
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        resources.push_back ({ name, BinaryData::getNamedResourceOriginalFilename (name), data, size });
    }

    return resources;
}
} // namespace

std::vector<EmbeddedResource> findEmbeddedResources (const juce::String& suffix)
{
    std::vector<EmbeddedResource> found;

    // The loop runs over a temporary copy of the table, so matching records can be moved out.
    for (auto& resource : allEmbeddedResources())
        if (resource.fileName.endsWithIgnoreCase (suffix) && resource.data != nullptr && resource.size >= 1)
            found.push_back (std::move (resource));

    std::stable_sort (found.begin(), found.end(), [] (const auto& a, const auto& b)
                      { return a.fileName.compareNatural (b.fileName) < 0; });
    return found;
}

bool isUsableWav (const void* data, size_t size)
{
    // 44 is the 12-byte RIFF header, an 8-byte chunk header with a 16-byte format body, and the
    // 8-byte data header. It also covers the fixed reads just below.
    if (data == nullptr || size < 44)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (! hasId (bytes, "RIFF") || ! hasId (bytes + 8, "WAVE"))
        return false;

    bool sawFormat = false, sawData = false;

    // 64-bit offsets: a 32-bit chunk size must not wrap the walk back into the file.
    for (juce::uint64 offset = 12; offset + 8 <= size;)
    {
        const auto* chunk = bytes + offset;
        const juce::uint64 chunkSize = juce::ByteOrder::littleEndianInt (chunk + 4);
        const auto bodyEnd = offset + 8 + chunkSize;

        // A chunk that claims more bytes than remain rejects the whole file, even if format and
        // data were already seen.
        if (bodyEnd > size)
            return false;

        if (hasId (chunk, "fmt "))
        {
            if (! isUsableFormat (chunk + 8, chunkSize))
                return false;
            sawFormat = true;
        }
        else if (hasId (chunk, "data"))
        {
            if (chunkSize == 0)
                return false;
            sawData = true;
        }

        // Chunks start on even offsets and the pad byte is not part of the stored size: a 5-byte
        // body in a chunk at 12 ends at 25, so the next chunk starts at 26.
        offset = bodyEnd + (chunkSize & 1);
    }

    return sawFormat && sawData;
}

int factoryCabSortNumber (const juce::String& fileName)
{
    const juce::String prefix ("Orv Cab ");

    if (! fileName.startsWithIgnoreCase (prefix) || ! fileName.endsWithIgnoreCase (".wav"))
        return INT_MAX;

    const auto number = fileName.substring (prefix.length()).upToLastOccurrenceOf (".wav", false, true).trim();
    // An empty string passes this test and ends up as 1 below, while a sign or an inner space
    // fails it.
    if (! number.containsOnly ("0123456789"))
        return INT_MAX;

    juce::int64 value = 0;
    for (auto p = number.getCharPointer(); ! p.isEmpty();)
    {
        value = value * 10 + (juce::int64) (p.getAndAdvance() - '0');
        // Checked after each digit, so the value is below INT_MAX before the next multiplication
        // and the 64-bit sum cannot overflow however long the number is.
        if (value >= INT_MAX)
            return INT_MAX;
    }

    return (int) std::max<juce::int64> (value, 1);
}

std::vector<FactoryCab> buildFactoryCabs (const std::vector<EmbeddedResource>& resources)
{
    std::vector<FactoryCab> cabs;
    cabs.reserve (resources.size());

    for (const auto& resource : resources)
    {
        // The sign is tested before the cast, because a negative int would become a huge size_t.
        if (! resource.fileName.endsWithIgnoreCase (".wav") || resource.size <= 0
            || ! isUsableWav (resource.data, (size_t) resource.size))
            continue;

        cabs.push_back ({ resource.data, (size_t) resource.size,
                          resource.fileName.upToLastOccurrenceOf (".", false, false).trim(),
                          factoryCabSortNumber (resource.fileName) });
    }

    std::stable_sort (cabs.begin(), cabs.end(), [] (const auto& a, const auto& b)
    {
        // Numbers compare as integers, so 2 comes before 10, and names without a number, at
        // INT_MAX, go last. Files numbered 0 and 1 both sort as 1 and are then separated by name.
        if (a.sortNumber != b.sortNumber)
            return a.sortNumber < b.sortNumber;
        return a.name.compareNatural (b.name) < 0;
    });
    return cabs;
}

std::vector<FactoryCab> buildFactoryCabs()
{
    return buildFactoryCabs (allEmbeddedResources());
}

const std::vector<FactoryCab>& getFactoryCabs()
{
    // The language makes initialisation of a local static thread-safe: a second caller waits until
    // the first has finished building.
    static const auto cabs = buildFactoryCabs();
    return cabs;
}
