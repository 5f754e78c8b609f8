#include "views/TunerComponent.h"

TunerComponent::TunerComponent (std::function<Reading()> readingSource, std::function<void()> closeCallback)
    : getReading (std::move (readingSource)), onClose (std::move (closeCallback))
{
    setOpaque (false);
    muteButton.setClickingTogglesState (true);
    muteButton.setWantsKeyboardFocus (false);
    muteButton.setToggleState (true, juce::dontSendNotification);
    muteButton.onClick = [this] { if (onMuteChanged) onMuteChanged (muteButton.getToggleState()); };
    addAndMakeVisible (muteButton);
    startTimer (16);
}

TunerComponent::~TunerComponent()
{
    stopTimer();
}

void TunerComponent::setFastModeCallbacks (std::function<bool()> getter, std::function<void (bool)> setter)
{
    getFastMode = std::move (getter);
    setFastMode = std::move (setter);

    if (getFastMode)
        fastMode = getFastMode();
}

void TunerComponent::resized()
{
    muteButton.setBounds (getWidth() - 128, 40, 96, 40);
}

void TunerComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff2d2d2d));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 16.0f);

    g.setColour (juce::Colour (0xffe6e7e8));
    g.setFont (juce::Font (50.0f));
    g.drawText ("TUNER", juce::Rectangle<int> (18, 40, 192, 40), juce::Justification::centred);
    g.setFont (juce::Font (96.0f, juce::Font::bold));
    g.drawText (latest.valid ? latest.noteName : juce::String ("-"), getLocalBounds().withTrimmedTop (48).withHeight (160),
                juce::Justification::centred);
}

void TunerComponent::timerCallback()
{
    if (getReading)
        latest = getReading();

    repaint();
}
