#include "standalone/shell/StandaloneSettingsFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace juce::gravlok_standalone
{
namespace
{
/** What the player knows a setting as, by the key (or the beginning of the keys) it is under. */
constexpr std::pair<const char*, const char*> settingNames[] = {
    { "recordingsFolderPath", "the recordings folder" },
    { "audioSetup", "the audio device" },
    { "gravlokStandalonePreferredDriverType", "the audio driver" },
    { "gravlokStandaloneLastInput_", "the input channels" },
    { "shouldMuteInput", "the mute switch" },
    { "windowX", "the window's place" },
    { "filterState", "the sound (the amp's settings)" },
};

String describeKept (const StringPairArray& values)
{
    StringArray kept;

    for (const auto& [key, words] : settingNames)
        for (const auto& stored : values.getAllKeys())
            if (stored.startsWith (key))
            {
                kept.add (words);
                break;
            }

    if (kept.isEmpty())
        return "Nothing in it could be used: GRAVLOK starts on its defaults.";

    const auto last = kept.strings.removeAndReturn (kept.size() - 1);
    return "Kept from it: " + (kept.isEmpty() ? last : kept.joinIntoString (", ") + " and " + last)
           + ". Everything else starts from its default.";
}

/** Writes the bytes as the file's whole new content: into a new file beside it, which then
    takes its place (keeping its permissions), so the old one stays whole until the new one is.
    Returns 0, or the errno of what failed; nothing is left behind. */
int writeWholeFile (const File& destination, const void* data, size_t size)
{
    destination.getParentDirectory().createDirectory();
    const auto path = destination.getFullPathName().toStdString();
    const auto temporary = destination.getSiblingFile ("." + destination.getFileName() + ".saving-"
                                                       + String::toHexString (Random::getSystemRandom().nextInt64()))
                               .getFullPathName().toStdString();
    const auto fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

    if (fd < 0)
        return errno;

    auto error = 0;

    for (size_t done = 0; error == 0 && done < size;)
    {
        const auto written = ::write (fd, static_cast<const char*> (data) + done, size - done);

        if (written >= 0)
            done += (size_t) written;
        else if (errno != EINTR)
            error = errno;
    }

    struct stat existing {};

    if (error == 0 && ::stat (path.c_str(), &existing) == 0)
        ::fchmod (fd, existing.st_mode & 07777);

    if (error == 0 && ::fsync (fd) != 0)
        error = errno;

    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error == 0 && ::rename (temporary.c_str(), path.c_str()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlink (temporary.c_str());
        return error;
    }

    // The rename lives in the folder: without this a power loss may undo it.
    if (const auto folder = ::open (destination.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return 0;
}

/** "<name>.damaged" beside the file, or the first such name not taken. */
File findDamagedSibling (const File& original)
{
    auto candidate = original.getSiblingFile (original.getFileName() + ".damaged");

    for (int n = 2; candidate.exists() || candidate.isSymbolicLink(); ++n)
        candidate = original.getSiblingFile (original.getFileName() + ".damaged-" + String (n));

    return candidate;
}

/** The file a path ends at through its links (the path itself when it is no link); it may not
    exist. */
File resolveLinks (const File& path)
{
    auto current = path;

    for (int i = 0; i < 40 && current.isSymbolicLink(); ++i)
        current = current.getLinkedTarget();

    return current;
}

/** Why the file cannot be written where it lies, or an empty text: without writing it. */
String findSaveProblem (const File& path)
{
    const auto target = resolveLinks (path);
    auto folder = target.getParentDirectory();

    while (! folder.exists() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();

    if (! folder.isDirectory())
        return "a file stands where a folder should be:\n" + folder.getFullPathName();

    if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return describeFileError (errno) + " in the folder:\n" + folder.getFullPathName();

    if (target.existsAsFile() && ::access (target.getFullPathName().toRawUTF8(), W_OK) != 0)
        return "the file is read-only (" + describeFileError (errno) + "):\n" + target.getFullPathName();

    return {};
}
} // namespace

//==============================================================================
StandaloneSettingsFile::StandaloneSettingsFile (const File& fileToUse)
    : StandaloneSettingsFile (fileToUse, fileToUse)
{
}

StandaloneSettingsFile::StandaloneSettingsFile (const File& fileToUse, const File& fileToRead)
    : PropertySet (false), file (fileToUse), readFrom (fileToRead)
{
    using Kind = SettingsFileRead::Kind;
    auto read = readSettingsFile (readFrom);
    getAllProperties() = read.values;
    const auto where = ":\n" + readFrom.getFullPathName();
    const auto saveProblem = read.kind == Kind::notAFile ? String() : findSaveProblem (file);

    if (read.kind == Kind::damaged || read.kind == Kind::unreadable)
    {
        startReport = "GRAVLOK could not read its settings file whole: " + read.problem + where + "\n\n"
                      + describeKept (read.values);

        // Kept aside only to be written over: where nothing can be saved, each start would add a copy.
        if (saveProblem.isEmpty())
            keepDamaged (read);
    }
    else if (read.kind == Kind::notAFile)
    {
        startReport = "GRAVLOK cannot use its settings file: " + read.problem + where
                      + "\n\nIt starts on its defaults and leaves that as it is: the settings are not saved this time.";
        mayWrite = false;
    }
    else if (read.problem.isNotEmpty())
    {
        startReport = "GRAVLOK found no settings: " + read.problem + where
                      + "\n\nIt starts on its defaults and saves its settings there.";
    }

    if (mayWrite && saveProblem.isNotEmpty())
    {
        startReport << (startReport.isEmpty() ? "" : "\n\n") << "GRAVLOK cannot save its settings: " << saveProblem
                    << ".\nWhat you change now is lost when it quits.";
        mayWrite = false;
    }

    // A whole file in place of the damaged one at once: a crash before the quit loses nothing.
    if (needsWriting && mayWrite && ! save())
        startReport << "\n\n" << saveFailure;

    if (startReport.isNotEmpty())
        Logger::writeToLog (startReport);
}

StandaloneSettingsFile::~StandaloneSettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

void StandaloneSettingsFile::keepDamaged (const SettingsFileRead& read)
{
    const auto target = resolveLinks (readFrom);
    const auto aside = findDamagedSibling (target);
    const auto error = read.kind == SettingsFileRead::Kind::damaged
                           ? writeWholeFile (aside, read.bytes.getData(), read.bytes.getSize())
                           : (::rename (target.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0 ? 0 : errno);

    if (error == 0)
    {
        startReport << "\n\nThe damaged file is kept as:\n" << aside.getFullPathName();
        needsWriting = true;
        return;
    }

    startReport << "\n\nIt could not be kept aside (" << describeFileError (error)
                << "), so GRAVLOK leaves it as it is: the settings are not saved this time.";
    mayWrite = false;
}

//==============================================================================
bool StandaloneSettingsFile::saveIfNeeded()
{
    return ! needsWriting || save();
}

bool StandaloneSettingsFile::save()
{
    const ScopedLock sl (saveLock);
    stopTimer();

    if (! mayWrite)
        return false;

    std::string text;

    {
        const ScopedLock propertiesLock (getLock());
        text = writeSettingsText (getAllProperties()).toStdString();
        needsWriting = false;
    }

    const auto error = writeWholeFile (resolveLinks (file), text.data(), text.size());

    if (error == 0)
    {
        saveFailureTold = false;
        return true;
    }

    needsWriting = true;

    if (! std::exchange (saveFailureTold, true))
    {
        saveFailure = "GRAVLOK could not save its settings: " + describeFileError (error) + ":\n" + file.getFullPathName();
        Logger::writeToLog (saveFailure);

        if (onSaveFailed)
            onSaveFailed (saveFailure);
    }

    return false;
}

void StandaloneSettingsFile::propertyChanged()
{
    needsWriting = true;
    startTimer (millisecondsBeforeSaving);
}

void StandaloneSettingsFile::timerCallback()
{
    saveIfNeeded();
}
} // namespace juce::gravlok_standalone
