#pragma once

#include "views/CabView.h"

/** The cabinet view's own look: Montserrat fonts for every child without a look of its own. */
class CabView::CabViewLNF : public juce::LookAndFeel_V4
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
};

/** The blend and ROOM sliders: a thin track, an optional white value fill (off while the slider
    has the property "orvHideProgressFill" or is disabled) and a white dot with a soft shadow. */
class CabView::XYSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};
