#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GravlokAudioProcessor;

/** Writes a picture of an area of the editor; false on failure. */
using SnapshotWriter = std::function<bool (const char* fileName, juce::Rectangle<int> area)>;

/** Writes a picture drawn at the given scale; false on failure. */
using ImageWriter = std::function<bool (const char* fileName, const std::function<juce::Image (float scale)>& draw)>;

/** Draws the preset bar (clean, modified and after a save), the open preset menu and every
    preset dialog, in a temporary home holding the shipped presets. Returns the number of
    failures. */
int writePresetSnapshots (juce::Component& editor, GravlokAudioProcessor& processor, const SnapshotWriter& write,
                          const ImageWriter& writeImage);
