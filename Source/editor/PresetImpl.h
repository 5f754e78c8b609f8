#pragma once

#include "editor/GravlokAudioProcessorEditor.h"
#include "presets/PresetProvider.h"
#include "presets/PresetStore.h"

#include <functional>

/** The editor's preset provider: a thin adapter over the window-free preset store. */
struct GravlokAudioProcessorEditor::PresetImpl : public orvane::presets::Provider
{
    PresetImpl (GravlokAudioProcessorEditor* editorToUse, GravlokAudioProcessor* processorToUse);

    juce::File getPresetRoot() override;
    juce::File getFileForKey (const juce::String& key) override;
    bool loadPreset (const juce::String& key) override;
    bool savePreset (const juce::String& key, bool overwrite) override;
    bool deletePreset (const juce::String& key) override;
    bool isFactoryPreset (const juce::String& key) override;

    GravlokAudioProcessorEditor* editor;
    GravlokAudioProcessor* processor;

    /** Run after a preset has been applied. */
    std::function<void()> onPresetApplied;

private:
    /** Tells the host of a load or save that happened. */
    bool reported (bool changed);

    orvane::presets::PresetStore store;
};
