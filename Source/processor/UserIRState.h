#pragma once

#include "engine/UserIRBank.h"

#include <juce_core/juce_core.h>

/*  How the user impulse-response choice is stored: the XML child "orvGRAVLOKUserIRState"
    (attributes per cabinet and one "ir" child per listed file) and the short texts that
    tell whether the choice changed. Pure functions.
*/

/** A user-IR child as read back. */
struct UserIRState
{
    bool found = false;
    juce::StringArray paths;             // listed files, trimmed, blanks dropped
    bool cab1UseUser = false;
    bool cab2UseUser = false;
    int cab1UserIndex = 0;               // 1-based position in paths, 0 for factory
    int cab2UserIndex = 0;
    juce::String cab1UserPath;
    juce::String cab2UserPath;
};

/** Replaces every child of root with that tag by one user-IR element, appended last. */
void writeUserIRStateElement (juce::XmlElement& root, const juce::String& tag, const juce::StringArray& paths,
                              bool cab1UseUser, int cab1UserIndex, bool cab2UseUser, int cab2UserIndex);

/** Reads the first direct child of root whose tag is one of acceptedTags. */
UserIRState readUserIRState (const juce::XmlElement& root, const juce::StringArray& acceptedTags);

/** The user-IR child under either of its names. */
UserIRState readUserIRState (const juce::XmlElement& root);

/** Loads the listed files in order within the bank's limits; a file that is missing, not
    absolute here, not a regular audio file, too long, silent or not finite is left out. Reads
    whole files: never the audio thread. */
AmpCore::UserIRBank::LoadedSet loadUserIRFiles (const juce::StringArray& paths);

/** 1-based position of the path's absolute form among the loaded paths; 0 for a blank path,
    one that is not absolute on this system, or one that is not there. */
int indexOfLoadedPath (const juce::StringArray& loadedPaths, const juce::String& path);

/** A stored cabinet choice against a loaded list: found by path, else by index when the
    stored path is blank; 0 sends the cabinet back to the factory list. */
int resolveStoredUserIR (const juce::StringArray& loadedPaths, const juce::String& storedPath, int storedIndex);

/** "cab1=<index>\ncab2=<index>\n" followed by "ir=<path>\n" per listed file. */
juce::String userIRStateText (int cab1Index, int cab2Index, const juce::StringArray& paths);

/** The text of a document's user-IR child; "cab1=0\ncab2=0\n" without one. */
juce::String documentUserIRText (const juce::XmlElement& documentRoot);
