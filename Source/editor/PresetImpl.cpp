#include "editor/PresetImpl.h"

#include "processor/PresetFolder.h"

GravlokAudioProcessorEditor::PresetImpl::PresetImpl (GravlokAudioProcessorEditor* editorToUse, GravlokAudioProcessor* processorToUse)
    : editor (editorToUse), processor (processorToUse)
{
}

juce::File GravlokAudioProcessorEditor::PresetImpl::getPresetRoot() const
{
    return getPresetRootFolder();
}
