#include "processor/TemporaryHome.h"
#include "standalone/shell/StandaloneSettings.h"
#include "standalone/shell/StandaloneSettingsFile.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>

#include <chrono>
#include <cstring>
#include <limits>
#include <map>

#include <future>
#include <set>
#include <thread>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using juce::gravlok_standalone::StandaloneSettingsFile;
using Kind = juce::gravlok_standalone::SettingsFileRead::Kind;

/** A player's settings file as the program writes it, each value's element with the offset
    where it ends: a file cut before that offset has lost the value. */
struct PlayerFile
{
    juce::String text;
    juce::StringPairArray values { false };
    std::map<juce::String, int> ends;

    PlayerFile()
    {
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
        add ("recordingsFolderPrompted", "1");
        add ("recordingsFolderPath", "/home/player/Music/Takes");
        add ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"USB Interface\" audioInputDeviceName=\"USB Interface\""
                           " audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"128\" audioDeviceInChans=\"1\" audioDeviceOutChans=\"11\"/>");
        add ("shouldMuteInput", "0");
        add ("windowX", "312");
        add ("windowY", "140");
        juce::MemoryBlock state;

        for (int i = 0; i < 3000; ++i)
            state.append (&i, 1);

        add ("filterState", state.toBase64Encoding());
        text << "</PROPERTIES>\n";
    }

    void add (const juce::String& key, const juce::String& value)
    {
        values.set (key, value);
        text << (value.startsWith ("<") ? "  <VALUE name=\"" + key + "\">\n    " + value + "\n  </VALUE>\n"
                                        : "  <VALUE name=\"" + key + "\" val=\"" + value + "\"/>\n");
        ends[key] = text.getNumBytesAsUTF8();
    }

    juce::MemoryBlock bytes() const { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }
};

/** A folder of the test's own, for a settings file and what is put beside it. */
struct SettingsFolder
{
    SettingsFolder() { folder.createDirectory(); }
    ~SettingsFolder() { folder.deleteRecursively(); }

    juce::File file() const { return folder.getChildFile ("GRAVLOK.settings"); }
    juce::File damaged() const { return folder.getChildFile ("GRAVLOK.settings.damaged"); }

    juce::StringArray listing() const
    {
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            names.add (f.getFileName());

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            names.addIfNotAlreadyThere (f.getFileName());

        names.sort (false);
        return names;
    }

    const juce::TemporaryFile temporary;
    const juce::File folder = temporary.getFile();
};

juce::MemoryBlock readBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::MemoryBlock nested (int depth)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"windowX\" val=\"312\"/>\n  <VALUE name=\"deep\">";
    text << juce::String::repeatedString ("<a>", depth) << juce::String::repeatedString ("</a>", depth)
         << "</VALUE>\n  <VALUE name=\"windowY\" val=\"140\"/>\n</PROPERTIES>\n";
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

//==============================================================================
/** A settings file as it may be found, what must be read of it and what must become of it. */
struct FoundFile
{
    const char* name;
    std::function<void (const SettingsFolder&)> make;
    Kind kind;
    juce::StringArray kept;           // the values read
    const char* said;                 // in the start report, or empty: nothing said
    bool keptAside;                   // the damaged file beside, byte for byte (or moved there)
    bool writtenOver;                 // a save replaces what is at the path
};

void PrintTo (const FoundFile& c, std::ostream* os) { *os << c.name; }

void writeText (const SettingsFolder& f, const juce::MemoryBlock& bytes)
{
    f.file().replaceWithData (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock cut (double fraction)
{
    auto bytes = PlayerFile().bytes();
    bytes.setSize ((size_t) (fraction * (double) bytes.getSize()));
    return bytes;
}

/** The keys of the player file whose elements end within its first bytes. */
juce::StringArray keptBefore (int bytes)
{
    const PlayerFile file;
    juce::StringArray kept;

    for (const auto& key : file.values.getAllKeys())
        if (file.ends.at (key) <= bytes)
            kept.add (key);

    return kept;
}

juce::StringArray keptBefore (double fraction)
{
    return keptBefore ((int) (fraction * (double) PlayerFile().text.getNumBytesAsUTF8()));
}

juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

/** Where the player file's first closing tag of a value has its name and no '>' yet. */
int afterAClosingTagsName() { return PlayerFile().text.indexOf ("</VALUE") + 7; }

/** The player file with the first of each from in it replaced by its to. */
juce::MemoryBlock edited (std::initializer_list<std::pair<const char*, const char*>> changes)
{
    auto text = PlayerFile().text;

    for (const auto& [from, to] : changes)
        text = text.replaceSection (text.indexOf (from), (int) std::strlen (from), to);

    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::StringArray allPlayerKeys() { return PlayerFile().values.getAllKeys(); }

juce::StringArray allBut (const char* key)
{
    auto keys = allPlayerKeys();
    keys.removeString (key);
    return keys;
}

std::vector<FoundFile> foundFiles()
{
    std::vector<FoundFile> cases = {
        { "Whole", [] (auto& f) { writeText (f, PlayerFile().bytes()); }, Kind::whole, allPlayerKeys(), "", false, true },
        { "Absent", [] (auto&) {}, Kind::absent, {}, "", false, true },
        { "Empty", [] (auto& f) { f.file().create(); }, Kind::damaged, {}, "it is empty", true, true },
        { "NotXml", [] (auto& f) { f.file().replaceWithText ("{ \"recordingsFolderPath\": \"/home/player\" }"); },
          Kind::damaged, {}, "not a settings file", true, true },
        { "BadByteInAPath", [] (auto& f)
          {
              auto bytes = PlayerFile().bytes();
              const auto at = PlayerFile().text.indexOf ("Music");
              static_cast<char*> (bytes.getData())[at] = (char) 0xff;
              writeText (f, bytes);
          }, Kind::damaged, allBut ("recordingsFolderPath"), "bytes that are not text", true, true },
        { "Directory", [] (auto& f) { f.file().createDirectory(); }, Kind::notAFile, {}, "it is a folder", false, false },
        { "Fifo", [] (auto& f) { ASSERT_EQ (::mkfifo (f.file().getFullPathName().toRawUTF8(), 0600), 0); },
          Kind::notAFile, {}, "it is a named pipe", false, false },
        { "LinkToNowhere", [] (auto& f) { f.folder.getChildFile ("dotfiles/GRAVLOK.settings").createSymbolicLink (f.file(), true); },
          Kind::absent, {}, "which does not exist", false, true },
        { "DeepNesting", [] (auto& f) { writeText (f, nested (30000)); },
          Kind::damaged, { "windowX", "windowY" }, "nested far deeper", true, true },
        // Names the framework's reader asserts on: the file is damaged, not read whole.
        { "BadTagName", [] (auto& f) { writeText (f, edited ({ { "</PROPERTIES>", "<VALUE name=\"note\"><9/></VALUE></PROPERTIES>" } })); },
          Kind::damaged, allPlayerKeys(), "it is damaged", true, true },
        { "BadAttributeName", [] (auto& f) { writeText (f, edited ({ { "</PROPERTIES>", "<VALUE name=\"note\" 9x=\"1\" val=\"a\"/></PROPERTIES>" } })); },
          Kind::damaged, allPlayerKeys(), "it is damaged", true, true },
        // What lies inside a salvaged value, or a tag that only begins like one, is no setting.
        { "ValueInsideAValue", [] (auto& f)
          {
              writeText (f, edited ({ { "<PROPERTIES>", "<PROPERTIES><VALUES note=\"x\">" },
                                      { "</PROPERTIES>", "<VALUE name=\"note\"><X><VALUE name=\"windowX\" val=\"9\"/></X></VALUE>" } }));
          }, Kind::damaged, allPlayerKeys(), "it was cut short", true, true },
        // Nesting the framework's reader recurses into once an unquoted value ended its attribute.
        { "NestingBehindAnUnquotedValue", [] (auto& f)
          {
              writeText (f, bytesOf (PlayerFile().text.replace ("</PROPERTIES>", "<X y=z\"" + juce::String::repeatedString ("<B>", 100000)
                                                                                 + "\"/></PROPERTIES>")));
          }, Kind::damaged, allPlayerKeys(), "it is damaged", true, true },
        // Cut where the framework's reader takes every open element as closed.
        { "CutAfterAClosingTagsName", [] (auto& f) { writeText (f, bytesOf (PlayerFile().text.substring (0, afterAClosingTagsName()))); },
          Kind::damaged, keptBefore (afterAClosingTagsName()), "it was cut short", true, true },
        { "RootTagAlone", [] (auto& f) { f.file().replaceWithText ("<PROPERTIES"); }, Kind::damaged, {}, "it was cut short", true, true },
        { "RootTagCutInAnAttribute", [] (auto& f) { f.file().replaceWithText ("<PROPERTIES a=\"1\""); },
          Kind::damaged, {}, "it was cut short", true, true },
        { "Huge", [] (auto& f)
          {
              f.file().create();
              ASSERT_EQ (::truncate (f.file().getFullPathName().toRawUTF8(), juce::gravlok_standalone::SettingsFileRead::maxBytes + 1), 0);
          },
          Kind::unreadable, {}, "too large", true, true },
    };

    for (const auto fraction : { 0.1, 0.3, 0.5, 0.7, 0.9, 0.99 })
        cases.push_back ({ "CutShort", [fraction] (auto& f) { writeText (f, cut (fraction)); }, Kind::damaged,
                           keptBefore (fraction), "it was cut short", true, true });

    return cases;
}

class FoundSettingsFile : public ::testing::TestWithParam<FoundFile> {};

/** Read in a thread of its own: a file that holds the start (a pipe with no writer) fails the
    test instead of holding the suite. */
std::unique_ptr<StandaloneSettingsFile> readWithin (const juce::File& file)
{
    auto reading = std::async (std::launch::async, [file] { return std::make_unique<StandaloneSettingsFile> (file); });

    if (reading.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        juce::FileOutputStream release (file);   // the pipe's writer, so the read ends
        ADD_FAILURE() << "reading the settings file did not end";
    }

    return reading.get();
}

TEST_P (FoundSettingsFile, GivesWhatCanBeReadKeepsTheRestAndSaysSo)
{
    const auto& c = GetParam();
    SettingsFolder f;
    c.make (f);
    struct stat found {};
    const auto isThere = ::lstat (f.file().getFullPathName().toRawUTF8(), &found) == 0;
    const auto sizeBefore = f.file().getSize();
    const auto before = isThere && S_ISREG (found.st_mode) && sizeBefore < 1000000 ? readBytes (f.file()) : juce::MemoryBlock();

    {
        auto settings = readWithin (f.file());
        ASSERT_NE (settings, nullptr);

        for (const auto& key : allPlayerKeys())
            EXPECT_EQ (settings->containsKey (key), c.kept.contains (key)) << key;

        const PlayerFile player;

        for (const auto& key : c.kept)
            EXPECT_EQ (settings->getValue (key), player.values.getValue (key, settings->getValue (key))) << key;

        if (juce::String (c.said).isEmpty())
            EXPECT_EQ (settings->getStartReport(), juce::String());
        else
            EXPECT_TRUE (settings->getStartReport().contains (c.said)) << settings->getStartReport();

        if (c.keptAside)
        {
            EXPECT_TRUE (settings->getStartReport().contains (f.damaged().getFullPathName())) << settings->getStartReport();
            EXPECT_EQ (f.damaged().getSize(), sizeBefore);

            if (c.kind == Kind::damaged)
            {
                // Not the framework's ==, which hands memcmp null pointers for two empty blocks.
                const auto kept = readBytes (f.damaged());
                ASSERT_EQ (kept.getSize(), before.getSize());
                EXPECT_TRUE (kept.isEmpty() || std::memcmp (kept.getData(), before.getData(), kept.getSize()) == 0);
            }
        }
        else
        {
            EXPECT_FALSE (f.damaged().exists());
        }

        settings->setValue ("windowX", 77);
        EXPECT_EQ (settings->save(), c.writtenOver);
    }

    if (c.writtenOver)
    {
        StandaloneSettingsFile reread (f.file());
        EXPECT_EQ (reread.getStartReport(), juce::String());
        EXPECT_EQ (reread.getIntValue ("windowX"), 77);

        for (const auto& key : c.kept)
            EXPECT_TRUE (reread.containsKey (key)) << key;
    }
    else
    {
        struct stat after {};
        ASSERT_EQ (::lstat (f.file().getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ (after.st_mode & S_IFMT, found.st_mode & S_IFMT) << "left as it was";
    }

    // Nothing but the file and what was kept aside: no temporary file left.
    juce::StringArray expected { "GRAVLOK.settings" };

    if (c.keptAside)
        expected.add ("GRAVLOK.settings.damaged");

    if (juce::String (c.name) == "LinkToNowhere")
        expected.add ("dotfiles");

    expected.sort (false);
    EXPECT_EQ (f.listing(), expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, FoundSettingsFile, ::testing::ValuesIn (foundFiles()),
                          [] (const auto& info) { return std::string (info.param.name) + std::to_string (info.index); });

//==============================================================================
TEST (SettingsFile, WritingThroughALinkKeepsTheLinkAndUpdatesItsTarget)
{
    SettingsFolder f;
    const auto target = f.folder.getChildFile ("dotfiles/GRAVLOK.settings");
    target.create();
    target.replaceWithText (PlayerFile().text);
    ASSERT_TRUE (target.createSymbolicLink (f.file(), true));

    {
        StandaloneSettingsFile settings (f.file());
        EXPECT_EQ (settings.getStartReport(), juce::String());
        settings.setValue ("windowX", 77);
        ASSERT_TRUE (settings.save());
    }

    EXPECT_TRUE (f.file().isSymbolicLink());
    EXPECT_EQ (f.file().getLinkedTarget(), target);
    EXPECT_EQ (StandaloneSettingsFile (target).getIntValue ("windowX"), 77);
}

/** Deep nesting the reader refuses, and nesting it reads: either way, what is written back is
    no larger than a few times what was read (a level-by-level indent made a 7 kB file 2 MB). */
TEST (SettingsFile, WhatIsWrittenGrowsNoFurtherThanWhatWasRead)
{
    for (const auto depth : { 10, 16, 1000, 30000 })
    {
        SettingsFolder f;
        const auto bytes = nested (depth);
        writeText (f, bytes);

        {
            StandaloneSettingsFile settings (f.file());
            EXPECT_EQ (settings.getIntValue ("windowY"), 140) << depth;
            settings.setValue ("windowX", 77);
            ASSERT_TRUE (settings.save()) << depth;
        }

        EXPECT_LT (f.file().getSize(), 4 * (juce::int64) bytes.getSize() + 1000) << depth;
    }
}

/** A value nested too deep that is no element of the file but text in it: it would overflow the
    reader as soon as the value is read as XML, or written. */
TEST (SettingsFile, AValueOfDeeplyNestedTextIsNotKept)
{
    SettingsFolder f;
    f.file().replaceWithText ("<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", 30000)
                              + "\"/><VALUE name=\"windowX\" val=\"312\"/></PROPERTIES>");

    StandaloneSettingsFile settings (f.file());
    EXPECT_FALSE (settings.containsKey ("audioSetup"));
    EXPECT_EQ (settings.getIntValue ("windowX"), 312);
    EXPECT_TRUE (settings.getStartReport().isNotEmpty());
}

/** Where the settings cannot be saved: said at the start, and nothing in the way is replaced. */
TEST (SettingsFile, ASettingsPlaceThatCannotBeWrittenIsSaid)
{
    SettingsFolder f;
    const auto blocker = f.folder.getChildFile ("config");
    blocker.replaceWithText ("a file where the config folder should be");

    StandaloneSettingsFile settings (blocker.getChildFile ("GRAVLOK/GRAVLOK.settings"));
    EXPECT_TRUE (settings.getStartReport().contains ("cannot save")) << settings.getStartReport();
    EXPECT_TRUE (settings.getStartReport().contains (blocker.getFullPathName())) << settings.getStartReport();
    settings.setValue ("windowX", 77);
    EXPECT_FALSE (settings.save());
    EXPECT_TRUE (blocker.existsAsFile());
}

/** Where the settings cannot be saved, a damaged file is not kept aside: it is never written
    over, and each start would add another copy. */
TEST (SettingsFile, ADamagedFileIsNotKeptAsideWhereNothingCanBeSaved)
{
    const struct { const char* name; bool placeBlocked; } cases[] = {
        { "the place to save under a file", true },
        { "the file read-only", false },   // permissions do not bind root
    };

    for (const auto& c : cases)
    {
        if (! c.placeBlocked && ::geteuid() == 0)
            continue;

        SettingsFolder f;
        writeText (f, cut (0.5));
        const auto blocker = f.folder.getChildFile ("config");
        blocker.replaceWithText ("a file where the config folder should be");
        const auto saveTo = c.placeBlocked ? blocker.getChildFile ("GRAVLOK/GRAVLOK.settings") : f.file();

        if (! c.placeBlocked)
            ::chmod (f.file().getFullPathName().toRawUTF8(), 0400);

        for (int start = 0; start < 2; ++start)
        {
            StandaloneSettingsFile settings (saveTo, f.file());
            EXPECT_TRUE (settings.getStartReport().contains ("it was cut short")) << c.name << settings.getStartReport();
            EXPECT_TRUE (settings.getStartReport().contains ("cannot save")) << c.name << settings.getStartReport();
        }

        juce::StringArray expected { "config", "GRAVLOK.settings" };
        expected.sort (false);
        EXPECT_EQ (f.listing(), expected) << c.name;
    }
}

//==============================================================================
/** Stamps a file as written secondsAgo seconds ago: which copy is older must not hang on the
    clock's grain between two quick starts. */
void stampAge (const juce::File& file, int secondsAgo)
{
    const timespec now = { ::time (nullptr) - secondsAgo, 0 };
    const timespec times[] = { now, now };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW), 0);
}

/** The damaged copies beside the settings file, as name and first line. */
std::map<juce::String, juce::String> keptCopies (const SettingsFolder& f)
{
    std::map<juce::String, juce::String> copies;

    for (const auto& name : f.listing())
        if (name.startsWith ("GRAVLOK.settings.damaged"))
            copies[name] = juce::FileInputStream (f.folder.getChildFile (name)).readNextLine();

    return copies;
}

/** A damaged file whose first line tells the start it was made for. */
juce::MemoryBlock startedFile (int start)
{
    const auto text = "start " + juce::String (start) + "\n" + PlayerFile().text.substring (0, 300);
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** Each start on a damaged file keeps a copy aside, but only the last three, and never more
    than a settings file may hold together: the newest stays whatever its size. */
TEST (SettingsFile, CopiesKeptAsideAreTheLastFewOldestRemovedFirst)
{
    SettingsFolder f;

    for (int start = 0; start < 8; ++start)
    {
        writeText (f, startedFile (start));
        StandaloneSettingsFile settings (f.file());
        ASSERT_TRUE (settings.getStartReport().contains ("kept as")) << settings.getStartReport();

        for (const auto& [name, firstLine] : keptCopies (f))
            stampAge (f.folder.getChildFile (name), 100 - firstLine.getTrailingIntValue());
    }

    std::set<juce::String> kept;

    for (const auto& [name, firstLine] : keptCopies (f))
        kept.insert (firstLine);

    EXPECT_EQ (kept, (std::set<juce::String> { "start 5", "start 6", "start 7" }));

    // A copy as large as a settings file may be leaves room for no other; the next small one
    // is the newest, and the large one goes.
    const auto huge = f.file();
    ASSERT_TRUE (huge.create());
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), juce::gravlok_standalone::SettingsFileRead::maxBytes + 1), 0);
    stampAge (huge, 50);
    StandaloneSettingsFile (f.file()).save();
    ASSERT_EQ (keptCopies (f).size(), 1u);
    EXPECT_EQ (f.folder.getChildFile (keptCopies (f).begin()->first).getSize(), juce::gravlok_standalone::SettingsFileRead::maxBytes + 1);

    writeText (f, startedFile (9));
    StandaloneSettingsFile last (f.file());
    ASSERT_EQ (keptCopies (f).size(), 1u);
    EXPECT_EQ (keptCopies (f).begin()->second, "start 9");
}

/** A save killed before its end leaves its whole new content beside the file: the next start
    removes it, and only what is the program's own: no link (nor what it leads to), no folder,
    no other file's, no file a running copy of the program is writing. */
TEST (SettingsFile, WhatAKilledSaveLeftIsRemovedAtTheNextStart)
{
    SettingsFolder f;
    writeText (f, PlayerFile().bytes());
    const auto outside = f.folder.getChildFile ("outside");
    ASSERT_TRUE (outside.replaceWithText ("the player's"));

    for (const auto* name : { ".GRAVLOK.settings.saving-1a2b3c4d5e6f7080", ".GRAVLOK.settings.damaged.saving-ff", ".GRAVLOK.settings.damaged-2.saving-0" })
        ASSERT_TRUE (f.folder.getChildFile (name).replaceWithText (PlayerFile().text));

    ASSERT_TRUE (outside.createSymbolicLink (f.folder.getChildFile (".GRAVLOK.settings.saving-abc"), true));
    ASSERT_TRUE (f.folder.getChildFile (".GRAVLOK.settings.saving-dd").createDirectory());

    for (const auto* name : { ".other.settings.saving-12", ".GRAVLOK.settings.saving-xyz", "GRAVLOK.settings.saving-12", ".GRAVLOK.settings.saving-" })
        ASSERT_TRUE (f.folder.getChildFile (name).replaceWithText ("not ours"));

    const auto beingWritten = f.folder.getChildFile (".GRAVLOK.settings.saving-beef");
    ASSERT_TRUE (beingWritten.replaceWithText ("half"));
    const auto fd = ::open (beingWritten.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::flock (fd, LOCK_EX), 0);

    {
        StandaloneSettingsFile settings (f.file());
        EXPECT_EQ (settings.getStartReport(), juce::String());
    }

    ::close (fd);
    juce::StringArray expected { "GRAVLOK.settings", "outside", ".GRAVLOK.settings.saving-abc", ".GRAVLOK.settings.saving-dd",
                                 ".other.settings.saving-12", ".GRAVLOK.settings.saving-xyz", "GRAVLOK.settings.saving-12",
                                 ".GRAVLOK.settings.saving-", ".GRAVLOK.settings.saving-beef" };
    expected.sort (false);
    EXPECT_EQ (f.listing(), expected);
    EXPECT_EQ (outside.loadFileAsString(), "the player's");
}

//==============================================================================
/** A device name (or driver's) in the saved setup that holds what is no text: it never opens,
    and would be saved back as it came. */
struct BadName
{
    const char* name;
    const char* reference;   // put into a name as the file holds it; null: a raw byte that is no UTF-8
    const char* told = "not text";   // a reference XML itself forbids makes the whole file damaged
};

void PrintTo (const BadName& c, std::ostream* os) { *os << c.name; }

class DeviceNamedInNonText : public ::testing::TestWithParam<BadName> {};

TEST_P (DeviceNamedInNonText, IsDroppedAndSaid)
{
    const auto& c = GetParam();
    const PlayerFile player;

    for (const auto* attribute : { "deviceType=\"ALSA", "audioOutputDeviceName=\"USB", "audioInputDeviceName=\"USB",
                                   "gravlokStandalonePreferredDriverType\" val=\"ALSA" })
    {
        SettingsFolder f;
        auto text = player.text.replace ("</PROPERTIES>", "  <VALUE name=\"gravlokStandalonePreferredDriverType\" val=\"ALSA\"/>\n</PROPERTIES>");
        const auto at = text.indexOf (attribute) + (int) std::strlen (attribute);
        text = text.substring (0, at) + (c.reference != nullptr ? c.reference : "#") + text.substring (at);
        juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

        if (c.reference == nullptr)
            static_cast<char*> (bytes.getData())[at] = (char) 0x80;

        writeText (f, bytes);
        const auto key = juce::String (attribute).startsWith ("gravlok") ? "gravlokStandalonePreferredDriverType" : "audioSetup";

        {
            StandaloneSettingsFile settings (f.file());
            EXPECT_FALSE (settings.containsKey (key)) << attribute;
            EXPECT_EQ (settings.getValue ("recordingsFolderPath"), player.values["recordingsFolderPath"]) << attribute;
            EXPECT_TRUE (settings.getStartReport().contains (c.told)) << attribute << settings.getStartReport();
            EXPECT_FALSE (settings.getStartReport().contains ("the audio device and")) << attribute << settings.getStartReport();
        }

        EXPECT_FALSE (StandaloneSettingsFile (f.file()).containsKey (key)) << attribute << ": saved back";
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds, DeviceNamedInNonText,
                          ::testing::Values (BadName { "RawByte", nullptr }, BadName { "Replacement", "&#xfffd;" },
                                             BadName { "Control", "&#1;" }, BadName { "Tab", "&#9;" }, BadName { "Delete", "&#127;" },
                                             BadName { "C1Control", "&#x85;" }, BadName { "NonCharacter", "&#xfdd0;" },
                                             BadName { "EndOfPlane", "&#x1fffe;" }, BadName { "Surrogate", "&#xd800;", "it is damaged" },
                                             BadName { "PastUnicode", "&#x110000;", "it is damaged" }),
                          [] (const auto& info) { return std::string (info.param.name); });

/** A timed save writes on a thread of its own: the message thread runs on while the disk holds
    the write. */
TEST (SettingsFile, ATimedSaveLeavesTheMessageThreadFree)
{
    SettingsFolder f;
    StandaloneSettingsFile settings (f.file());
    std::atomic<bool> writing { false }, release { false };
    settings.onWriting = [&writing, &release]
    {
        writing = true;

        while (! release)
            juce::Thread::sleep (1);
    };

    // A write held on the message thread is let go of in the end, so that the test ends.
    std::thread releaser ([&release]
    {
        for (int i = 0; i < 30000 && ! release; ++i)
            juce::Thread::sleep (1);

        release = true;
    });

    settings.setValue ("windowX", 77);
    EXPECT_TRUE (uitest::pumpUntil ([&writing] { return writing.load(); })) << "no timed save";
    auto answered = false;
    juce::MessageManager::callAsync ([&answered] { answered = true; });
    EXPECT_TRUE (uitest::pumpUntil ([&answered] { return answered; }));
    EXPECT_FALSE (release.load()) << "the message thread waited for the write";

    release = true;
    releaser.join();
    EXPECT_TRUE (uitest::pumpUntil ([&f] { return f.file().loadFileAsString().contains ("name=\"windowX\" val=\"77\""); }));
}

/** Names in any script are text: kept, and nothing said. */
TEST (SettingsFile, ADeviceNamedInAnyScriptIsKept)
{
    SettingsFolder f;
    writeText (f, edited ({ { "audioOutputDeviceName=\"USB Interface\"", "audioOutputDeviceName=\"Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac &#x1F3B8;\"" } }));
    StandaloneSettingsFile settings (f.file());
    EXPECT_TRUE (settings.containsKey ("audioSetup"));
    EXPECT_EQ (settings.getStartReport(), juce::String());
}

/** A save that fails unforeseen (the folder replaced by a file after the start) is told once,
    and leaves nothing behind; once a save has worked, the next failure is told again. */
TEST (SettingsFile, ASaveThatFailsIsToldOnceUntilOneWorks)
{
    SettingsFolder f;
    StandaloneSettingsFile settings (f.file());
    juce::StringArray told;
    settings.setOnSaveFailed ([&told] (const juce::String& words) { told.add (words); });
    ASSERT_TRUE (f.folder.deleteRecursively());
    ASSERT_TRUE (f.folder.replaceWithText ("in the way"));

    for (int i = 0; i < 3; ++i)
    {
        settings.setValue ("windowX", i);
        EXPECT_FALSE (settings.save());
    }

    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains ("a file stands where a folder")) << told[0];
    EXPECT_EQ (f.folder.loadFileAsString(), "in the way");

    ASSERT_TRUE (f.folder.deleteFile());
    EXPECT_TRUE (settings.save());
    ASSERT_TRUE (f.folder.deleteRecursively());
    ASSERT_TRUE (f.folder.replaceWithText ("in the way"));
    settings.setValue ("windowX", 9);
    EXPECT_FALSE (settings.save());
    EXPECT_EQ (told.size(), 2);
}

/** A file the player may not read is not written over: it is moved aside, and said. */
TEST (SettingsFile, AFileThatMayNotBeReadIsMovedAsideAndSaid)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";

    SettingsFolder f;
    writeText (f, PlayerFile().bytes());
    ::chmod (f.file().getFullPathName().toRawUTF8(), 0200);

    StandaloneSettingsFile settings (f.file());
    EXPECT_TRUE (settings.getStartReport().contains ("permission denied")) << settings.getStartReport();
    ::chmod (f.damaged().getFullPathName().toRawUTF8(), 0600);
    EXPECT_TRUE (readBytes (f.damaged()) == PlayerFile().bytes());
}

TEST (SettingsFile, LiesUnderXdgConfigHomeWhereThatIsSet)
{
    const testsupport::ScopedTemporaryHome home;
    const auto inHome = home.getFolder().getChildFile (".config/GRAVLOK/GRAVLOK.settings");
    EXPECT_EQ (juce::gravlok_standalone::getStandaloneSettingsFile(), inHome);

    const auto configHome = home.getFolder().getChildFile ("xdg");
    const auto inConfigHome = configHome.getChildFile ("GRAVLOK/GRAVLOK.settings");
    const juce::File elsewhere ("/srv/config/GRAVLOK/GRAVLOK.settings");

    // Earlier builds kept the file in ~/.config whatever XDG_CONFIG_HOME said: read there while
    // the new place has none.
    const struct { juce::String configHome; juce::File expected; juce::Array<juce::File> there; juce::File read; } cases[] = {
        { "/srv/config", elsewhere, {}, elsewhere },
        { "", inHome, {}, inHome },
        { "relative/config", inHome, {}, inHome },   // not absolute: to be ignored
        { configHome.getFullPathName(), inConfigHome, { inHome }, inHome },
        { configHome.getFullPathName(), inConfigHome, { inHome, inConfigHome }, inConfigHome },
        { configHome.getFullPathName(), inConfigHome, {}, inConfigHome },
    };

    for (const auto& c : cases)
    {
        for (const auto& file : c.there)
            ASSERT_TRUE (file.create());

        ::setenv ("XDG_CONFIG_HOME", c.configHome.toRawUTF8(), 1);
        EXPECT_EQ (juce::gravlok_standalone::getStandaloneSettingsFile(), c.expected) << c.configHome;
        EXPECT_EQ (juce::gravlok_standalone::getStandaloneSettingsFileToRead(), c.read) << c.configHome << c.there.size();

        for (const auto& file : c.there)
            ASSERT_TRUE (file.deleteFile());
    }

    // Read from the earlier place, saved to the new one; the earlier file is left as it was.
    ::setenv ("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    ASSERT_TRUE (inHome.getParentDirectory().createDirectory());
    ASSERT_TRUE (inHome.replaceWithText (PlayerFile().text));
    const auto formerText = inHome.loadFileAsString();

    {
        StandaloneSettingsFile settings (juce::gravlok_standalone::getStandaloneSettingsFile(),
                                         juce::gravlok_standalone::getStandaloneSettingsFileToRead());
        EXPECT_EQ (settings.getIntValue ("windowX"), 312);
        settings.setValue ("windowY", 77);
    }

    EXPECT_EQ (StandaloneSettingsFile (inConfigHome).getIntValue ("windowY"), 77);
    EXPECT_EQ (inHome.loadFileAsString(), formerText);
}
//==============================================================================
/** This thread's processor time so far: on a loaded machine a wall clock also counts the time
    others ran. */
double threadSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** The least processor time a task took of a few runs. */
double leastSeconds (const std::function<void()>& task)
{
    auto least = std::numeric_limits<double>::max();

    for (int run = 0; run < 3; ++run)
    {
        const auto start = threadSeconds();
        task();
        least = std::min (least, threadSeconds() - start);
    }

    return least;
}

juce::StringPairArray manyValues (int bytes)
{
    std::map<juce::String, juce::String> values;

    for (int i = 0; i < bytes / 32; ++i)
        values["key" + juce::String (i)] = juce::String (i % 1000);

    juce::StringPairArray array (false);
    array.addMap (values);
    return array;
}

struct SizedWork
{
    const char* name;
    std::function<std::function<void()> (int bytes)> make;   // the work for a file of about so many bytes
};

void PrintTo (const SizedWork& c, std::ostream* os) { *os << c.name; }

class SettingsTimeBySize : public ::testing::TestWithParam<SizedWork> {};

/** A file sixteen times larger takes at most four times sixteen as long, read or written: a
    search per element made a damaged 1 MiB file a minute's reading and 200,000 keys three. */
TEST_P (SettingsTimeBySize, GrowsInProportionToTheSize)
{
    constexpr int smallSize = 256 * 1024, sizeRatio = 16;
    const auto small = GetParam().make (smallSize), large = GetParam().make (smallSize * sizeRatio);
    const auto smallSeconds = leastSeconds (small), largeSeconds = leastSeconds (large);

    RecordProperty ("timeRatio", juce::String (largeSeconds / smallSeconds, 1).toStdString());
    EXPECT_LT (largeSeconds, 4.0 * sizeRatio * smallSeconds) << smallSeconds << " s, then " << largeSeconds << " s";
}

INSTANTIATE_TEST_SUITE_P (Shapes, SettingsTimeBySize, ::testing::Values (
    SizedWork { "ReadingADamagedFile", [] (int bytes)
    {
        const auto file = bytesOf ("<PROPERTIES>" + juce::String::repeatedString ("<VALUE >", bytes / 8));
        return std::function<void()> ([file] { EXPECT_EQ (juce::gravlok_standalone::readSettingsBytes (file).kind, Kind::damaged); });
    } },
    SizedWork { "ReadingAWholeFile", [] (int bytes)
    {
        const auto file = bytesOf (juce::gravlok_standalone::writeSettingsText (manyValues (bytes)));
        return std::function<void()> ([file] { EXPECT_EQ (juce::gravlok_standalone::readSettingsBytes (file).kind, Kind::whole); });
    } },
    SizedWork { "Writing", [] (int bytes)
    {
        const auto values = manyValues (bytes);
        return std::function<void()> ([values] { EXPECT_TRUE (juce::gravlok_standalone::writeSettingsText (values).isNotEmpty()); });
    } }),
    [] (const auto& info) { return std::string (info.param.name); });

/** The framework allocates whatever size a saved block names before its '.': only the size its
    characters hold is read. */
TEST (SettingsFile, ASavedBlockIsReadOnlyInItsOwnFormAndSize)
{
    for (const auto size : { 0, 1, 2, 3, 4, 100, 3001 })
    {
        juce::MemoryBlock block;

        for (int i = 0; i < size; ++i)
            block.append (&i, 1);

        const auto read = juce::gravlok_standalone::readSavedBlock (block.toBase64Encoding());
        ASSERT_TRUE (read.has_value()) << size;
        ASSERT_EQ (read->getSize(), block.getSize());
        EXPECT_TRUE (size == 0 || std::memcmp (read->getData(), block.getData(), block.getSize()) == 0) << size;
    }

    for (const auto* text : { "-1.A", "-5.A", "-1.", "4294967295.A", "2000000000.AAAA", "99999999999.A", "3.AAA", "3.AAAAA",
                              "1.A%", "+1.AA", " 1.AA", "1.AA ", "", ".", ".AA", "%%% not base64 %%%" })
        EXPECT_FALSE (juce::gravlok_standalone::readSavedBlock (text).has_value()) << text;
}
} // namespace
