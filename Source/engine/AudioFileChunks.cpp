#include "AudioFileChunks.h"

#include <cstring>

namespace AmpCore
{
namespace
{
    bool isTag (const char* bytes, const char* tag) noexcept
    {
        return std::memcmp (bytes, tag, 4) == 0;
    }
}

bool chunksFitInFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    const auto fileSize = in.getTotalLength();
    char outer[4] {}, form[4] {};

    if (fileSize < 12 || in.read (outer, 4) != 4)
        return false;

    in.skipNextBytes (4);   // the outer size: often wrong, and not what the readers trust

    if (in.read (form, 4) != 4)
        return false;

    const bool rf64 = isTag (outer, "RF64") && isTag (form, "WAVE");
    const bool wave = rf64 || (isTag (outer, "RIFF") && isTag (form, "WAVE"));
    const bool aiff = isTag (outer, "FORM") && (isTag (form, "AIFF") || isTag (form, "AIFC"));

    if (! wave && ! aiff)
        return false;

    juce::int64 position = 12;
    juce::int64 rf64DataSize = -1;

    while (fileSize - position >= 8)
    {
        char tag[4] {};

        if (! in.setPosition (position) || in.read (tag, 4) != 4)
            return false;

        const auto declared = (juce::uint32) (wave ? in.readInt() : in.readIntBigEndian());
        auto length = (juce::int64) declared;

        if (rf64 && isTag (tag, "ds64"))
        {
            in.skipNextBytes (8);   // the RIFF size
            rf64DataSize = in.readInt64();
        }
        else if (rf64 && isTag (tag, "data") && declared == 0xffffffffu)
        {
            length = rf64DataSize;
        }

        // A missing pad byte after the last chunk is harmless; anything else beyond the end is a lie.
        if (length < 0 || length > fileSize - position - 8)
            return false;

        position += 8 + length + (length & 1);
    }

    return true;
}
} // namespace AmpCore
