/*
 * Copies text into a new string one character at a time, folding white space as it goes, and trims
 * the result last.
 */
#include "ui/CollapseWhitespace.h"

#include <cwctype>

juce::String collapseWhitespace (const juce::String& text)
{
    if (text.isEmpty())
        return text;

    const auto isSpace = [] (juce::juce_wchar c)
    {
        return std::iswspace ((wint_t) c) != 0 || c == 0x00a0 || c == 0x2007 || c == 0x202f;
    };

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());
    bool inRun = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (isSpace (c))
        {
            // Only the first space of a run is written, so "a", tab, space, "b" gives "a b"; a run
            // at either end leaves one space for trim to remove.
            if (! inRun)
                result += ' ';

            inRun = true;
        }
        else
        {
            result += c;
            inRun = false;
        }
    }

    return result.trim();
}
