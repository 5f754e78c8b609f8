#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/InteractiveSlider.h"
#include "ui/KnobValueLabel.h"

class GravlokAudioProcessor;

/** The cabinet view's upper card: high-pass, eight bells and low-pass (the EQ section) and the
    UNMUD threshold, eleven vertical faders in one row. The sliders draw nothing; the card paints
    a thumb picture per fader and fades each section between its active and inactive look. Using
    a fader of an inactive section switches that section on. Message thread only; the card owns
    no timer, the cabinet view ticks it. */
class CabEqCard : public juce::Component
{
public:
    static constexpr int numColumns = 11;
    /** Columns 0 ... 9 are the EQ section, this one is UNMUD. */
    static constexpr int unmudColumn = 10;

    explicit CabEqCard (GravlokAudioProcessor&);
    ~CabEqCard() override;

    /** Advances the value labels and the section fades; nowMs is the millisecond counter. */
    void tick (juce::uint32 nowMs);

    /** New targets of the two sections' looks; they fade there over 150 ms of ticks. */
    void setEqActive (bool active);
    void setUnmudActive (bool active);

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** The current look of a section, 1 = active, 0 = greyed. */
    float getEqMix() const noexcept { return eqMix; }
    float getUnmudMix() const noexcept { return unmudMix; }

    /** Where a column's thumb picture is drawn, in card coordinates (empty for a bad column). */
    juce::Rectangle<float> getThumbBounds (int column) const;

    InteractiveSlider* getSlider (int column) const noexcept { return sliders[column]; }
    juce::Label* getLabel (int column) const noexcept { return labels[column]; }

private:
    void switchSectionOn (bool unmudSection);
    void setSectionTarget (bool unmudSection, bool active);

    juce::OwnedArray<InteractiveSlider> sliders;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::SliderParameterAttachment> attachments;
    std::vector<std::unique_ptr<KnobValueLabel>> valueLabels;
    GravlokAudioProcessor& processor;
    bool eqTarget = true, unmudTarget = true;
    float eqMix = 1.0f, unmudMix = 1.0f;
    juce::uint32 lastTick = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabEqCard)
};
