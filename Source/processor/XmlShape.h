#pragma once

#include <cstddef>
#include <string_view>

/** What a strict reading of outside XML text finds, before the framework's parser may see it.
    That parser recurses once per level and reads on where XML stops: an unquoted value ends the
    attribute and leaves the rest as content, a text cut inside a tag counts as closed, an
    unknown entity may be read as markup, and a processing instruction before text makes it
    loop for ever. What this reading accepts (elements, quoted attributes, the five named and
    the numeric references, comments, CDATA, processing instructions where the parser passes
    them), the parser reads element for element as it does; everything else is refused. */
struct XmlShape
{
    enum class Verdict { fine, tooDeep, malformed };

    Verdict verdict = Verdict::malformed;

    /** One past what was read when fine; else where reading stopped, the text's size when it
        ended too soon. */
    size_t end = 0;

    /** The deepest level reached, the outermost element being 1. */
    int depth = 0;

    /** Where the first element inside with the name asked for starts, or npos. */
    size_t firstNested = std::string_view::npos;
};

/** Reads UTF-8 text as one document nested at most maxDepth deep. A NUL ends the text, as it
    ends the parser's. */
XmlShape checkXmlDocument (std::string_view text, int maxDepth);

/** Reads the one element that starts at text[start], in text that holds no NUL. */
XmlShape checkXmlElement (std::string_view text, size_t start, int maxDepth, std::string_view nestedName = {});
