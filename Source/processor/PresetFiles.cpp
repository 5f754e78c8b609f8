/*
 * Maps preset keys to files below a root folder and reads and writes those files whole. Keys are
 * normalised before they become paths, and an unusable one yields an empty File, which the checks
 * and the reader here answer with false. Writing goes through a temporary file and ends by reading
 * the target back.
 */
#include "processor/PresetFiles.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::presets
{

juce::File getPresetRootFolder()
{
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (base == juce::File())
        return {};

    const auto vendor = base.getChildFile ("orvane");
    // An existing "Gravlok" folder wins; otherwise the upper-case name is used, whether or not it
    // exists.
    const auto mixedCase = vendor.getChildFile ("Gravlok");
    return (mixedCase.isDirectory() ? mixedCase : vendor.getChildFile ("GRAVLOK")).getChildFile ("Presets");
}

juce::String normaliseKey (const juce::String& key)
{
    auto k = key.trim().replaceCharacter ('\\', '/');

    if (k.endsWithIgnoreCase (".orv"))
        k = k.dropLastCharacters (4).trim();

    // Repeated because one pass can leave a pair behind: "///" becomes "//" first, then "/".
    while (k.contains ("//"))
        k = k.replace ("//", "/");

    return k;
}

juce::File getFileForKey (const juce::File& root, const juce::String& key)
{
    const auto k = normaliseKey (key);

    if (root == juce::File() || k.isEmpty() || k.startsWithChar ('/') || k.endsWithChar ('/')
        || k.contains ("..") || k.containsChar (':'))
        return {};

    // A bare key belongs to the user folder: "Lead" gives User/Lead.orv, while "Rock/Lead" gives
    // Rock/Lead.orv under the root.
    const auto folder = k.containsChar ('/') ? root : root.getChildFile ("User");
    const auto file = folder.getChildFile (k + ".orv");
    return file.isAChildOf (folder) ? file : juce::File();
}

bool isInUserFolder (const juce::File& root, const juce::File& file)
{
    return file != juce::File() && root != juce::File() && file.isAChildOf (root.getChildFile ("User"));
}

//==============================================================================
bool ensureDirectory (const juce::File& folder)
{
    if (folder == juce::File())
        return false;

    if (folder.isDirectory())
        return true;

    // Something that exists but isn't a folder gives false and is left alone.
    return ! folder.exists() && folder.createDirectory().wasOk() && folder.isDirectory();
}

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
    // The size limit is tested before any memory is reserved for the contents.
    auto ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes;

    if (ok)
    {
        destination.setSize ((size_t) info.st_size);
        size_t done = 0;

        while (ok && done < destination.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (destination.getData()) + done, destination.getSize() - done);
            // A read may return fewer bytes than asked, hence the loop. Zero means the file shrank
            // after its size was taken, which counts as failure, as does an error.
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

bool writeFileAtomically (const juce::File& file, const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    const auto folder = file.getParentDirectory();

    if (! ensureDirectory (folder) || ! folder.hasWriteAccess())
        return false;

    // Created beside the target, which keeps the later replacement within one folder.
    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile(), 32768);

        if (out.failedToOpen() || ! out.write (data, size))
            return false;

        // Write errors may only surface once the buffer is flushed, so the status is checked
        // afterwards. Leaving this block closes the stream before the file is moved.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // If the comparison fails, the result is false although the target has already been replaced.
    return temporary.overwriteTargetFileWithTemporary() && fileHoldsBytes (file, data, size);
}

} // namespace orvane::presets
