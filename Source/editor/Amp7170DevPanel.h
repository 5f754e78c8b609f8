#pragma once

#include "editor/GravlokAudioProcessorEditor.h"

/** The 7170 amplifier stage card over the top 60 % of the window (G on the amps tab). */
class GravlokAudioProcessorEditor::Amp7170DevPanel : public juce::Component
{
public:
    explicit Amp7170DevPanel (GravlokAudioProcessor&);
    ~Amp7170DevPanel() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp7170DevPanel)
};
