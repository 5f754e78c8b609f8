#include "standalone/shell/StandaloneSettingsFile.h"

#include "standalone/audio/devices/StandaloneDeviceRules.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

/** Whether a name holds what no name is made of: U+FFFD (a byte that was no text), a control
    character, a non-character, or a number that is no character at all. */
bool holdsNonText (const String& name)
{
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (uint32) p.getAndAdvance();

        if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0xfffd || (c >= 0xfdd0 && c <= 0xfdef)
            || (c & 0xfffe) == 0xfffe || (c >= 0xd800 && c < 0xe000) || c > 0x10ffff)
            return true;
    }

    return false;
}

/** Drops the saved device and driver where a name of theirs is no text: such a name never opens,
    and would be saved back as it came. Returns whether it dropped one. */
bool dropDevicesNamedInNonText (StringPairArray& values)
{
    auto dropped = false;

    if (holdsNonText (values[preferredDriverKey]))
    {
        values.remove (preferredDriverKey);
        dropped = true;
    }

    const auto setupText = values[audioSetupKey];
    const auto setup = setupText.trimStart().startsWithChar ('<') && ! setupText.containsIgnoreCase ("<!DOCTYPE")
                           ? parseXML (setupText) : nullptr;

    if (setup != nullptr && (holdsNonText (setup->getStringAttribute ("deviceType"))
                             || holdsNonText (setup->getStringAttribute ("audioOutputDeviceName"))
                             || holdsNonText (setup->getStringAttribute ("audioInputDeviceName"))))
    {
        values.remove (audioSetupKey);
        dropped = true;
    }

    return dropped;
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

    // Held until the file has its place: a start meanwhile takes it for a killed save's leftover
    // only once nobody holds it.
    ::flock (fd, LOCK_EX);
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

    if (error == 0 && ::rename (temporary.c_str(), path.c_str()) != 0)
        error = errno;

    if (error != 0)
        ::unlink (temporary.c_str());

    ::close (fd);

    if (error != 0)
        return error;

    // The rename lives in the folder: without this a power loss may undo it.
    if (const auto folder = ::open (destination.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return 0;
}

//==============================================================================
/** The number of copies of damaged files kept beside the settings file, and the most they may
    hold together (the largest file read): the newest is kept whatever its size. */
constexpr size_t maxKeptCopies = 3;
constexpr int64 maxKeptBytes = SettingsFileRead::maxBytes;

bool isDecimal (std::string_view text)
{
    return ! text.empty() && text.find_first_not_of ("0123456789") == std::string_view::npos;
}

/** Whether name is one the program keeps a damaged file as beside original: "<original>.damaged"
    or "<original>.damaged-<n>". */
bool isKeptCopyName (std::string_view name, std::string_view original)
{
    constexpr std::string_view suffix = ".damaged";

    if (name.substr (0, original.size()) != original || name.substr (original.size(), suffix.size()) != suffix)
        return false;

    const auto rest = name.substr (original.size() + suffix.size());
    return rest.empty() || (rest[0] == '-' && isDecimal (rest.substr (1)));
}

/** Whether name is one of the program's files being written beside original (the settings file
    or a copy kept of it): ".<name>.saving-<hex>", as writeWholeFile names them. */
bool isSavingName (std::string_view name, std::string_view original)
{
    constexpr std::string_view marker = ".saving-";
    const auto at = name.rfind (marker);

    if (name.empty() || name[0] != '.' || at == std::string_view::npos)
        return false;

    const auto written = name.substr (1, at - 1);
    const auto hex = name.substr (at + marker.size());
    return (written == original || isKeptCopyName (written, original)) && ! hex.empty() && hex.size() <= 16
           && hex.find_first_not_of ("0123456789abcdef") == std::string_view::npos;
}

struct Entry
{
    std::string path;
    struct stat info;
};

/** The regular files in original's folder whose names pass the test, links not followed. */
template <typename NameTest>
std::vector<Entry> findBeside (const File& original, NameTest&& test)
{
    std::vector<Entry> found;
    const auto folder = original.getParentDirectory().getFullPathName().toStdString() + "/";
    const auto name = original.getFileName().toStdString();

    if (auto* dir = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (dir))
        {
            Entry e { folder + entry->d_name, {} };

            if (test (std::string_view (entry->d_name), std::string_view (name)) && ::lstat (e.path.c_str(), &e.info) == 0 && S_ISREG (e.info.st_mode))
                found.push_back (std::move (e));
        }

        ::closedir (dir);
    }

    return found;
}

/** Removes what a save killed before its end left beside original: a file nobody is writing
    (a running copy of the program holds its own), never through a link. */
void removeUnfinishedSaves (const File& original)
{
    for (const auto& e : findBeside (original, isSavingName))
    {
        const auto fd = ::open (e.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat held {};

        if (fd < 0)
            continue;

        if (::fstat (fd, &held) == 0 && held.st_ino == e.info.st_ino && held.st_dev == e.info.st_dev
            && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink (e.path.c_str());

        ::close (fd);
    }
}

/** Removes the oldest copies kept beside original beyond the last few, or beyond the bytes they
    may hold together; the newest, just kept, stays whatever its size. */
void removeOldCopies (const File& original, const File& newest)
{
    auto copies = findBeside (original, isKeptCopyName);
    const auto newestPath = newest.getFullPathName().toStdString();
    const auto isNewer = [] (const Entry& a, const Entry& b)
    {
        const auto& x = a.info.st_mtim;
        const auto& y = b.info.st_mtim;
        return x.tv_sec != y.tv_sec ? x.tv_sec > y.tv_sec : x.tv_nsec > y.tv_nsec;
    };

    std::sort (copies.begin(), copies.end(), isNewer);
    std::stable_partition (copies.begin(), copies.end(), [&newestPath] (const Entry& e) { return e.path == newestPath; });
    int64 bytes = 0;
    auto keeping = true;

    for (size_t i = 0; i < copies.size(); ++i)
    {
        bytes += copies[i].info.st_size;
        keeping = i == 0 || (keeping && i < maxKeptCopies && bytes <= maxKeptBytes);

        if (! keeping)
            ::unlink (copies[i].path.c_str());
    }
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
    : PropertySet (false), Thread ("Settings writer"), file (fileToUse), readFrom (fileToRead)
{
    using Kind = SettingsFileRead::Kind;
    auto read = readSettingsFile (readFrom);
    const auto deviceDropped = dropDevicesNamedInNonText (read.values);
    getAllProperties() = read.values;
    const auto where = ":\n" + readFrom.getFullPathName();
    const auto saveProblem = read.kind == Kind::notAFile ? String() : findSaveProblem (file);

    for (const auto& written : { resolveLinks (file), resolveLinks (readFrom) })
        removeUnfinishedSaves (written);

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

    if (deviceDropped)
    {
        startReport << (startReport.isEmpty() ? "" : "\n\n")
                    << "GRAVLOK's settings name the audio device in characters that are not text, so it chooses a device anew.";
        needsWriting = true;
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

    startThread();
}

StandaloneSettingsFile::~StandaloneSettingsFile()
{
    stopTimer();
    signalThreadShouldExit();
    notify();
    stopThread (-1);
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
        removeOldCopies (target, aside);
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
    const ScopedLock sl (saveLock);
    return ! needsWriting || save();
}

bool StandaloneSettingsFile::save()
{
    const ScopedLock sl (saveLock);
    stopTimer();

    if (! mayWrite)
        return false;

    StringPairArray values;

    {
        const ScopedLock propertiesLock (getLock());
        values = getAllProperties();
        needsWriting = false;
    }

    const auto text = writeSettingsText (values).toStdString();

    if (onWriting)
        onWriting();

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

        const auto callback = [this] { const ScopedLock sl (callbackLock); return onSaveFailed; }();

        if (callback)
            callback (saveFailure);
    }

    return false;
}

void StandaloneSettingsFile::setOnSaveFailed (std::function<void (const String&)> callback)
{
    const ScopedLock sl (callbackLock);
    onSaveFailed = std::move (callback);
}

void StandaloneSettingsFile::propertyChanged()
{
    needsWriting = true;
    startTimer (millisecondsBeforeSaving);
}

void StandaloneSettingsFile::timerCallback()
{
    notify();
}

void StandaloneSettingsFile::run()
{
    while (! threadShouldExit())
    {
        wait (-1);

        if (! threadShouldExit())
            saveIfNeeded();
    }
}
} // namespace juce::gravlok_standalone
