#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A dialog's card: the shared soft card with corner radius 12, children painted over it. */
class OrvGraDialogCard : public juce::Component
{
public:
    OrvGraDialogCard();
    void paint (juce::Graphics&) override;
};
