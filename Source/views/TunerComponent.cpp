#include "views/TunerComponent.h"

#include "editor/SharedFonts.h"
#include "editor/SoftCard.h"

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
    SoftCardStyle style;
    style.shadow1OffsetY = 15.0f;
    style.shadow2OffsetY = 4.0f;
    style.cornerRadius = 16.0f;
    drawSoftCard (g, getLocalBounds().toFloat(), style);

    g.setColour (juce::Colour (fastMode ? 0xffe6e7e8 : 0xff669cbd));
    g.setFont (makeMontserratMediumFont (50.0f));
    g.drawText ("TUNER", juce::Rectangle<int> (18, 40, 192, 40), juce::Justification::centred);
    g.setColour (juce::Colour (0xffe6e7e8).withAlpha (latest.valid ? 1.0f : 0.4f));
    g.setFont (makeMontserratBoldFont (96.0f));
    g.drawText (latest.valid ? latest.noteName : juce::String ("-"), getLocalBounds().withTrimmedTop (48).withHeight (160),
                juce::Justification::centred);
}

void TunerComponent::timerCallback()
{
    if (getReading)
        latest = getReading();

    repaint();
}
