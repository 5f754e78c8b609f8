#pragma once

#include <juce_core/juce_core.h>

/*  The file primitives every preset writer and reader stands on: the preset root, preset keys
    mapped to files, bounded reads that never block, and writes through a temporary file that
    is swapped in and checked. Message thread; nothing here throws, shows or logs.
*/

namespace orvane::presets
{

/** Preset files larger than this are refused unread. */
inline constexpr juce::int64 maxPresetFileBytes = 16 * 1024 * 1024;

//==============================================================================
/** <application data>/orvane/Gravlok/Presets when that "Gravlok" folder exists, else
    <application data>/orvane/GRAVLOK/Presets (neither is created here). */
juce::File getPresetRootFolder();

/** Trimmed, "\" made "/", one trailing ".orv" (any case) dropped, doubled "/" collapsed. */
juce::String normaliseKey (const juce::String& key);

/** root/User/Name.orv for a bare name, root/Category/Name.orv otherwise; an empty file for a
    key that is empty, starts or ends with "/", holds ".." or ":", or leaves its folder. */
juce::File getFileForKey (const juce::File& root, const juce::String& key);

/** True when file is not empty and lies below root/User. */
bool isInUserFolder (const juce::File& root, const juce::File& file);

//==============================================================================
/** True when the folder exists or was made; false when a file holds its name. */
bool ensureDirectory (const juce::File& folder);

/** A regular file (after symbolic links): never a folder, a FIFO or a device, which could
    block a reader. */
bool isRegularFile (const juce::File& file);

/** Reads a regular file of at most maxBytes whole; false otherwise. */
bool readRegularFile (const juce::File& file, juce::MemoryBlock& destination, juce::int64 maxBytes);

/** True when file is a regular file holding exactly these bytes. */
bool fileHoldsBytes (const juce::File& file, const void* data, size_t size);

/** Writes the bytes through a hidden temporary file beside file and swaps it in; true when
    file now holds exactly these bytes. False for no bytes. */
bool writeFileAtomically (const juce::File& file, const void* data, size_t size);

} // namespace orvane::presets
