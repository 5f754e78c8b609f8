#pragma once

#include "editor/GravlokAudioProcessorEditor.h"
#include "presets/PresetProvider.h"

#include <functional>

/** The editor's preset provider: the preset controller reaches files and the state through it. */
struct GravlokAudioProcessorEditor::PresetImpl : public orvane::presets::Provider
{
    PresetImpl (GravlokAudioProcessorEditor* editorToUse, GravlokAudioProcessor* processorToUse);

    juce::File getPresetRoot() const override;

    GravlokAudioProcessorEditor* editor;
    GravlokAudioProcessor* processor;

    /** Run after a preset has been applied. */
    std::function<void()> onPresetApplied;
};
