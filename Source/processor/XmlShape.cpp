/*
 * Walks XML text once from front to back and reports whether it is well formed within a depth
 * limit, building no tree. One Reader serves one call: its position moves forward through small
 * reading steps that return false at the first thing they refuse, and the failure travels straight
 * up to finish, which turns the reader's state into the result. Open elements sit in a list rather
 * than on the call stack, so deep nesting can't exhaust it. The text is only viewed, so its
 * storage must last for the call.
 */
#include "processor/XmlShape.h"

#include <algorithm>
#include <vector>

namespace
{
// The semicolon is part of each entry, so "&amp" without one is refused.
constexpr std::string_view namedReferences[] { "amp;", "lt;", "gt;", "quot;", "apos;" };

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// ASCII only: a tag or attribute name holding any byte of a multi-byte UTF-8 character is refused.
bool isNameStart (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool isNameChar (char c) noexcept { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Gives -1 for a character that is no digit in the chosen base, which ends the digit loop in
// readReference.
int digitValue (char c, bool hex) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    return hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

/** One pass over the text, never back: linear in its size. */
class Reader
{
public:
    Reader (std::string_view textToRead, int maxDepthToAllow, std::string_view nested)
        : text (textToRead), maxDepth (maxDepthToAllow), nestedName (nested)
    {
    }

    XmlShape readDocument()
    {
        // The last test refuses anything but spaces, comments and instructions after the root. A
        // document type declaration is refused as well: skipMisc stops at it and readStartTag
        // finds no name after the '<'.
        return finish (skipMisc() && readElement() && skipMisc() && pos == text.size());
    }

    XmlShape readElementAt (size_t start)
    {
        pos = start;
        return finish (pos < text.size() && readElement());
    }

private:
    XmlShape finish (bool read) const
    {
        XmlShape shape;
        shape.verdict = read ? XmlShape::Verdict::fine : tooDeep ? XmlShape::Verdict::tooDeep : XmlShape::Verdict::malformed;
        // ranOut alone proves nothing: a good document sets it too, when the closing skipMisc
        // compares "<?" with the empty rest. It therefore counts only after a failure.
        shape.end = ranOut && ! read ? text.size() : pos;
        shape.depth = deepest;
        shape.firstNested = firstNested;
        return shape;
    }

    /** Whether the text goes on with word; one that ends part-way through it ran out. */
    bool startsWith (std::string_view word)
    {
        const auto rest = text.substr (pos);

        // A rest of "<!-" is the beginning of "<!--", so the text was cut there rather than wrong
        // there. An empty rest counts as cut too.
        if (rest.size() < word.size() && word.substr (0, rest.size()) == rest)
            ranOut = true;

        return rest.substr (0, word.size()) == word;
    }

    bool skip (char c)
    {
        // Running out here needs no flag, because pos already equals the text's size.
        if (pos >= text.size() || text[pos] != c)
            return false;

        ++pos;
        return true;
    }

    void skipSpaces()
    {
        while (pos < text.size() && isSpace (text[pos]))
            ++pos;
    }

    /** Past the first delimiter after the opening's length, as the parser searches. */
    bool skipPast (size_t openingLength, std::string_view delimiter)
    {
        // Starting behind the opening stops the two from sharing characters: in "<!-->" the "-->"
        // overlaps the opening and does not close the comment.
        const auto found = text.find (delimiter, pos + openingLength);
        pos = found == std::string_view::npos ? text.size() : found + delimiter.size();
        return found != std::string_view::npos;
    }

    /** Comments and processing instructions with spaces around them, before or after the root. */
    bool skipMisc()
    {
        for (;;)
        {
            skipSpaces();

            if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // Returns an empty view and leaves pos alone when no name starts here; callers take that as
    // failure.
    std::string_view readName()
    {
        const auto start = pos;

        if (pos < text.size() && isNameStart (text[pos]))
            while (++pos < text.size() && isNameChar (text[pos])) {}

        return text.substr (start, pos - start);
    }

    /** The parser's own entities only: it reads any other name up to the next ';' wherever that
        is, and expands it to text it may parse as elements. */
    bool readReference()
    {
        // Expects pos on the '&' and steps over it.
        ++pos;

        for (const auto name : namedReferences)
        {
            if (startsWith (name))
            {
                pos += name.size();
                return true;
            }
        }

        if (! skip ('#'))
            return false;

        const auto hex = skip ('x');
        const auto maxDigits = hex ? 8 : 12;
        long long value = 0;
        int digits = 0;

        // The loop may take one digit more than allowed, so that the check below can tell an
        // overlong number from one that fits. Capping at 0x110000, one past the last code point,
        // prevents overflow and stays refused however many digits follow. "&#x41;" runs 4, then 4
        // * 16 + 1 = 65.
        for (; pos < text.size() && digitValue (text[pos], hex) >= 0 && digits <= maxDigits; ++pos, ++digits)
            value = std::min (value * (hex ? 16 : 10) + digitValue (text[pos], hex), 0x110000LL);

        // Zero and the surrogate range name no character that may stand in XML, so they are
        // refused.
        return digits > 0 && digits <= maxDigits && skip (';') && value > 0 && value < 0x110000
               && ! (value >= 0xd800 && value <= 0xdfff);
    }

    bool readQuoted()
    {
        if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
            return false;

        // Only the same kind of quote closes the value; the other kind is ordinary text inside it.
        const auto quote = text[pos++];

        while (pos < text.size())
        {
            if (text[pos] == quote)
            {
                ++pos;
                return true;
            }

            if (text[pos] != '&')
                ++pos;
            else if (! readReference())
                return false;
        }

        return false;
    }

    /** A start tag; an element with content goes on the list of open ones. */
    bool readStartTag (std::vector<std::string_view>& open)
    {
        const auto start = pos;
        const auto name = skip ('<') ? readName() : std::string_view();

        if (name.empty())
            return false;

        // The list holds the elements around this one, so with a limit of 2 a third level is
        // refused, even as an empty element. Going back to start makes the reported end point at
        // the offending '<'.
        if ((int) open.size() >= maxDepth)
        {
            tooDeep = true;
            pos = start;
            return false;
        }

        // The outermost element never counts as nested, and an empty nestedName matches nothing
        // because name is not empty here.
        if (! open.empty() && firstNested == std::string_view::npos && name == nestedName)
            firstNested = start;

        deepest = std::max (deepest, (int) open.size() + 1);

        for (;;)
        {
            skipSpaces();

            // An element closed in its own tag never joins the open list, so a root of this kind
            // ends readElement at once.
            if (startsWith ("/>"))
            {
                pos += 2;
                return true;
            }

            if (skip ('>'))
            {
                open.push_back (name);
                return true;
            }

            if (readName().empty())
                return false;

            skipSpaces();

            if (! skip ('='))
                return false;

            skipSpaces();

            if (! readQuoted())
                return false;
        }
    }

    bool readEndTag (std::vector<std::string_view>& open)
    {
        // Called only at "</" with at least one element open, which readElement ensures; back()
        // relies on it.
        pos += 2;

        if (readName() != open.back())
            return false;

        skipSpaces();
        open.pop_back();
        return skip ('>');
    }

    bool readElement()
    {
        std::vector<std::string_view> open;

        if (! readStartTag (open))
            return false;

        // The parser goes back over what it skipped before text: a processing instruction there
        // is read again and again.
        auto afterInstruction = false;

        while (! open.empty())
        {
            if (pos >= text.size())
                return false;

            const auto c = text[pos];

            if (c == '<')
            {
                // The special openings are tested before a start tag is tried, since all of them
                // begin with '<'.
                const auto instruction = startsWith ("<?");
                const auto comment = startsWith ("<!--");
                auto read = true;

                if (instruction)
                    read = skipPast (2, "?>");
                else if (comment)
                    read = skipPast (4, "-->");
                else if (startsWith ("<![CDATA["))
                    read = skipPast (9, "]]>");
                else if (startsWith ("</"))
                    read = readEndTag (open);
                else
                    read = readStartTag (open);

                if (! read)
                    return false;

                // A comment keeps the mark, any other markup clears it. After "<?p?>", "<!--c-->
                // x" is refused at the x, while "<b/>x" passes. A reference right after an
                // instruction is refused like text.
                afterInstruction = instruction || (comment && afterInstruction);
            }
            else if (afterInstruction && ! isSpace (c))
            {
                return false;
            }
            else if (c != '&')
            {
                ++pos;
            }
            else if (! readReference())
            {
                return false;
            }
        }

        return true;
    }

    const std::string_view text;
    const int maxDepth;
    const std::string_view nestedName;
    size_t pos = 0, firstNested = std::string_view::npos;
    int deepest = 0;
    bool tooDeep = false, ranOut = false;
};
} // namespace

XmlShape checkXmlDocument (std::string_view text, int maxDepth)
{
    // Without a NUL, find gives npos and substr keeps the whole text. The result holds positions,
    // not views.
    return Reader (text.substr (0, text.find ('\0')), maxDepth, {}).readDocument();
}

XmlShape checkXmlElement (std::string_view text, size_t start, int maxDepth, std::string_view nestedName)
{
    // Positions in the result count from the beginning of text, not from start, and whatever
    // follows the element is not looked at.
    return Reader (text, maxDepth, nestedName).readElementAt (start);
}
