#pragma once

#include "editor/GravlokAudioProcessorEditor.h"

#include <functional>
#include <memory>
#include <vector>

/** The 7170 amplifier stage card (G on the amps tab): one row per value of the processor's
    stageValues, read back every 50 ms so it always shows what the engine uses. A row's setter
    writes its value and raises the stage-card flag. Message thread only. */
class GravlokAudioProcessorEditor::Amp7170DevPanel : public juce::Component,
                                                     private juce::Timer
{
public:
    template <typename Value> struct Row;
    struct SliderRow;
    struct ToggleRow;
    struct ChoiceRow;

    explicit Amp7170DevPanel (GravlokAudioProcessor&);
    ~Amp7170DevPanel() override;

    /** Rewrites every row from its getter without writing anything back. */
    void refreshFromEngine();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    friend struct Amp7170DevPanelTestAccess;

    void addSliderRow (const juce::String& name, double minimum, double maximum, double step,
                       std::function<float()> getter, std::function<void (float)> setter,
                       std::function<juce::String (float)> formatter);
    void addToggleRow (const juce::String& name, const juce::String& offText, const juce::String& onText,
                       std::function<bool()> getter, std::function<void (bool)> setter,
                       std::function<juce::String (bool)> formatter);
    void addChoiceRow (const juce::String& name, const juce::StringArray& choices,
                       std::function<int()> getter, std::function<void (int)> setter,
                       std::function<juce::String (int)> formatter);
    void timerCallback() override;

    GravlokAudioProcessor& processor;
    juce::Label title;
    std::vector<std::unique_ptr<SliderRow>> sliderRows;
    std::vector<std::unique_ptr<ToggleRow>> toggleRows;
    std::vector<std::unique_ptr<ChoiceRow>> choiceRows;
    bool updating = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Amp7170DevPanel)
};

/** What every row has: its name, the value's text, and how to read, write and print the value. */
template <typename Value>
struct GravlokAudioProcessorEditor::Amp7170DevPanel::Row
{
    juce::Label name;
    juce::Label value;
    std::function<Value()> getter;
    std::function<void (Value)> setter;
    std::function<juce::String (Value)> formatter;
};

struct GravlokAudioProcessorEditor::Amp7170DevPanel::SliderRow : Row<float>
{
    InteractiveSlider slider;
};

struct GravlokAudioProcessorEditor::Amp7170DevPanel::ToggleRow : Row<bool>
{
    juce::TextButton button;
    juce::String offText, onText;
};

struct GravlokAudioProcessorEditor::Amp7170DevPanel::ChoiceRow : Row<int>
{
    juce::TextButton button;
    juce::StringArray choices;
};
