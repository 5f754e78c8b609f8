#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GravlokAudioProcessor;

/** Draws the preset bar (clean and modified), the open preset menu and every preset dialog, in
    a temporary home holding the shipped presets. write (file name, area of the editor) returns
    false on failure; the result is the number of failures. */
int writePresetSnapshots (juce::Component& editor, GravlokAudioProcessor& processor,
                          const std::function<bool (const char*, juce::Rectangle<int>)>& write);
