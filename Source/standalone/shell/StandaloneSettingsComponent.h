#pragma once

#include "standalone/look/SettingsLookAndFeel.h"
#include "standalone/shell/StyledAudioDeviceSelector.h"

#include <functional>

namespace juce::gravlok_standalone
{
class OrvStandalonePluginHolder;

/** The audio settings card: header, the device selector (which takes the holder's device watch's
    word, as the strip does), MUTED/LIVE (when the processor could feed back), RESET AUDIO and
    CLOSE. Keeps its layout whenever the selector resizes itself. */
class StandaloneSettingsComponent : public Component,
                                    private Value::Listener
{
public:
    StandaloneSettingsComponent (OrvStandalonePluginHolder& holder, int maxInputChannels, int maxOutputChannels);
    ~StandaloneSettingsComponent() override;

    std::function<void()> onClose;

    void paint (Graphics&) override;
    void resized() override;
    void childBoundsChanged (Component* child) override;

    static constexpr int cardWidth = 644, minimumCardHeight = 608;

    /** The card's height for a selector of the given height. */
    static int cardHeightFor (int selectorHeight) { return jmax (minimumCardHeight, selectorHeight + 112); }

    StyledAudioDeviceSelector& getSelector() noexcept { return selector; }
    TextButton& getMuteButton() noexcept              { return muteButton; }
    TextButton& getResetButton() noexcept             { return resetButton; }
    TextButton& getCloseButton() noexcept             { return closeButton; }
    bool hasMuteButton() const noexcept               { return muteButton.getParentComponent() == this; }

private:
    void valueChanged (Value&) override { updateMuteButton(); }
    void updateMuteButton();

    OrvStandalonePluginHolder& holder;
    Value muteValue;
    SettingsLookAndFeel settingsLookAndFeel;
    StyledAudioDeviceSelector selector;
    Label brandLabel, titleLabel;
    TextButton muteButton, resetButton, closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettingsComponent)
};
} // namespace juce::gravlok_standalone
