#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** One built-in resource found by file-name suffix. */
struct EmbeddedResource
{
    juce::String resourceName;
    juce::String fileName;
    const void* data = nullptr;
    int size = 0;
};

/** One factory cabinet response of the built-in catalogue; points into the resource table. */
struct FactoryCab
{
    const void* data;
    size_t size;
    juce::String name;
    int sortNumber;
};

//==============================================================================
/** The built-in resources whose source file name ends with the suffix (ignoring case) and that
    hold at least one byte, sorted by file name in natural order ignoring case. */
std::vector<EmbeddedResource> findEmbeddedResources (const juce::String& suffix);

/** The RIFF check a factory response must pass: "RIFF"/"WAVE", a walk over well-formed chunks,
    a PCM or float "fmt " of 1-2 channels, 8-384 kHz and 16/24/32 bits, and a non-empty "data". */
bool isUsableWav (const void* data, size_t size);

/** The sort number of a response file: the number of an "Orv Cab <n>.wav" name (at least 1; an
    empty number counts as 1), INT_MAX for every other name. */
int factoryCabSortNumber (const juce::String& fileName);

/** The catalogue made from the given resources, in their order: the ".wav" files that pass
    `isUsableWav`, sorted by sort number and then by name in natural order ignoring case. */
std::vector<FactoryCab> buildFactoryCabs (const std::vector<EmbeddedResource>& resources);

/** The catalogue of every built-in resource. */
std::vector<FactoryCab> buildFactoryCabs();

/** The process-wide catalogue, built on the first call from any thread and never rebuilt; the
    parameters "cab1Index" and "cab2Index" are 1-based positions in it. */
const std::vector<FactoryCab>& getFactoryCabs();
