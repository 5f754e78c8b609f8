#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace juce::gravlok_standalone
{
/** The settings file as found on the disk, read as far as it can be: a damaged one gives every
    value that is still whole. Bounded before anything is parsed: the framework's XML reader
    recurses once per level of nesting, and a file that is not a regular one is never opened.
    Reading and writing take time linear in the size. */
struct SettingsFileRead
{
    enum class Kind
    {
        absent,       // no file (a first start), or a link to a file that does not exist
        whole,
        damaged,      // read, but not whole: bytes holds it
        unreadable,   // there, and not read: permission, or too large
        notAFile      // a folder, a named pipe, a device: left alone
    };

    Kind kind = Kind::absent;
    StringPairArray values { false };   // by name, the last of a name in the file
    String problem;                     // why it is not whole, in words, or empty
    MemoryBlock bytes;                  // what was read of a damaged file

    /** Larger is not read; deeper is not handed to the XML reader. A settings file holds a
        few kilobytes nested four deep; the bound keeps a start within a couple of seconds
        whatever a larger file's shape. */
    static constexpr int64 maxBytes = 16 * 1024 * 1024;
    static constexpr int maxDepth = 16;
};

/** Reads the file a settings path leads to, through links. */
SettingsFileRead readSettingsFile (const File& file);

/** The values of a settings file's bytes, with kind whole or damaged. */
SettingsFileRead readSettingsBytes (const MemoryBlock& bytes);

/** The file's text for values: each an XML element where it is one (within the bound of
    depth), else an attribute. */
String writeSettingsText (const StringPairArray& values);

/** The block a value of the framework's base-64 form holds ("size.characters"), or nothing when
    the text is not exactly of that form. */
std::optional<MemoryBlock> readSavedBlock (const String& text);

/** The words for an errno of a file operation: "permission denied", "the disk is full"... */
String describeFileError (int errorNumber);
} // namespace juce::gravlok_standalone
