#pragma once

#include "ui/InteractiveSlider.h"
#include "views/ImageKnobLookAndFeel.h"
#include "views/TabView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

class GravlokAudioProcessor;

/** The amplifier tab: the 7170 or the 777 head, whichever "channelSwitch" selects. The same
    nine knobs and five switches serve both channels and are re-attached when it changes; the
    status lamp is the amplifier section's bypass switch. Message thread only. */
class AmpView : public TabView
{
public:
    class AdvancedAmpCard;
    struct ToggleStateCallback;

    /** The advanced switches, in the order the view holds them. */
    enum Toggle { bright, hpf, powerAmp, tight, safe, sag, numToggles };

    explicit AmpView (GravlokAudioProcessor&);
    ~AmpView() override;

    //==============================================================================
    /** Re-attaches knobs and switches to the 7170 channel (true) or the 777 (false); SAFE stays. */
    void bindChannelControls (bool is7170);
    /** "6L6" or "EL84" from the shown channel's power-amp parameter; then lays out again. */
    void updatePowerAmpButtonText();
    /** Shows or hides the advanced card and its switches. */
    void toggleAdvancedCard();
    /** Flips "channelSwitch" in one gesture; the editor then rebinds the view. */
    void toggleChannel();

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    friend struct AmpViewTestAccess;

    bool is7170() const noexcept;
    juce::Rectangle<int> statusLightBounds (bool sevenOneSevenZero) const;
    void setUpKnob (InteractiveSlider& knob);
    void setUpToggleButton (juce::TextButton& button, const juce::String& text);
    void installToggleStateCallback (juce::TextButton& button);
    void setUpAdvancedButton();
    void setUpChannelButton();
    void layOutAdvancedCard();

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    GravlokAudioProcessor& processor;
    std::atomic<float>* channelValue = nullptr;
    std::atomic<float>* ampBypassValue = nullptr;

    std::array<juce::Image, 2> backgrounds;   // [0] 777, [1] 7170
    juce::Image lamps7170PowerOnly, lamps7170AllOn, lamp777;
    juce::Image icon777, icon7170;
    std::unique_ptr<ImageKnobLookAndFeel> knobLookAndFeel777, knobLookAndFeel7170;

    std::array<InteractiveSlider, 9> knobs;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 9> knobAttachments;
    std::array<juce::TextButton, numToggles> toggles;
    std::array<std::unique_ptr<ButtonAttachment>, numToggles> toggleAttachments;
    std::unique_ptr<AdvancedAmpCard> advancedCard;
    juce::TextButton advancedButton { "advanced" };
    juce::TextButton channelButton { "A" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpView)
};
