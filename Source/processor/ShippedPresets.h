#pragma once

#include "engine/FactoryCabs.h"

#include <juce_core/juce_core.h>
#include <vector>

namespace orvane::presets
{

/** A preset document built into the program and where it goes below the preset root. */
struct ShippedPresetEntry
{
    juce::String sourceName;   // the resource's source file name, "/" as separator
    juce::String fileName;     // e.g. "Default.orv"
    juce::String category;     // e.g. "Factory"
};

/** One file to install: a resource (its name or its source file name) and Category/File.orv. */
struct ShippedPresetFile
{
    juce::String sourceName;
    juce::String relativePath;
};

/** Name of the list of installed shipped files kept in the preset root. */
inline constexpr const char* shippedPresetManifestName = ".orvane-shipped-presets-v1.txt";

//==============================================================================
/** The built-in resources that are preset documents of rootTag, with their category, sorted by
    category and file name (natural order, ignoring case), without duplicates. Never fails. */
std::vector<ShippedPresetEntry> listShippedPresets (const juce::String& rootTag);

/** The same for a given set of resources. */
std::vector<ShippedPresetEntry> listShippedPresets (const std::vector<EmbeddedResource>& resources,
                                                    const juce::String& rootTag);

/** Brings the shipped files below root up to date: writes what is missing or differs (through
    a temporary file, verified), then, when every file is in place, deletes the files an
    earlier manifest listed and this one no longer ships, and writes the new manifest. Never
    touches "User" or anything outside root. Message thread. */
void installShippedPresets (const juce::File& root, const std::vector<ShippedPresetFile>& files);

/** Trimmed, "\" made "/", leading "/" and doubled "/" removed. */
juce::String normaliseRelativePresetPath (const juce::String& path);

/** A cleaned path of the form Category/File: not empty, with a "/", not ending with "/",
    without ".." or ":", and outside "User". */
bool isValidRelativePresetPath (const juce::String& cleanedPath);

} // namespace orvane::presets
