#pragma once

#include "processor/PresetFiles.h"
#include "processor/ShippedPresets.h"

#include <juce_core/juce_core.h>
#include <vector>

/*  The preset folder on disk and the processor's side of the shipped presets. Message thread;
    nothing here throws, shows or logs: a step that fails leaves its file as it was.
*/

// The processor names the file primitives of the preset system without its namespace.
using orvane::presets::ensureDirectory;
using orvane::presets::fileHoldsBytes;
using orvane::presets::getPresetRootFolder;
using orvane::presets::isRegularFile;
using orvane::presets::readRegularFile;

/** "Gra" for the file names of the second shipped set, "Factory" for every other. */
juce::String shippedPresetCategory (const juce::String& fileName);

/** The first component of a relative path ("\" made "/", outer slashes and blanks removed). */
juce::String normalisePresetKey (const juce::String& text);

//==============================================================================
/** Moves stray copies of shipped presets into their category folders (or deletes them when
    the target already exists). Only a file whose bytes equal the shipped preset's counts as a
    copy; the "User" folder and the target itself are never touched. */
void migrateShippedPresets (const juce::File& root, const std::vector<orvane::presets::ShippedPresetEntry>& entries);

/** The first-tick work: migration, the shipped files written into "Factory" and "Gra" (never
    "User"), then the installer with its manifest. */
void prepareShippedPresets (const juce::File& root, const juce::String& stateType,
                            const std::vector<orvane::presets::ShippedPresetEntry>& entries);
