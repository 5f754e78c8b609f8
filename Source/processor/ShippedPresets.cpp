/*
 * Turns built-in resources into a sorted preset list and mirrors shipped files into a folder on
 * disk. Installing cleans and checks each path, writes files whose bytes differ, then deletes
 * those that only the previous manifest names. The old manifest is read before any write and
 * replaced last, so a run that stops early leaves it for the next one to work from.
 */
#include "processor/ShippedPresets.h"

#include "processor/PresetDocument.h"
#include "processor/PresetFiles.h"
#include "processor/PresetFolder.h"

#include <BinaryData.h>
#include <algorithm>

namespace orvane::presets
{

namespace
{
constexpr juce::int64 maxManifestBytes = 1024 * 1024;

struct ResourceBytes
{
    const void* data = nullptr;
    size_t size = 0;
};

/** The resource of that name, else the one built from a file of that name. */
ResourceBytes findResourceBytes (const juce::String& sourceName)
{
    int size = 0;

    // Tries the text as a resource identifier first; the loop below then compares it with original
    // file names such as "Default.orv". A resource of size 0 counts as not found.
    if (const auto* data = BinaryData::getNamedResource (sourceName.toRawUTF8(), size); data != nullptr && size > 0)
        return { data, (size_t) size };

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* name = BinaryData::namedResourceList[i];

        if (sourceName == juce::String (BinaryData::getNamedResourceOriginalFilename (name)))
            if (const auto* data = BinaryData::getNamedResource (name, size); data != nullptr && size > 0)
                return { data, (size_t) size };
    }

    return {};
}

juce::StringArray readManifest (const juce::File& manifest)
{
    juce::MemoryBlock bytes;

    // A manifest that cannot be read or is not valid UTF-8 counts as empty, and
    // installShippedPresets then finds no old files to delete.
    if (! readRegularFile (manifest, bytes, maxManifestBytes)
        || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
        return {};

    return juce::StringArray::fromLines (bytes.toString());
}
} // namespace

//==============================================================================
std::vector<ShippedPresetEntry> listShippedPresets (const juce::String& rootTag)
{
    return listShippedPresets (findEmbeddedResources (".orv"), rootTag);
}

std::vector<ShippedPresetEntry> listShippedPresets (const std::vector<EmbeddedResource>& resources,
                                                    const juce::String& rootTag)
{
    std::vector<ShippedPresetEntry> entries;

    for (const auto& resource : resources)
    {
        // A negative size is raised to 0 first, as casting it straight to size_t would give a huge
        // length.
        if (! resource.fileName.endsWithIgnoreCase (".orv")
            || ! isPresetDocumentData (resource.data, (size_t) juce::jmax (0, resource.size), rootTag))
            continue;

        const auto sourcePath = resource.fileName.replaceCharacter ('\\', '/').trim();
        const auto fileName = sourcePath.fromLastOccurrenceOf ("/", false, false).trim();

        if (fileName.isEmpty())
            continue;

        const auto lastSlash = sourcePath.lastIndexOfChar ('/');
        // The category is the folder part: "Lead/Solo.orv" gives the normalised "Lead". "Solo.orv"
        // and "/Solo.orv" have none, so the file name decides through shippedPresetCategory, and
        // "Factory" is the last resort.
        auto category = lastSlash > 0 ? normalisePresetKey (sourcePath.substring (0, lastSlash)) : juce::String();

        if (category.isEmpty())
            category = shippedPresetCategory (fileName);

        if (category.isEmpty())
            category = "Factory";

        entries.push_back ({ sourcePath, fileName, category });
    }

    const auto compareLowerCase = [] (const juce::String& a, const juce::String& b)
    {
        return a.toLowerCase().compareNatural (b.toLowerCase());
    };

    std::stable_sort (entries.begin(), entries.end(), [&] (const ShippedPresetEntry& a, const ShippedPresetEntry& b)
    {
        const auto byCategory = compareLowerCase (a.category, b.category);
        return byCategory != 0 ? byCategory < 0 : compareLowerCase (a.fileName, b.fileName) < 0;
    });

    // std::unique drops only neighbours, so it has to follow the sort. The sort is stable, so of
    // two equal entries the one earlier in the resources stays.
    entries.erase (std::unique (entries.begin(), entries.end(), [] (const ShippedPresetEntry& a, const ShippedPresetEntry& b)
    {
        return a.category == b.category && a.fileName == b.fileName;
    }), entries.end());

    return entries;
}

//==============================================================================
juce::String normaliseRelativePresetPath (const juce::String& path)
{
    auto cleaned = path.trim().replaceCharacter ('\\', '/');

    while (cleaned.startsWithChar ('/'))
        cleaned = cleaned.substring (1);

    // One pass only halves a longer run, hence the loop: "a////b" becomes "a//b", then "a/b".
    while (cleaned.contains ("//"))
        cleaned = cleaned.replace ("//", "/");

    return cleaned;
}

// Expects the output of normaliseRelativePresetPath, because the "User/" test looks only at the
// very start, where a leading "/" would hide the folder. Any ".." is refused, even inside a name
// such as "a..b.orv".
bool isValidRelativePresetPath (const juce::String& cleanedPath)
{
    return cleanedPath.isNotEmpty()
        && cleanedPath.containsChar ('/')
        && ! cleanedPath.endsWithChar ('/')
        && ! cleanedPath.contains ("..")
        && ! cleanedPath.containsChar (':')
        && ! cleanedPath.startsWithIgnoreCase ("User/");
}

void installShippedPresets (const juce::File& root, const std::vector<ShippedPresetFile>& files)
{
    // A build without preset resources ships nothing; the folder is shared with builds that do.
    if (files.empty() || ! ensureDirectory (root) || ! root.hasWriteAccess())
        return;

    const auto manifest = root.getChildFile (shippedPresetManifestName);
    const auto previous = readManifest (manifest);

    juce::StringArray shipped;
    auto incomplete = false;

    for (const auto& file : files)
    {
        const auto relativePath = normaliseRelativePresetPath (file.relativePath);

        if (! isValidRelativePresetPath (relativePath))
        {
            // One bad entry does not stop the others from being written, but it blocks the
            // deletions and the new manifest below.
            incomplete = true;
            continue;
        }

        shipped.addIfNotAlreadyThere (relativePath);
        const auto bytes = findResourceBytes (file.sourceName);
        const auto target = root.getChildFile (relativePath);

        if (bytes.data == nullptr || ! target.isAChildOf (root))
        {
            incomplete = true;
            continue;
        }

        // Files that already hold the right bytes are left alone; a shipped file that was edited
        // on disk is overwritten.
        if (! fileHoldsBytes (target, bytes.data, bytes.size) && ! writeFileAtomically (target, bytes.data, bytes.size))
            incomplete = true;
    }

    // Deleting on a partial install could take a file the next start would still need.
    if (incomplete)
        return;

    auto deletionFailed = false;

    for (const auto& line : previous)
    {
        const auto relativePath = normaliseRelativePresetPath (line);

        // Manifest lines come from disk, so they pass the same check as shipped paths before they
        // can name a file to delete. Blank lines fail it too.
        if (! isValidRelativePresetPath (relativePath) || shipped.contains (relativePath))
            continue;

        const auto old = root.getChildFile (relativePath);

        if (old.isAChildOf (root) && old.existsAsFile() && ! old.deleteFile())
            deletionFailed = true;
    }

    // Keeping the old manifest lets the next run try the failed deletion again; a new one would no
    // longer name that file.
    if (deletionFailed)
        return;

    shipped.sortNatural();
    const auto text = shipped.isEmpty() ? juce::String() : shipped.joinIntoString ("\n") + "\n";
    writeFileAtomically (manifest, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace orvane::presets
