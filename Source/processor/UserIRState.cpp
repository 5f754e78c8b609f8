/*
 * Converts the user impulse-response list and both cabinets' choices between XML, list positions
 * and a plain text for comparison. Positions count from 1, and 0 means no user response. The XML
 * holds both position and path, and resolveStoredUserIR puts the path first, so a choice survives
 * a reordered list. Live and stored state go through the same userIRStateText and can be compared
 * as strings.
 */
#include "processor/UserIRState.h"

#include "processor/StateTree.h"

namespace
{
juce::String pathForIndex (const juce::StringArray& paths, bool useUser, int index)
{
    // Positions below 1 count as 1, matching the index written to the element. With two paths,
    // position 3 gives an empty string.
    const auto position = juce::jmax (1, index);
    return useUser && position <= paths.size() ? paths[position - 1] : juce::String();
}

// "~/x.wav" depends on whose home it is, and a path written on another system (C:\x.wav)
// names nothing here.
bool isAbsoluteHere (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~');
}
} // namespace

void writeUserIRStateElement (juce::XmlElement& root, const juce::String& tag, const juce::StringArray& paths,
                              bool cab1UseUser, int cab1UserIndex, bool cab2UseUser, int cab2UserIndex)
{
    // Old elements of this tag go first, so repeated calls leave exactly one.
    root.deleteAllChildElementsWithTagName (tag);

    auto* element = root.createNewChildElement (tag);
    element->setAttribute ("schemaVersion", 1);
    element->setAttribute ("cab1UseUser", cab1UseUser ? "1" : "0");
    element->setAttribute ("cab2UseUser", cab2UseUser ? "1" : "0");
    element->setAttribute ("cab1UserIndex", cab1UseUser ? juce::jmax (1, cab1UserIndex) : 0);
    element->setAttribute ("cab2UserIndex", cab2UseUser ? juce::jmax (1, cab2UserIndex) : 0);
    element->setAttribute ("cab1UserPath", pathForIndex (paths, cab1UseUser, cab1UserIndex));
    element->setAttribute ("cab2UserPath", pathForIndex (paths, cab2UseUser, cab2UserIndex));

    for (const auto& path : paths)
        element->createNewChildElement ("ir")->setAttribute ("path", path);
}

UserIRState readUserIRState (const juce::XmlElement& root, const juce::StringArray& acceptedTags)
{
    UserIRState state;

    for (auto* child : root.getChildIterator())
    {
        if (! acceptedTags.contains (child->getTagName()))
            continue;

        state.found = true;
        // A missing attribute reads as an empty string, which gives false, 0 or an empty path.
        state.cab1UseUser = readLenientBool (child->getStringAttribute ("cab1UseUser"));
        state.cab2UseUser = readLenientBool (child->getStringAttribute ("cab2UseUser"));
        state.cab1UserIndex = readDecimalInt (child->getStringAttribute ("cab1UserIndex"));
        state.cab2UserIndex = readDecimalInt (child->getStringAttribute ("cab2UserIndex"));
        state.cab1UserPath = child->getStringAttribute ("cab1UserPath");
        state.cab2UserPath = child->getStringAttribute ("cab2UserPath");

        for (auto* entry : child->getChildWithTagNameIterator ("ir"))
            if (const auto path = entry->getStringAttribute ("path").trim(); path.isNotEmpty())
                state.paths.add (path);

        // Only the first accepted child in document order counts, whichever of the tags it
        // carries.
        break;
    }

    return state;
}

UserIRState readUserIRState (const juce::XmlElement& root)
{
    return readUserIRState (root, { StateTags::userIRState.toString(), StateTags::legacyUserIRState.toString() });
}

AmpCore::UserIRBank::LoadedSet loadUserIRFiles (const juce::StringArray& paths)
{
    return AmpCore::UserIRBank::loadIRFiles (paths);
}

int indexOfLoadedPath (const juce::StringArray& loadedPaths, const juce::String& path)
{
    const auto trimmed = path.trim();

    if (! isAbsoluteHere (trimmed))
        return 0;

    // indexOf gives -1 for no match, so adding 1 yields both the position counted from 1 and 0 for
    // not found.
    return loadedPaths.indexOf (juce::File (trimmed).getFullPathName()) + 1;
}

int resolveStoredUserIR (const juce::StringArray& loadedPaths, const juce::String& storedPath, int storedIndex)
{
    const auto byPath = indexOfLoadedPath (loadedPaths, storedPath);

    if (byPath >= 1)
        return byPath;

    // The stored position is trusted only when no path was stored. If "/a.wav" was stored at
    // position 2 but is no longer loaded, the result is 0, not whichever file is second now.
    return storedPath.trim().isEmpty() && storedIndex >= 1 && storedIndex <= loadedPaths.size() ? storedIndex : 0;
}

juce::String userIRStateText (int cab1Index, int cab2Index, const juce::StringArray& paths)
{
    auto text = "cab1=" + juce::String (cab1Index) + "\ncab2=" + juce::String (cab2Index) + "\n";

    for (const auto& path : paths)
        text << "ir=" << path << "\n";

    return text;
}

juce::String documentUserIRText (const juce::XmlElement& documentRoot)
{
    const auto state = readUserIRState (documentRoot);

    // A document without the element compares equal to a state with no choice and an empty list.
    if (! state.found)
        return userIRStateText (0, 0, {});

    // A cabinet switched on with position 0 counts as 1, and one switched off as 0 whatever its
    // stored position, just as writeUserIRStateElement stores them.
    return userIRStateText (state.cab1UseUser ? juce::jmax (1, state.cab1UserIndex) : 0,
                            state.cab2UseUser ? juce::jmax (1, state.cab2UserIndex) : 0,
                            state.paths);
}
