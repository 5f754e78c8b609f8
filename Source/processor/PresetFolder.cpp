#include "processor/PresetFolder.h"

#include "processor/FactoryCabs.h"
#include "processor/PresetDocument.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const secondSetNames[] {
    "BEEF 1.orv", "BEEF 2.orv", "BEEF 3.orv", "CRUNCHYNUT.orv", "DISTANT TIDE CLEAN.orv", "FAST N THRASH.orv",
    "FAST.orv", "HC RIFF 2.orv", "HC RIFF.orv", "HEAVY 1.orv", "HEAVY 2.orv", "HEAVY 3.orv", "HEAVY 4.orv",
    "HIGHER PLACE CLEAN.orv", "LEAD N KICKIN.orv", "RIFF CITY.orv", "RIFF MACHINE.orv", "SOLO MACHINE.orv"
};

/** A shipped entry with the bytes it installs. */
struct ShippedSource
{
    orvane::presets::ShippedPresetEntry entry;
    EmbeddedResource resource;
};

const EmbeddedResource* findResourceFor (const std::vector<EmbeddedResource>& embedded,
                                         const orvane::presets::ShippedPresetEntry& entry)
{
    for (const auto* name : { &entry.sourceName, &entry.fileName })
        for (const auto& resource : embedded)
            if (resource.fileName == *name)
                return &resource;

    return nullptr;
}

/** A category folder the hooks may write into: one plain name, never the user's. */
juce::String installableCategory (const juce::String& category)
{
    const auto name = category.removeCharacters ("/\\").trim();
    return name.isEmpty() || name == "." || name == ".." || name.equalsIgnoreCase ("User") ? juce::String() : name;
}

std::vector<ShippedSource> resolveSources (const std::vector<orvane::presets::ShippedPresetEntry>& entries)
{
    const auto embedded = findEmbeddedResources (".orv");
    std::vector<ShippedSource> sources;

    for (const auto& entry : entries)
        if (entry.fileName.isNotEmpty() && entry.category.isNotEmpty())
            if (const auto* resource = findResourceFor (embedded, entry))
                sources.push_back ({ entry, *resource });

    return sources;
}

void migrate (const juce::File& root, const std::vector<ShippedSource>& sources)
{
    if (! ensureDirectory (root))
        return;

    auto folders = root.findChildFiles (juce::File::findDirectories, false);
    folders.sort();

    for (const auto& source : sources)
    {
        const auto category = installableCategory (source.entry.category);

        if (category.isEmpty() || ! ensureDirectory (root.getChildFile (category)))
            continue;

        const auto target = root.getChildFile (category).getChildFile (source.entry.fileName);
        juce::Array<juce::File> candidates { root.getChildFile (source.entry.fileName) };

        for (const auto& folder : folders)
            if (const auto name = folder.getFileName().trim(); name != category && name != "User")
                candidates.add (folder.getChildFile (source.entry.fileName));

        for (const auto& candidate : candidates)
        {
            // Only a file that is byte for byte the shipped preset is ours to move or delete.
            if (candidate == target || ! fileHoldsBytes (candidate, source.resource.data, (size_t) source.resource.size))
                continue;

            if (target.existsAsFile())
            {
                if (! candidate.deleteFile())
                    break;
            }
            else if (! candidate.moveFileTo (target))
            {
                if (! candidate.copyFileTo (target))
                    break;

                candidate.deleteFile();
            }
        }
    }
}
} // namespace

//==============================================================================
juce::File getPresetRootFolder()
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (base == juce::File())
        return {};

    const auto vendor = base.getChildFile ("orvane");
    const auto mixedCase = vendor.getChildFile ("Gravlok");
    return (mixedCase.isDirectory() ? mixedCase : vendor.getChildFile ("GRAVLOK")).getChildFile ("Presets");
}

bool ensureDirectory (const juce::File& folder)
{
    if (folder == juce::File())
        return false;

    if (folder.isDirectory())
        return true;

    return ! folder.exists() && folder.createDirectory().wasOk() && folder.isDirectory();
}

juce::String shippedPresetCategory (const juce::String& fileName)
{
    for (const auto* name : secondSetNames)
        if (fileName == name)
            return "Gra";

    return "Factory";
}

juce::String normalisePresetKey (const juce::String& text)
{
    auto key = text.replaceCharacter ('\\', '/').trim();

    while (key.startsWithChar ('/'))
        key = key.substring (1).trimStart();

    while (key.endsWithChar ('/'))
        key = key.dropLastCharacters (1).trimEnd();

    return key.containsChar ('/') ? key.upToFirstOccurrenceOf ("/", false, false).trim() : key;
}

//==============================================================================
bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool readRegularFile (const juce::File& file, juce::MemoryBlock& destination, juce::int64 maxBytes)
{
    destination.reset();

    if (file == juce::File())
        return false;

    // Opened without blocking and checked on the open descriptor, so a FIFO or device that
    // takes the file's place in between is refused rather than waited on.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info {};
    auto ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes;

    if (ok)
    {
        destination.setSize ((size_t) info.st_size);
        size_t done = 0;

        while (ok && done < destination.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (destination.getData()) + done, destination.getSize() - done);
            ok = n > 0;
            done += ok ? (size_t) n : 0;
        }
    }

    ::close (fd);

    if (! ok)
        destination.reset();

    return ok;
}

bool fileHoldsBytes (const juce::File& file, const void* data, size_t size)
{
    if (data == nullptr || ! isRegularFile (file) || file.getSize() != (juce::int64) size)
        return false;

    juce::MemoryBlock contents;
    return readRegularFile (file, contents, (juce::int64) size)
        && contents.getSize() == size
        && std::memcmp (contents.getData(), data, size) == 0;
}

//==============================================================================
void migrateShippedPresets (const juce::File& root, const std::vector<orvane::presets::ShippedPresetEntry>& entries)
{
    migrate (root, resolveSources (entries));
}

void prepareShippedPresets (const juce::File& root, const juce::String& stateType,
                            const std::vector<orvane::presets::ShippedPresetEntry>& entries)
{
    if (! ensureDirectory (root))
        return;

    const auto sources = resolveSources (entries);
    migrate (root, sources);

    std::vector<orvane::presets::ShippedPresetFile> files;

    for (const auto& source : sources)
    {
        const auto& resource = source.resource;
        const auto category = installableCategory (source.entry.category);

        if (category.isEmpty() || ! isPresetDocumentData (resource.data, (size_t) resource.size, stateType))
            continue;

        files.push_back ({ resource.resourceName, category + "/" + source.entry.fileName });

        const auto folder = root.getChildFile (category);

        if (! ensureDirectory (folder))
            continue;

        // The shipped folders always get the shipped bytes back; elsewhere a file of the
        // same name is the user's and stays.
        const auto target = folder.getChildFile (source.entry.fileName);

        if ((category == "Factory" || category == "Gra" || ! target.existsAsFile())
            && ! fileHoldsBytes (target, resource.data, (size_t) resource.size))
            orvane::presets::writeFileAtomically (target, resource.data, (size_t) resource.size);
    }

    orvane::presets::installShippedPresets (root, files);
}
