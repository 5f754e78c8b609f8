#pragma once

#include "presets/ShippedPresets.h"

#include <juce_core/juce_core.h>
#include <vector>

/*  The preset folder on disk and the processor's side of the shipped presets. Message thread;
    nothing here throws, shows or logs: a step that fails leaves its file as it was.
*/

/** <application data>/orvane/Gravlok/Presets when that "Gravlok" folder exists, else
    <application data>/orvane/GRAVLOK/Presets (neither is created here). */
juce::File getPresetRootFolder();

/** True when the folder exists or was made; false when a file holds its name. */
bool ensureDirectory (const juce::File& folder);

/** "Gra" for the file names of the second shipped set, "Factory" for every other. */
juce::String shippedPresetCategory (const juce::String& fileName);

/** The first component of a relative path ("\" made "/", outer slashes and blanks removed). */
juce::String normalisePresetKey (const juce::String& text);

//==============================================================================
/** A regular file (after symbolic links): never a folder, a FIFO or a device, which could
    block a reader. */
bool isRegularFile (const juce::File& file);

/** Reads a regular file of at most maxBytes whole; false otherwise. */
bool readRegularFile (const juce::File& file, juce::MemoryBlock& destination, juce::int64 maxBytes);

/** True when file is a regular file holding exactly these bytes. */
bool fileHoldsBytes (const juce::File& file, const void* data, size_t size);

//==============================================================================
/** Moves stray copies of shipped presets into their category folders (or deletes them when
    the target already exists). Only a file whose bytes equal the shipped preset's counts as a
    copy; the "User" folder and the target itself are never touched. */
void migrateShippedPresets (const juce::File& root, const std::vector<orvane::presets::ShippedPresetEntry>& entries);

/** The first-tick work: migration, the shipped files written into "Factory" and "Gra" (never
    "User"), then the installer with its manifest. */
void prepareShippedPresets (const juce::File& root, const juce::String& stateType,
                            const std::vector<orvane::presets::ShippedPresetEntry>& entries);
