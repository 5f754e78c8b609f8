#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "GRAVLOK" wordmark of the top bar as a button. The letters belong to the background
    picture, so the button draws only what the tabs draw over theirs: the hover veil. Its text is
    the wordmark, which is what assistive technology reads, as for the top bar's text buttons. */
class WordmarkButton : public juce::Button
{
public:
    WordmarkButton();

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WordmarkButton)
};
