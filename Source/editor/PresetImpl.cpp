#include "editor/PresetImpl.h"

#include "presets/PresetKeys.h"
#include "processor/GravlokAudioProcessor.h"
#include "views/CabView.h"

GravlokAudioProcessorEditor::PresetImpl::PresetImpl (GravlokAudioProcessorEditor* editorToUse, GravlokAudioProcessor* processorToUse)
    : editor (editorToUse), processor (processorToUse), store (*processorToUse)
{
}

juce::File GravlokAudioProcessorEditor::PresetImpl::getPresetRoot()                        { return store.getPresetRoot(); }
juce::File GravlokAudioProcessorEditor::PresetImpl::getFileForKey (const juce::String& key) { return store.getFileForKey (key); }
bool GravlokAudioProcessorEditor::PresetImpl::deletePreset (const juce::String& key)        { return store.deletePreset (key); }
bool GravlokAudioProcessorEditor::PresetImpl::isFactoryPreset (const juce::String& key)     { return orvane::presets::isFactoryPreset (key); }

// The cabinet view's selectors join in once the view exists; until then the store keeps the
// processor's own user-response choices.
bool GravlokAudioProcessorEditor::PresetImpl::loadPreset (const juce::String& key)
{
    return reported (store.loadPreset (key, editor->cabView.get(), onPresetApplied));
}

// The saved preset becomes the current one, its mark clean: the host's project recalls both.
bool GravlokAudioProcessorEditor::PresetImpl::savePreset (const juce::String& key, bool overwrite)
{
    return reported (store.savePreset (key, overwrite, editor->cabView.get()));
}

bool GravlokAudioProcessorEditor::PresetImpl::reported (bool changed)
{
    if (changed)
        processor->reportPlayerChange();

    return changed;
}
