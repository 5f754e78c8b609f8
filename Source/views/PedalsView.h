#pragma once

#include "views/TabView.h"

class GravlokAudioProcessor;

/** The pedals tab: VIRA, RADID and ZIZ on the pedal board. */
class PedalsView : public TabView
{
public:
    explicit PedalsView (GravlokAudioProcessor&);
    ~PedalsView() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalsView)
};
