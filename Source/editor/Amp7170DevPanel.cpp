/*
 * Builds a card of slider, toggle and choice rows that edit the processor's stageValues while it
 * runs. The constructor walks three tables and turns each entry into a row whose getter and setter
 * hold a reference to one stored value. User input passes through the setter, which stores the
 * value and then notifies the processor. A 50 ms timer works the other way and copies the stored
 * values into the widgets, so the stored value, not the widget, is what counts.
 */
#include "editor/Amp7170DevPanel.h"

#include "processor/GravlokAudioProcessor.h"
#include "ui/SharedFonts.h"

namespace
{
using Values = Amp7170StageValues;

juce::String fixed (float v, int decimals) { return juce::String (v, decimals); }
juce::String whole (float v) { return juce::String (juce::roundToInt (v)); }

juce::String twoDecimals (float v) { return fixed (v, 2); }
juce::String percentOneDecimal (float v) { return fixed (v, 1) + "%"; }
juce::String hertz (float v) { return whole (v) + " Hz"; }

// The index is clamped, so with two choices an index of 5 yields the second text. The empty test
// has to come first, because an empty list would give the clamp an upper bound of -1.
juce::String choiceText (const juce::StringArray& choices, int index)
{
    return choices.isEmpty() ? juce::String() : choices[juce::jlimit (0, choices.size() - 1, index)];
}

struct SliderLine
{
    const char* name;
    double minimum, maximum, step;
    // A pointer to member names the value without needing an object, so the table can exist before
    // a processor does. The constructor binds it to the real storage with values.*line.field.
    Values::Field<float> Values::*field;
    juce::String (*format) (float);
};

struct ToggleLine
{
    const char* name;
    const char* offText;
    const char* onText;
    Values::Field<bool> Values::*field;
};

struct ChoiceLine
{
    const char* name;
    // The position of a text in this list is the integer that gets stored, so reordering the texts
    // changes what an already stored number shows.
    juce::StringArray choices;
    Values::Field<int> Values::*field;
};

// Rows are appended and laid out in table order, so this is also their order from top to bottom.
const SliderLine sliderLines[] {
    { "S1", 0.5, 4.0, 0.01, &Values::s1, twoDecimals },
    { "S2", 0.5, 4.0, 0.01, &Values::s2, twoDecimals },
    { "S3", 0.5, 4.0, 0.01, &Values::s3, twoDecimals },
    { "S4 Gain", 0.5, 4.0, 0.01, &Values::s4Gain, twoDecimals },
    { "S4 Sat", 0.1, 7.0, 0.01, &Values::s4Sat, twoDecimals },
    { "S0 Gain", 0.0, 100.0, 0.1, &Values::s0Gain, percentOneDecimal },
    { "HPF after S1", 40.0, 400.0, 1.0, &Values::hpfAfterS1Hz, hertz },
    { "LPF after S1", 2000.0, 12000.0, 1.0, &Values::lpfAfterS1Hz, hertz },
    { "Inverter Gain", 0.25, 4.0, 0.01, &Values::inverterGain, twoDecimals },
    { "Pre Bloom Mult", 0.1, 1.0, 0.01, &Values::preBloomMult, twoDecimals },
    { "Post Bloom Mult", 0.1, 1.0, 0.01, &Values::postBloomMult, twoDecimals },
};

const ToggleLine toggleLines[] {
    { "S4 Stage", "OFF", "ON", &Values::s4StageOn },
    { "Triode", "OLDtriode", "NEWtriode", &Values::newTriode },
    { "Cab EQ Text", "SHOW", "HIDE", &Values::hideCabEqText },
};

/** A new row at the end of its list, with its labels on the panel and its value functions. */
template <typename RowType, typename Getter, typename Setter, typename Formatter>
RowType& appendRow (juce::Component& panel, std::vector<std::unique_ptr<RowType>>& rows, const juce::String& name,
                    Getter getter, Setter setter, Formatter formatter)
{
    // Each row is a separate heap object because the widget callbacks keep a raw pointer to it.
    // Growth of the vector moves only the unique_ptrs, and the row addresses stay the same.
    rows.push_back (std::make_unique<RowType>());
    auto& row = *rows.back();

    for (auto* label : { &row.name, &row.value })
    {
        label->setFont (makeMontserratMediumFont (12.0f));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        panel.addAndMakeVisible (*label);
    }

    row.name.setText (name, juce::dontSendNotification);
    row.name.setJustificationType (juce::Justification::centredLeft);
    row.value.setJustificationType (juce::Justification::centredRight);
    row.getter = std::move (getter);
    row.setter = std::move (setter);
    row.formatter = std::move (formatter);
    return row;
}

void setUpRowButton (juce::Component& panel, juce::TextButton& button)
{
    // The button holds no on/off state of its own. A click changes the stored value, and the
    // following refresh rewrites the button's text from it.
    button.setClickingTogglesState (false);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff202020));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff303030));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    panel.addAndMakeVisible (button);
}
} // namespace

//==============================================================================
GravlokAudioProcessorEditor::Amp7170DevPanel::Amp7170DevPanel (GravlokAudioProcessor& p) : processor (p)
{
    addAndMakeVisible (title);
    title.setFont (makeMontserratMediumFont (15.0f));
    title.setJustificationType (juce::Justification::centredLeft);
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    title.setText ("7170 DEV CARD", juce::dontSendNotification);

    auto& values = processor.stageValues;
    const auto raiseStageCard = [this] { processor.markStageValuesChanged(); };

    for (const auto& line : sliderLines)
    {
        // This refers into the processor's stageValues, so the closures below stay valid after the
        // loop step ends, but the processor must outlive the panel.
        auto& field = values.*line.field;
        // The setter stores first and raises the flag second, so code that reacts to the flag
        // finds the new value in place.
        addSliderRow (line.name, line.minimum, line.maximum, line.step,
                      [&field] { return field.load(); },
                      [&field, raiseStageCard] (float v) { field.store (v); raiseStageCard(); },
                      line.format);
    }

    for (const auto& line : toggleLines)
    {
        auto& field = values.*line.field;
        const juce::String onText (line.onText), offText (line.offText);

        // The cabinet EQ card reads this one itself when the editor hears the change message;
        // the engine does not use it, so no stage-card flag.
        const auto afterWrite = line.field == &Values::hideCabEqText
                                  ? std::function<void()> ([this] { processor.sendChangeMessage(); })
                                  : std::function<void()> (raiseStageCard);

        addToggleRow (line.name, offText, onText,
                      [&field] { return field.load(); },
                      [&field, afterWrite] (bool v) { field.store (v); afterWrite(); },
                      [onText, offText] (bool v) { return v ? onText : offText; });
    }

    const ChoiceLine choiceLines[] {
        { "MID Position", { "PRE S3", "POST S3", "POST BLOOM", "POST PI", "POST PA" }, &Values::midPosition },
        { "Treble Mode", { "BELL", "SHELF" }, &Values::trebleMode },
    };

    for (const auto& line : choiceLines)
    {
        auto& field = values.*line.field;
        // The table is local to the constructor, so the formatter needs its own copy of the texts
        // to use after the constructor returns.
        const auto choices = line.choices;
        addChoiceRow (line.name, choices,
                      [&field] { return field.load(); },
                      [&field, raiseStageCard] (int v) { field.store (v); raiseStageCard(); },
                      [choices] (int v) { return choiceText (choices, v); });
    }

    // Fills the rows at once, so they do not show widget defaults until the first timer tick.
    refreshFromEngine();
    startTimer (50);
}

GravlokAudioProcessorEditor::Amp7170DevPanel::~Amp7170DevPanel()
{
    // Ends the callbacks before the rows they read are destroyed.
    stopTimer();
}

//==============================================================================
void GravlokAudioProcessorEditor::Amp7170DevPanel::addSliderRow (const juce::String& name, double minimum, double maximum, double step,
                                                                 std::function<float()> getter, std::function<void (float)> setter,
                                                                 std::function<juce::String (float)> formatter)
{
    auto& r = appendRow (*this, sliderRows, name, std::move (getter), std::move (setter), std::move (formatter));
    r.slider.setSliderStyle (juce::Slider::LinearHorizontal);
    r.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    r.slider.setRange (minimum, maximum, step);
    r.slider.setDragSensitivity (950, 7600);
    addAndMakeVisible (r.slider);

    // Attached after the range is set, so the setup above cannot reach the setter and overwrite
    // the stored value.
    r.slider.onValueChange = [this, row = &r]
    {
        const auto v = (float) row->slider.getValue();

        // While refreshFromEngine runs, a slider change may update the text but must not write.
        // Otherwise a value rounded or clipped by the slider's range could replace the stored one.
        if (! updating)
            row->setter (v);

        row->value.setText (row->formatter (v), juce::dontSendNotification);
    };
}

void GravlokAudioProcessorEditor::Amp7170DevPanel::addToggleRow (const juce::String& name, const juce::String& offText, const juce::String& onText,
                                                                 std::function<bool()> getter, std::function<void (bool)> setter,
                                                                 std::function<juce::String (bool)> formatter)
{
    auto& r = appendRow (*this, toggleRows, name, std::move (getter), std::move (setter), std::move (formatter));
    setUpRowButton (*this, r.button);
    r.offText = offText;
    r.onText = onText;

    r.button.onClick = [this, row = &r]
    {
        // Flips the stored value rather than the displayed one, so a click is right even if the
        // value changed since the last refresh. The refresh then shows the result without waiting
        // for the timer.
        row->setter (! row->getter());
        refreshFromEngine();
    };
}

void GravlokAudioProcessorEditor::Amp7170DevPanel::addChoiceRow (const juce::String& name, const juce::StringArray& choices,
                                                                 std::function<int()> getter, std::function<void (int)> setter,
                                                                 std::function<juce::String (int)> formatter)
{
    auto& r = appendRow (*this, choiceRows, name, std::move (getter), std::move (setter), std::move (formatter));
    setUpRowButton (*this, r.button);
    r.choices = choices;

    r.button.onClick = [this, row = &r]
    {
        // Steps to the next choice and wraps: with five choices, index 4 gives (4 + 1) % 5 = 0.
        // The count test prevents a modulo by zero.
        if (const auto count = row->choices.size(); count > 0)
            row->setter ((row->getter() + 1) % count);

        refreshFromEngine();
    };
}

//==============================================================================
void GravlokAudioProcessorEditor::Amp7170DevPanel::refreshFromEngine()
{
    // The scoped setter restores the flag on leaving the function, whichever way it is left.
    const juce::ScopedValueSetter<bool> refreshing (updating, true);

    for (auto& r : sliderRows)
    {
        const auto x = r->getter();
        r->slider.setValue (x, juce::dontSendNotification);
        // The text is made from the stored value, not from the slider. If S1 held 5.0, the slider
        // would stop at its maximum of 4.0 while the text read 5.00.
        r->value.setText (r->formatter (x), juce::dontSendNotification);
    }

    for (auto& r : toggleRows)
    {
        const auto v = r->getter();
        r->button.setButtonText (v ? r->onText : r->offText);
        r->value.setText (r->formatter (v), juce::dontSendNotification);
    }

    for (auto& r : choiceRows)
    {
        // Clamps only what is displayed; an out-of-range stored index stays as it is until the
        // next click.
        const auto k = r->choices.isEmpty() ? 0 : juce::jlimit (0, r->choices.size() - 1, r->getter());
        r->button.setButtonText (choiceText (r->choices, k));
        r->value.setText (r->formatter (k), juce::dontSendNotification);
    }
}

void GravlokAudioProcessorEditor::Amp7170DevPanel::timerCallback()
{
    refreshFromEngine();
}

void GravlokAudioProcessorEditor::Amp7170DevPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colour (0x26ffffff));
    g.drawLine (0.0f, (float) getHeight() - 1.0f, (float) getWidth(), (float) getHeight() - 1.0f, 1.0f);
}

void GravlokAudioProcessorEditor::Amp7170DevPanel::resized()
{
    const auto w = getWidth();
    title.setBounds (12, 6, w - 24, 18);

    // The sixteen rows start at 30 and step by 24, so the last one ends at 30 + 15 * 24 + 20 =
    // 410. A lower panel cuts rows off.
    auto y = 30;

    for (auto& r : sliderRows)
    {
        r->name.setBounds (12, y, 150, 20);
        // The slider ends 8 px before the value column. At a width of 992 it spans 170 to 872, and
        // the value spans 880 to 980.
        r->slider.setBounds (170, y, w - 290, 20);
        r->value.setBounds (w - 112, y, 100, 20);
        y += 24;
    }

    // Takes y by reference, so the toggle and choice rows carry on where the sliders stopped.
    const auto placeButtonRow = [&y, w] (juce::Label& name, juce::Button& button, juce::Label& value)
    {
        name.setBounds (12, y, 150, 20);
        button.setBounds (170, y, 130, 20);
        value.setBounds (w - 112, y, 100, 20);
        y += 24;
    };

    for (auto& r : toggleRows)
        placeButtonRow (r->name, r->button, r->value);

    for (auto& r : choiceRows)
        placeButtonRow (r->name, r->button, r->value);
}
