#pragma once

#include "presets/PresetController.h"

namespace orvane::presets
{
/** True while a preset list popup exists; the bar's buttons then paint as hovered. */
bool isPresetPopupOpen() noexcept;
void setPresetPopupOpen (bool isOpen) noexcept;

/** Draws text centred in the area with the context's colour and font, cut to its longest
    fitting prefix plus "..." when too wide, and centred vertically on its own ink. */
void drawElidedCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);

//==============================================================================
/** The strip of the editor's top area: "+", the preset name, "<" and ">". Every click goes to
    the controller; the bar knows nothing of files. */
class Controller::Bar : public juce::Component
{
public:
    /** A self-painting button of the bar: it draws its own text member, whatever look-and-feel
        or button text it is given, and nothing at all before the bar's style arrives. */
    class PresetButton : public juce::Button
    {
    public:
        PresetButton (const juce::String& text, bool roundLeft, bool roundRight);

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        const Style* style = nullptr;
        juce::String text;
        float cornerTopLeft = 0.0f, cornerTopRight = 0.0f, cornerBottomLeft = 0.0f, cornerBottomRight = 0.0f;
        bool lastForced = false;
    };

    /** The name display; its tooltip holds the current key. */
    class DisplayButton : public PresetButton
    {
    public:
        DisplayButton() : PresetButton ({}, false, false) {}
    };

    explicit Bar (Controller& owner);

    void applyStyle (const Style& newStyle);
    void resized() override;
    void paint (juce::Graphics&) override;

    PresetButton& getSaveButton() noexcept { return saveButton; }
    PresetButton& getPreviousButton() noexcept { return previousButton; }
    PresetButton& getNextButton() noexcept { return nextButton; }
    DisplayButton& getDisplayButton() noexcept { return displayButton; }
    Controller& getController() noexcept { return controller; }

    /** The controller's load flash, laid over the name; not owned. */
    FlashOverlay* flashOverlay = nullptr;

private:
    Controller& controller;
    Style style;
    PresetButton saveButton { "+", true, false };
    PresetButton previousButton { "<", false, false };
    PresetButton nextButton { ">", false, true };
    DisplayButton displayButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Bar)
};

//==============================================================================
/** The load flash's opacity envelope over the name: up to the peak in fadeInMs, down to 0 in
    fadeOutMs, one fixed 1/60 s step per 16 ms tick. Draws nothing (the editor paints the one
    visible flash) and lets every click through. */
class Controller::FlashOverlay : public juce::Component, private juce::Timer
{
public:
    FlashOverlay();

    /** Restarts the envelope from opacity 0 and shows the overlay. */
    void arm (int fadeInMs, int fadeOutMs, float peakAlpha);

    /** One envelope step, as the timer runs it. */
    void step();

    bool isFadingIn() const noexcept { return phase == 0; }

private:
    void visibilityChanged() override;
    void timerCallback() override { step(); }

    int fadeInMs = 50, fadeOutMs = 300;
    int phase = 0;
    float elapsed = 0.0f;
    float peak = 0.4f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlashOverlay)
};
} // namespace orvane::presets
