/*
 * Splits preset keys into category and name, tests whether a key counts as factory, compares keys
 * for sorting, and turns typed text into a usable file name. categoryOfKey and nameOfKey both lean
 * on splitPresetKey and supply a fallback when it returns false. Apart from one constant table the
 * functions keep nothing between calls, so they can be called in any order.
 */
#include "presets/PresetKeys.h"

namespace orvane::presets
{

namespace
{
constexpr int maxNameLength = 64;

bool isForbiddenInName (juce::juce_wchar c)
{
    return c < 0x20 || juce::CharacterFunctions::isWhitespace (c)
        || juce::String ("\"*/:<>?\\|").containsChar (c);
}

// Windows reserves these names even with an extension, so only the part before the first dot is
// compared: "con.old" becomes "CON" and is refused.
bool isReservedDeviceName (const juce::String& name)
{
    static const juce::StringArray reserved { "CON", "PRN", "AUX", "NUL",
                                              "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                              "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    return reserved.contains (name.upToFirstOccurrenceOf (".", false, false).trim().toUpperCase());
}

bool isUsableName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != "..";
}
} // namespace

bool isFactoryPreset (const juce::String& key)
{
    // Backslashes count as slashes and case is ignored, so "user\Lead" is not a factory key while
    // "Bass/Sub" is.
    const auto s = key.trim().replaceCharacter ('\\', '/');
    return s.containsChar ('/') && ! s.startsWithIgnoreCase ("User/");
}

juce::String sanitisePresetName (const juce::String& text)
{
    auto name = text.trim();

    if (name.endsWithIgnoreCase (".orv"))
        name = name.dropLastCharacters (4).trim();

    juce::String copied;
    auto previousReplaced = false;

    // Whitespace counts as forbidden too, so a mixed run shrinks to one space: "Lead: <A>/B"
    // becomes "Lead A B".
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const auto replaced = isForbiddenInName (c);

        if (! (replaced && previousReplaced))
            copied += replaced ? juce::juce_wchar (' ') : c;

        previousReplaced = replaced;
    }

    while (copied.contains ("  "))
        copied = copied.replace ("  ", " ");

    name = copied.trim();

    // Dots and spaces can alternate at the end, hence the loop: "Pad. ." ends up as "Pad".
    while (name.isNotEmpty() && (name.endsWithChar ('.') || name.endsWithChar (' ')))
        name = name.dropLastCharacters (1).trimEnd();

    name = name.trim();

    if (! isUsableName (name) || isReservedDeviceName (name))
        return {};

    if (name.length() > maxNameLength)
        name = name.substring (0, maxNameLength).trim();

    return isUsableName (name) ? name : juce::String();
}

bool splitPresetKey (const juce::String& key, const juce::String& separator,
                     juce::String& category, juce::String& name)
{
    if (separator.isEmpty())
        return false;

    const auto p = key.indexOf (separator);

    if (p <= 0 || p >= key.length() - separator.length())
        return false;

    // Text between the first and the last separator is dropped: "Bass/Sub/Deep" gives "Bass" and
    // "Deep".
    category = key.substring (0, p);
    name = key.fromLastOccurrenceOf (separator, false, false);
    return category.isNotEmpty() && name.isNotEmpty();
}

juce::String categoryOfKey (const juce::String& key, const juce::String& separator)
{
    juce::String category, name;
    return splitPresetKey (key, separator, category, name) ? category : juce::String ("User");
}

juce::String nameOfKey (const juce::String& key, const juce::String& separator)
{
    juce::String category, name;
    return splitPresetKey (key, separator, category, name) ? name : key;
}

int compareNaturalIgnoringCase (const juce::String& a, const juce::String& b)
{
    return a.toLowerCase().compareNatural (b.toLowerCase());
}

} // namespace orvane::presets
