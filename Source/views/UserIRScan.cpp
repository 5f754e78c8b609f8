/*
 * Turns the files and folders a user chose into a list of impulse response candidates, loads them
 * and words the outcome. collectCandidates gathers the paths, makeJob bundles them with the
 * limits, and scan loads them one at a time, counting how each ended and watching a cancel flag.
 * The message functions then read the candidates or the result, and an empty string means there is
 * nothing to report. In a result the entries and their paths run in parallel, and the preferred
 * index counts from 1.
 */
#include "views/UserIRScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace UserIRScan
{
namespace
{
    using Bank = AmpCore::UserIRBank;

    // Size of a regular file; -1 for anything else (a FIFO named x.wav must not be opened).
    juce::int64 regularFileSize (const juce::File& file)
    {
        struct stat info {};

        // stat follows symbolic links, so a link to a regular file passes with its target's size.
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return -1;

        return (juce::int64) info.st_size;
    }

    bool canList (const juce::File& folder)
    {
        if (! folder.isDirectory())
            return false;

        // A folder can exist and still refuse to be read; opening it is what tests the permission.
        auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());

        if (dir == nullptr)
            return false;

        ::closedir (dir);
        return true;
    }

    // Name order, so a scan does not depend on the order the file system keeps.
    juce::Array<juce::File> listFilesSorted (const juce::File& folder)
    {
        // Only the folder itself is listed, not its subfolders.
        auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false);
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                   { return a.getFileName().compare (b.getFileName()) < 0; });
        return files;
    }

    void sortByName (Result& result)
    {
        auto& irs = result.entries.irs;
        // The stable sort keeps equal names, such as the same file name in two folders, in the
        // order they were loaded.
        std::stable_sort (irs.begin(), irs.end(), [] (const Bank::IR& a, const Bank::IR& b)
                          { return a.name.compare (b.name) < 0; });

        // The paths are rebuilt from the sorted entries, because preferredIndexOf relies on both
        // lists having the same order.
        result.entries.paths.clearQuick();
        for (const auto& ir : irs)
            result.entries.paths.add (ir.path);
    }

    int preferredIndexOf (const Result& result, const juce::String& preferredPath)
    {
        const juce::File preferred (preferredPath);

        // 1 is the fallback throughout, even when nothing was loaded, so callers must check for
        // entries before using the index.
        if (preferredPath.isEmpty() || preferred.isDirectory())
            return 1;

        // An exact path wins, since names can repeat; a match at position 2 returns 3. Only
        // without one is the file name, less its extension, compared with the entries' names.
        if (const auto byPath = result.entries.paths.indexOf (preferredPath); byPath >= 0)
            return byPath + 1;

        const auto name = preferred.getFileNameWithoutExtension();
        const auto& irs = result.entries.irs;
        const auto byName = std::find_if (irs.begin(), irs.end(), [&] (const Bank::IR& ir) { return ir.name == name; });
        return byName != irs.end() ? (int) (byName - irs.begin()) + 1 : 1;
    }

    void count (Result& result, Bank::LoadResult outcome)
    {
        // There is no default case, so a newly added outcome would be counted nowhere until it
        // gets a line here.
        switch (outcome)
        {
            case Bank::LoadResult::loaded:    ++result.loaded; break;
            case Bank::LoadResult::tooLong:   ++result.tooLong; break;
            case Bank::LoadResult::overLimit: ++result.overLimit; break;
            case Bank::LoadResult::missing:   ++result.unreadableOrTooLarge; break;
            case Bank::LoadResult::wrongType:
            case Bank::LoadResult::unreadable:
            case Bank::LoadResult::silent:
            case Bank::LoadResult::notFinite:
            case Bank::LoadResult::outOfMemory: ++result.failed; break;
        }
    }
} // namespace

//==============================================================================
Candidates collectCandidates (const juce::Array<juce::File>& chosen, const Limits& limits)
{
    Candidates candidates;
    juce::StringArray folders;

    for (const auto& item : chosen)
    {
        if (item.isDirectory())
        {
            folders.addIfNotAlreadyThere (item.getFullPathName());
            continue;
        }

        // Only a single chosen file becomes the preferred one; with several items there is no
        // preference.
        if (chosen.size() == 1 && item.getFullPathName().isNotEmpty())
            candidates.preferredPath = item.getFullPathName();

        // A chosen file brings in its whole folder, so its neighbours are scanned too. Files from
        // the same folder add it once.
        if (const auto parent = item.getParentDirectory(); parent.isDirectory())
            folders.addIfNotAlreadyThere (parent.getFullPathName());
    }

    // anyFolder is still false here, which makes messageForNoCandidates return no message.
    if (folders.isEmpty())
        return candidates;

    candidates.anyFolder = true;
    const juce::File preferred (candidates.preferredPath);
    const bool preferredIsFile = candidates.preferredPath.isNotEmpty() && ! preferred.isDirectory();
    // This name is used in the messages: the preferred file's folder, or else the first folder
    // found.
    candidates.sourceName = preferredIsFile ? preferred.getParentDirectory().getFullPathName() : folders[0];

    // The chosen file goes first, so the listing and response limits cannot push it out.
    juce::StringArray listed;

    if (preferredIsFile && preferred.existsAsFile())
        listed.add (candidates.preferredPath);

    // The limit is shared by all folders and counts files before the extension check; the
    // preferred file added above is not counted.
    int numListed = 0;
    juce::StringArray inaccessible;

    for (const auto& path : folders)
    {
        if (numListed >= limits.maxListedFiles)
            break;

        const juce::File folder (path);

        if (! canList (folder))
        {
            // An unreadable folder is noted and skipped, so the others still supply candidates.
            inaccessible.addIfNotAlreadyThere (path);
            continue;
        }

        for (const auto& file : listFilesSorted (folder))
        {
            if (numListed >= limits.maxListedFiles)
                break;

            if (file.getFileName().startsWithChar ('.'))
                continue;

            listed.add (file.getFullPathName());
            ++numListed;
        }
    }

    // The preferred file usually turns up again in its folder's listing; the duplicate check keeps
    // only its first place.
    for (const auto& path : listed)
        if (Bank::hasImpulseResponseExtension (juce::File (path)))
            candidates.files.addIfNotAlreadyThere (path);

    // Only the first unreadable folder is reported; JUCE returns an empty string for an index out
    // of range, so none gives an empty name.
    candidates.inaccessibleFolder = inaccessible[0];
    return candidates;
}

Job makeJob (const Candidates& candidates, const Limits& limits)
{
    return { candidates.files, candidates.preferredPath, candidates.sourceName, candidates.inaccessibleFolder, limits };
}

Result scan (const Job& job, const std::atomic<bool>& cancelFlag, const std::function<void (int, int)>& onProgress)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    Result result;
    result.inaccessibleFolder = job.inaccessibleFolder;
    result.sourceName = job.sourceName;
    const auto numFiles = job.files.size();

    // The flag is checked between files, so a cancel waits for the current one to finish. What was
    // loaded until then is still sorted and returned.
    for (int i = 0; i < numFiles && ! cancelFlag.load(); ++i)
    {
        // Reported before each file, so the first number runs from 0 to numFiles - 1 and never
        // reaches the total.
        if (onProgress != nullptr)
            onProgress (i, numFiles);

        const juce::File file (job.files[i]);

        // Rejects -1 for anything but a regular file, empty files and those over the limit, all
        // before the file is opened.
        if (const auto bytes = regularFileSize (file); bytes <= 0 || bytes > job.limits.maxFileBytes)
        {
            ++result.unreadableOrTooLarge;
            continue;
        }

        // This value stands if the loader throws, so the file is counted as failed.
        auto outcome = Bank::LoadResult::unreadable;

        try
        {
            outcome = Bank::loadIRFile (file, result.entries, formats);
        }
        catch (...)   // one file's failure, not the scan's
        {
        }

        count (result, outcome);
    }

    // Counts one float per sample: 48000 samples add 192000 bytes.
    for (const auto& ir : result.entries.irs)
        result.sampleBytes += (juce::int64) sizeof (float) * ir.samples.getNumSamples();

    // Sorting must come first, as the preferred index refers to the sorted order.
    sortByName (result);
    result.preferredIndex = preferredIndexOf (result, job.preferredPath);
    // Read again, so a cancel that arrives during the last file is reported too.
    result.cancelled = cancelFlag.load();
    return result;
}

//==============================================================================
juce::String getDisplayNameForPath (const juce::String& path)
{
    const auto last = path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    // A path ending in a separator leaves nothing after it, so the full path is shown instead;
    // "/irs/cabs" gives "cabs".
    return last.trim().isEmpty() ? path : last;
}

juce::String makeNoValidCabsMessage (const juce::String& path)
{
    return "No valid cabs could be loaded from " + getDisplayNameForPath (path) + ".";
}

juce::String makePermissionMessage (const juce::String& processorName, const juce::String& path)
{
    return processorName + " doesn't have permission to access " + getDisplayNameForPath (path) + ".";
}

juce::String messageForNoCandidates (const Candidates& candidates, const juce::String& processorName)
{
    if (! candidates.anyFolder || ! candidates.files.isEmpty())
        return {};

    // A permission problem explains the empty list better than the general message, so it takes
    // precedence.
    return candidates.inaccessibleFolder.isEmpty() ? makeNoValidCabsMessage (candidates.sourceName)
                                                   : makePermissionMessage (processorName, candidates.inaccessibleFolder);
}

juce::String messageForResult (const Result& result, const juce::String& processorName)
{
    // The checks run from most to least serious: an unreadable folder is reported even if other
    // folders supplied cabs, and the count of skipped files appears only when at least one cab was
    // loaded.
    if (result.inaccessibleFolder.isNotEmpty())
        return makePermissionMessage (processorName, result.inaccessibleFolder);

    if (result.entries.irs.empty())
        return makeNoValidCabsMessage (result.sourceName);

    if (result.skipped() > 0)
        return juce::String (result.skipped()) + " cabs couldn't be loaded.";

    return {};
}
} // namespace UserIRScan
