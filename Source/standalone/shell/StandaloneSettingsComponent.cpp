/*
 * Builds the settings card around the device selector and lets the card's height follow the
 * selector's. The mute state is shared with the holder through a Value: a click writes it, and a
 * change made elsewhere comes back through valueChanged(). CLOSE goes to onClose if that is set,
 * otherwise it ends the enclosing dialog's modal state.
 */
#include "standalone/shell/StandaloneSettingsComponent.h"

#include "standalone/look/HoverAnimators.h"
#include "standalone/look/StandalonePalette.h"
#include "standalone/shell/OrvStandalonePluginHolder.h"
#include "ui/SharedFonts.h"
#include "ui/SoftCard.h"

namespace juce::gravlok_standalone
{
namespace
{
const Colour headerText { 0xfff2f0e9 };
const Colour separatorLine { 0xd92a2a2a };
constexpr const char* brandText = "orvane  |";

void styleHeaderLabel (Label& label, const String& text, const Font& font)
{
    label.setText (text, dontSendNotification);
    label.setFont (font);
    label.setColour (Label::textColourId, headerText);
    label.setJustificationType (Justification::centredLeft);
}
} // namespace

StandaloneSettingsComponent::StandaloneSettingsComponent (OrvStandalonePluginHolder& holderToUse,
                                                          int maxInputChannels, int maxOutputChannels)
    : holder (holderToUse),
      muteValue (holderToUse.shouldMuteInput),
      selector (holderToUse.getDeviceOwner(), maxInputChannels, maxOutputChannels, &settingsLookAndFeel, holderToUse.settings.get(),
                holderToUse.getInputLevel())
{
    setOpaque (false);
    setLookAndFeel (&settingsLookAndFeel);

    styleHeaderLabel (brandLabel, brandText, makeMontserratBoldFont (16.0f));
    styleHeaderLabel (titleLabel, "Audio Settings", makeMontserratMediumFont (16.0f));
    addAndMakeVisible (brandLabel);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (selector);
    selector.setDeviceWatch (holder.getDeviceWatch());

    const auto styleButton = [this] (TextButton& button, const String& text)
    {
        button.setLookAndFeel (&settingsLookAndFeel);
        button.setButtonText (text);
        installStandaloneHoverAnimator (button);
        addAndMakeVisible (button);
    };

    styleButton (closeButton, "CLOSE");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
        else if (auto* dialog = findParentComponentOfClass<DialogWindow>())
            dialog->exitModalState (0);
    };

    styleButton (resetButton, "RESET AUDIO");
    resetButton.onClick = [this] { selector.resetAudioSettings(); };

    muteValue.addListener (this);

    // Without this the button gets no parent. hasMuteButton() goes by that, and resized() then
    // leaves its place free.
    if (holder.potentialFeedbackLoop)
    {
        styleButton (muteButton, {});
        muteButton.getProperties().set ("dangerWhenOn", true);
        muteButton.onClick = [this]
        {
            // A Value tells its listeners later, from the message loop; the direct update shows
            // the new state at once.
            muteValue = ! (bool) muteValue.getValue();
            updateMuteButton();
        };
        updateMuteButton();
    }

    // The first size runs resized(), which gives the selector its width; the second takes up the
    // height the selector has after that.
    setSize (cardWidth, minimumCardHeight);
    setSize (cardWidth, cardHeightFor (selector.getHeight()));
}

StandaloneSettingsComponent::~StandaloneSettingsComponent()
{
    muteValue.removeListener (this);

    for (auto* button : { &muteButton, &resetButton, &closeButton })
        button->setLookAndFeel (nullptr);

    // The card's base class outlives the look-and-feel member, and JUCE asserts if a look-and-feel
    // is deleted while a component still uses it.
    setLookAndFeel (nullptr);
}

void StandaloneSettingsComponent::updateMuteButton()
{
    const auto muted = (bool) muteValue.getValue();
    muteButton.setToggleState (muted, dontSendNotification);
    muteButton.setButtonText (muted ? "MUTED" : "LIVE");
    muteButton.repaint();
}

//==============================================================================
void StandaloneSettingsComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto a = jmax (w - 32, 0);
    const auto b = jmax (h - 32, 0);

    const auto hh = jmin (32, b);
    const auto brandWidth = jmin (a, (int) std::ceil (brandLabel.getFont().getStringWidthFloat (brandText)));
    brandLabel.setBounds (16, 8, brandWidth, hh);
    titleLabel.setBounds (16 + brandWidth, 8, a - brandWidth, hh);

    // At the least height of 608 the selector gets 496: 608 less two margins of 16, the header's
    // 32 and the button strip's 48. Those four make the 112 in cardHeightFor().
    auto rest = Rectangle<int> (16, 16 + hh, a, b - hh);
    const auto strip = rest.removeFromBottom (jmin (48, rest.getHeight()));
    const auto buttonY = strip.getY() + 8;

    closeButton.setBounds (w - 16 - 110, buttonY, 110, 32);
    auto gapLeft = 16;

    if (hasMuteButton())
    {
        muteButton.setBounds (16, buttonY, 110, 32);
        gapLeft = muteButton.getRight();
    }

    const auto gapRight = closeButton.getX();
    // Centred between its neighbours: on a card 644 wide with the mute button the gap runs from
    // 126 to 518, which puts the button at 256. In a gap narrower than the button, jmax keeps it
    // from sliding left over the mute button.
    resetButton.setBounds (jmax (gapLeft, gapLeft + (gapRight - gapLeft - 132) / 2), buttonY, 132, 32);

    selector.setBounds (rest);
}

void StandaloneSettingsComponent::childBoundsChanged (Component* child)
{
    if (child != &selector)
        return;

    // The selector sizes itself on every refresh; the card keeps its own layout.
    setSize (cardWidth, cardHeightFor (selector.getHeight()));
    // setSize() does nothing when the card's size stays the same, so the layout is run by hand: a
    // selector that shrank itself to 300 leaves the card at 608 and is stretched back to 496. That
    // calls this method once more, and it ends there because the bounds no longer change.
    resized();
}

void StandaloneSettingsComponent::paint (Graphics& g)
{
    drawSoftCard (g, getLocalBounds().toFloat(), SoftCardStyle {});
    g.setColour (separatorLine);
    g.fillRect (16, jmin (getHeight(), 48), getWidth() - 32, 1);
}
} // namespace juce::gravlok_standalone
