#include "processor/TemporaryHome.h"
#include "standalone/shell/StandaloneSettings.h"
#include "standalone/shell/StandaloneSettingsFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <map>

#include <future>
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

/** A save that fails unforeseen (the folder replaced by a file after the start) is told once,
    and leaves nothing behind; once a save has worked, the next failure is told again. */
TEST (SettingsFile, ASaveThatFailsIsToldOnceUntilOneWorks)
{
    SettingsFolder f;
    StandaloneSettingsFile settings (f.file());
    juce::StringArray told;
    settings.onSaveFailed = [&told] (const juce::String& words) { told.add (words); };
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
/** The least time a task took of a few runs. */
double leastSeconds (const std::function<void()>& task)
{
    auto least = std::numeric_limits<double>::max();

    for (int run = 0; run < 3; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        task();
        least = std::min (least, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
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
