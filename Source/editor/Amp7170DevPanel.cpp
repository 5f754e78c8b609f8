#include "editor/Amp7170DevPanel.h"

GravlokAudioProcessorEditor::Amp7170DevPanel::Amp7170DevPanel (GravlokAudioProcessor&) {}

GravlokAudioProcessorEditor::Amp7170DevPanel::~Amp7170DevPanel() = default;

void GravlokAudioProcessorEditor::Amp7170DevPanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xf0202020));
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (8.0f), 18.0f);
}
