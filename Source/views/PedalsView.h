#pragma once

#include "ui/InteractiveSlider.h"
#include "views/ImageKnobLookAndFeel.h"
#include "views/TabView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class GravlokAudioProcessor;

/** The pedals tab: VIRA, RADID and ZIZ on the pedal board. Image knobs, invisible hot spots over
    the footswitches, LEDs that light while a pedal is on and the overdrive's mode switch; every
    control is bound to its parameter and the view keeps no state beyond its components. */
class PedalsView : public TabView
{
public:
    explicit PedalsView (GravlokAudioProcessor&);
    ~PedalsView() override;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    /** A pedal's LED: lit while the watched footswitch is on; a click on it works the footswitch. */
    class LedImage : public juce::Component,
                     private juce::Button::Listener
    {
    public:
        LedImage (juce::Image ledImage, juce::Button& watchedButton);
        ~LedImage() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button*) override;

        juce::Image image;
        juce::Button& button;
    };

    /** A hot spot that flips a boolean parameter in one gesture; the artwork shows its position. */
    class InvisibleSwitch : public juce::Component
    {
    public:
        InvisibleSwitch (juce::AudioProcessorValueTreeState& state, juce::String parameterId);

        void mouseDown (const juce::MouseEvent&) override;

    private:
        juce::AudioProcessorValueTreeState& state;
        const juce::String parameterId;
    };

private:
    struct KnobEntry { const char* layoutName; const char* parameterId; };

    /** One pedal: its pictures and controls in the order they are made; controls are named after
        their entries in the layout table. */
    struct Pedal
    {
        juce::Image knobImage, ledImage, pressedImage;
        std::unique_ptr<ImageKnobLookAndFeel> knobLook;
        std::vector<std::unique_ptr<InteractiveSlider>> knobs;
        juce::ToggleButton toggle;
        std::unique_ptr<LedImage> led;
        std::vector<std::unique_ptr<juce::SliderParameterAttachment>> knobAttachments;
        std::unique_ptr<juce::ButtonParameterAttachment> toggleAttachment;
    };

    void buildPedal (Pedal&, std::initializer_list<KnobEntry>, const char* toggleName, const char* ledName,
                     const char* toggleParameterId);
    void layOutPedal (Pedal&);
    static void hideToggleDrawing (juce::ToggleButton&);
    bool isVintageMode() const;

    GravlokAudioProcessor& processor;
    juce::Image modeSwitchImage;
    Pedal compressor, overdrive, booster;
    std::unique_ptr<InvisibleSwitch> modeSwitch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalsView)
};
