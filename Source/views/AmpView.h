#pragma once

#include "views/TabView.h"

class GravlokAudioProcessor;

/** The amplifier tab: the 7170 or the 777 head, whichever "channelSwitch" selects. */
class AmpView : public TabView
{
public:
    explicit AmpView (GravlokAudioProcessor&);
    ~AmpView() override;

    void paint (juce::Graphics&) override;

    /** Binds the controls to the 7170 channel (true) or the 777 (false). */
    void bindChannelControls (bool is7170);
    void updatePowerAmpButtonText();
    void toggleAdvancedCard();

private:
    juce::Image head7170, head777;
    bool showing7170 = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpView)
};
