/*
 * Pairs the shipped preset entries with the data embedded in the program and brings the preset
 * folder in line with them. Entries are resolved to bytes first, then stray copies under the root
 * are moved or deleted, then missing or differing files are written, and last the installer gets
 * the list of accepted presets. Both public hooks share the resolving and the migration, so in
 * either one a stray file is recognised by its content. A step that fails skips that file or
 * folder and the work goes on with the next preset.
 */
#include "processor/PresetFolder.h"

#include "engine/FactoryCabs.h"
#include "processor/PresetDocument.h"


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

// Points into embedded, so the result is valid only while that vector lives; resolveSources copies
// the resource out for this reason.
const EmbeddedResource* findResourceFor (const std::vector<EmbeddedResource>& embedded,
                                         const orvane::presets::ShippedPresetEntry& entry)
{
    // The source name is tried against every resource before the file name, so the file name
    // decides only when no resource carries the source name.
    for (const auto* name : { &entry.sourceName, &entry.fileName })
        for (const auto& resource : embedded)
            if (resource.fileName == *name)
                return &resource;

    return nullptr;
}

/** A category folder the hooks may write into: one plain name, never the user's. */
juce::String installableCategory (const juce::String& category)
{
    // Separators are removed, not replaced, so "A/B" becomes "AB" and can't reach a nested folder.
    // Trimming comes before the tests, so " user " is refused as well.
    const auto name = category.removeCharacters ("/\\").trim();
    return name.isEmpty() || name == "." || name == ".." || name.equalsIgnoreCase ("User") ? juce::String() : name;
}

std::vector<ShippedSource> resolveSources (const std::vector<orvane::presets::ShippedPresetEntry>& entries)
{
    const auto embedded = findEmbeddedResources (".orv");
    std::vector<ShippedSource> sources;

    // An entry without a name, category or matching resource is dropped here, so the result can be
    // shorter than entries.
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

    // Taken once, before any category folder is made below, and sorted so that the same copy is
    // chosen first on each run.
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

        // With copies in the root and in one other folder and no target yet, the root's copy is
        // moved and the other is then deleted, because by then the target exists.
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

                // If this delete fails, the leftover still matches and is deleted by the next
                // migration, which finds the target in place.
                candidate.deleteFile();
            }
        }
    }
}
} // namespace

//==============================================================================
juce::String shippedPresetCategory (const juce::String& fileName)
{
    // The match is exact, with case and extension.
    for (const auto* name : secondSetNames)
        if (fileName == name)
            return "Gra";

    return "Factory";
}

juce::String normalisePresetKey (const juce::String& text)
{
    // "\Lead\Solo\" becomes "/Lead/Solo/", then "Lead/Solo", then "Lead". A bare "Solo" has no
    // slash left and is returned whole.
    auto key = text.replaceCharacter ('\\', '/').trim();

    while (key.startsWithChar ('/'))
        key = key.substring (1).trimStart();

    while (key.endsWithChar ('/'))
        key = key.dropLastCharacters (1).trimEnd();

    return key.containsChar ('/') ? key.upToFirstOccurrenceOf ("/", false, false).trim() : key;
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
    // Runs before the files are written, while a stray copy can still be moved into an empty
    // target.
    migrate (root, sources);

    std::vector<orvane::presets::ShippedPresetFile> files;

    for (const auto& source : sources)
    {
        const auto& resource = source.resource;
        const auto category = installableCategory (source.entry.category);

        if (category.isEmpty() || ! isPresetDocumentData (resource.data, (size_t) resource.size, stateType))
            continue;

        // Listed before the folder and the file are tried, so the installer hears of this preset
        // even when writing it here fails.
        files.push_back ({ resource.resourceName, category + "/" + source.entry.fileName });

        const auto folder = root.getChildFile (category);

        if (! ensureDirectory (folder))
            continue;

        // The shipped folders always get the shipped bytes back; elsewhere a file of the
        // same name is the user's and stays.
        const auto target = folder.getChildFile (source.entry.fileName);

        // In any other category only an absent file is written. Comparing bytes first leaves a
        // file that is already right untouched.
        if ((category == "Factory" || category == "Gra" || ! target.existsAsFile())
            && ! fileHoldsBytes (target, resource.data, (size_t) resource.size))
            orvane::presets::writeFileAtomically (target, resource.data, (size_t) resource.size);
    }

    orvane::presets::installShippedPresets (root, files);
}
