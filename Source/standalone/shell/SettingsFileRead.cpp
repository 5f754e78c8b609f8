#include "standalone/shell/SettingsFileRead.h"

#include "processor/StateTree.h"
#include "processor/XmlShape.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace juce::gravlok_standalone
{
namespace
{
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr std::string_view replacementCharacter = "\xef\xbf\xbd";
constexpr std::string_view base64Characters = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

/** Length of the well-formed UTF-8 sequence at data[i] (no overlong form, surrogate or code
    point past U+10FFFF, no NUL), or 0. */
size_t validSequenceLength (std::string_view data, size_t i)
{
    const auto lead = (uint8) data[i];

    if (lead != 0 && lead < 0x80)
        return 1;

    const size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;

    if (length == 0 || i + length > data.size())
        return 0;

    for (size_t k = 1; k < length; ++k)
        if (((uint8) data[i + k] & 0xc0) != 0x80)
            return 0;

    const auto second = (uint8) data[i + 1];

    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second >= 0xa0)
        || (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second >= 0x90))
        return 0;

    return length;
}

/** The file's text. Bytes that are no UTF-8 become U+FFFD, and clean says whether there were any. */
String decodeText (const MemoryBlock& bytes, bool& clean)
{
    clean = true;
    const auto* data = static_cast<const uint8*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff)))
        return String::createStringFromData (data, (int) size);   // UTF-16, by its byte-order mark

    std::string_view in (reinterpret_cast<const char*> (data), size);

    if (in.substr (0, 3) == "\xef\xbb\xbf")
        in.remove_prefix (3);

    std::string out;
    out.reserve (in.size());

    for (size_t i = 0; i < in.size();)
    {
        if (const auto length = validSequenceLength (in, i); length > 0)
        {
            out.append (in.substr (i, length));
            i += length;
        }
        else
        {
            out.append (replacementCharacter);
            clean = false;
            ++i;
        }
    }

    return out.empty() ? String() : String::fromUTF8 (out.data(), (int) out.size());
}

/** Text that a reader of the value would parse as XML, and that the framework's parser must
    not see. */
bool isUnsafeXml (const String& value)
{
    return value.trimStart().startsWithChar ('<') && ! isSafeToParse (value, SettingsFileRead::maxDepth);
}

/** Adds the element's value as the framework's own reader would, the last of a name winning;
    false when it is damaged. */
bool addValue (std::map<String, String>& values, const XmlElement& element, bool checkCharacters)
{
    const auto name = element.getStringAttribute ("name");

    if (name.isEmpty())
        return true;

    const auto value = element.getFirstChildElement() != nullptr
                           ? element.getFirstChildElement()->toString (XmlElement::TextFormat().singleLine().withoutHeader())
                           : element.getStringAttribute ("val");

    if ((checkCharacters && (name + value).containsChar (0xfffd)) || isUnsafeXml (value))
        return false;

    values[name] = value;
    return true;
}

/** Where the next VALUE element starts from from on; a tag that only begins like one (VALUES)
    is none. */
size_t findValueStart (std::string_view text, size_t from)
{
    constexpr std::string_view opening = "<VALUE";

    for (auto start = text.find (opening, from); start != std::string_view::npos; start = text.find (opening, start + 1))
        if (start + opening.size() < text.size() && std::string_view (" \t\r\n/>").find (text[start + opening.size()]) != std::string_view::npos)
            return start;

    return std::string_view::npos;
}

/** Every whole VALUE element of a file that is not whole, each read on its own. */
bool salvageValues (std::map<String, String>& values, std::string_view text, bool checkCharacters)
{
    auto allWhole = true;

    for (auto start = findValueStart (text, 0); start != std::string_view::npos;)
    {
        const auto shape = checkXmlElement (text, start, SettingsFileRead::maxDepth, valueTag);
        auto next = shape.end;

        if (shape.verdict == XmlShape::Verdict::fine)
        {
            // What lies inside it is no setting of the file.
            const auto element = XmlDocument::parse (String::fromUTF8 (text.data() + start, (int) (shape.end - start)));
            allWhole = element != nullptr && addValue (values, *element, checkCharacters) && allWhole;
        }
        else
        {
            // A value cut or damaged may hold whole ones: read again from the first of them. Each
            // character is read again at most once per enclosing value within the bound of depth.
            allWhole = false;
            next = std::min (next, shape.firstNested);
        }

        start = findValueStart (text, std::max (next, start + 1));
    }

    return allWhole;
}

String describeKind (mode_t mode)
{
    return S_ISDIR (mode) ? "it is a folder"
         : S_ISFIFO (mode) ? "it is a named pipe"
         : S_ISCHR (mode) || S_ISBLK (mode) ? "it is a device"
         : S_ISSOCK (mode) ? "it is a socket"
                           : "it is not a file";
}

SettingsFileRead failed (SettingsFileRead::Kind kind, const String& problem)
{
    SettingsFileRead read;
    read.kind = kind;
    read.problem = problem;
    return read;
}
} // namespace

//==============================================================================
SettingsFileRead readSettingsFile (const File& file)
{
    using Kind = SettingsFileRead::Kind;
    const auto path = file.getFullPathName().toStdString();
    struct stat info {};

    if (::lstat (path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? SettingsFileRead {}
                                                   : failed (Kind::unreadable, "it could not be reached: " + describeFileError (errno));

    if (S_ISLNK (info.st_mode) && ::stat (path.c_str(), &info) != 0)
        return errno == ENOENT ? failed (Kind::absent, "it is a link to " + file.getLinkedTarget().getFullPathName() + ", which does not exist")
                               : failed (Kind::unreadable, "its link could not be followed: " + describeFileError (errno));

    if (! S_ISREG (info.st_mode))
        return failed (Kind::notAFile, describeKind (info.st_mode));

    if (info.st_size > SettingsFileRead::maxBytes)
        return failed (Kind::unreadable, "it is too large (" + File::descriptionOfSizeInBytes (info.st_size)
                                         + "), where a settings file holds a few kilobytes");

    // Not blocking, and checked again once open: a pipe put in its place since is not waited on.
    const auto fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return failed (Kind::unreadable, "reading it failed: " + describeFileError (errno));

    MemoryBlock bytes;
    auto error = ::fstat (fd, &info) != 0 ? errno : ! S_ISREG (info.st_mode) ? EINVAL : 0;

    while (error == 0 && (int64) bytes.getSize() <= SettingsFileRead::maxBytes)
    {
        char block[65536];
        const auto got = ::read (fd, block, sizeof (block));

        if (got > 0)
            bytes.append (block, (size_t) got);
        else if (got == 0)
            break;
        else if (errno != EINTR)
            error = errno;
    }

    ::close (fd);

    if (error != 0)
        return failed (Kind::unreadable, "reading it failed: " + describeFileError (error));

    if ((int64) bytes.getSize() > SettingsFileRead::maxBytes)
        return failed (Kind::unreadable, "it grew too large while it was read");

    return readSettingsBytes (bytes);
}

SettingsFileRead readSettingsBytes (const MemoryBlock& bytes)
{
    SettingsFileRead read;
    read.kind = SettingsFileRead::Kind::damaged;
    // The framework's copy of an empty block hands memcpy a null pointer.
    if (! bytes.isEmpty())
        read.bytes = bytes;

    if (bytes.isEmpty())
    {
        read.problem = "it is empty";
        return read;
    }

    auto clean = true;
    auto text = decodeText (bytes, clean);

    // The bytes are text already: a declared encoding the framework's reader would assert on.
    if (text.trimStart().startsWith ("<?xml"))
        text = text.fromFirstOccurrenceOf ("?>", false, false);

    const auto utf8 = text.toStdString();
    const auto shape = checkXmlDocument (utf8, SettingsFileRead::maxDepth);
    std::unique_ptr<XmlElement> xml;

    if (shape.verdict == XmlShape::Verdict::fine)
        xml = XmlDocument::parse (text);

    const auto parsedWhole = xml != nullptr && xml->hasTagName (fileTag);
    std::map<String, String> values;
    auto valuesWhole = true;

    if (parsedWhole)
    {
        for (auto* e : xml->getChildWithTagNameIterator (valueTag))
            valuesWhole = addValue (values, *e, ! clean) && valuesWhole;
    }
    else
    {
        xml.reset();
        valuesWhole = salvageValues (values, utf8, ! clean);
    }

    read.values.addMap (values);

    if (! clean)
        read.problem = "it holds bytes that are not text";
    else if (shape.verdict == XmlShape::Verdict::tooDeep)
        read.problem = "it is nested far deeper than a settings file is";
    else if (! utf8.empty() && ! text.contains ("<PROPERTIES"))
        read.problem = "it is not a settings file";
    else if (! parsedWhole && shape.end == utf8.size())
        read.problem = "it was cut short";
    else if (! parsedWhole || ! valuesWhole)
        read.problem = "it is damaged";

    if (read.problem.isEmpty())
    {
        read.kind = SettingsFileRead::Kind::whole;
        read.bytes.reset();
    }

    return read;
}

String writeSettingsText (const StringPairArray& values)
{
    XmlElement doc (fileTag);
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();

    // Last first, each put before the others: adding at the end walks the list each time.
    for (int i = values.size(); --i >= 0;)
    {
        auto e = std::make_unique<XmlElement> (valueTag);
        e->setAttribute ("name", keys[i]);

        // An XML value the reader must not see (too deep, or not of the form it reads as written)
        // stays text: it is never parsed, and written as it came, not indented level by level.
        std::unique_ptr<XmlElement> child;

        if (texts[i].trimStart().startsWithChar ('<') && ! isUnsafeXml (texts[i]))
            child = XmlDocument::parse (texts[i]);

        if (child != nullptr)
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", texts[i]);

        doc.prependChildElement (e.release());
    }

    return doc.toString();
}

std::optional<MemoryBlock> readSavedBlock (const String& text)
{
    // The framework reads the size before the '.' and allocates it, whatever it is.
    const auto utf8 = text.toStdString();
    const auto dot = utf8.find ('.');

    if (dot == 0 || dot == std::string::npos || dot > 10)
        return std::nullopt;

    uint64 size = 0;

    for (size_t i = 0; i < dot; ++i)
    {
        if (utf8[i] < '0' || utf8[i] > '9')
            return std::nullopt;

        size = size * 10 + (uint64) (utf8[i] - '0');
    }

    const auto digits = utf8.size() - dot - 1;

    if (size > (uint64) std::numeric_limits<int>::max() || digits != (size * 8 + 5) / 6)
        return std::nullopt;

    for (auto i = dot + 1; i < utf8.size(); ++i)
        if (base64Characters.find (utf8[i]) == std::string_view::npos)
            return std::nullopt;

    MemoryBlock block;
    block.fromBase64Encoding (text);
    return block;
}

String describeFileError (int errorNumber)
{
    switch (errorNumber)
    {
        case EACCES:
        case EPERM:   return "permission denied";
        case EROFS:   return "the disk is read-only";
        case ENOSPC:
        case EDQUOT:  return "the disk is full";
        case ENOTDIR: return "a file stands where a folder of its path should be";
        case EISDIR:  return "a folder stands in its place";
        case ENOENT:  return "its folder does not exist";
        case ELOOP:   return "its links lead round in a circle";
        default:      return String (std::strerror (errorNumber)).toLowerCase();
    }
}
} // namespace juce::gravlok_standalone
